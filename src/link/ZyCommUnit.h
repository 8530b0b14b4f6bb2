#pragma once

// The beacon protocol: four fixed-length exchanges, each a single attempt on one TCP connection, and the
// runner that carries one exchange out with a fresh client and up to three attempts.

#include "link/TcpClient.h"
#include "link/ZyStruct.h"

#include <QString>

#include <cstdint>

struct TServerInfo {
    QString Host;
    quint16 Port = 0;
};

// Frame bytes.
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t CMD_READ_NODE = 0x14;
inline constexpr std::uint8_t CMD_READ_CONFIG = 0x28;
inline constexpr std::uint8_t CMD_WRITE_CONFIG = 0x29;
inline constexpr std::uint8_t CMD_READ_INFO = 0x32;

// Room for the largest frame (89 bytes); every exchange uses one buffer of this size.
inline constexpr int FRAME_BUFFER_SIZE = 128;

// Frame lengths, fixed by the command.
inline constexpr int READ_REQUEST_SIZE = 4;
inline constexpr int WRITE_CONFIG_REQUEST_SIZE = 2 + int(sizeof(TBeaconConfig)) + 1;
inline constexpr int NODE_REPLY_SIZE = 2 + int(sizeof(TNodeIdent)) + 1;
inline constexpr int CONFIG_REPLY_SIZE = 2 + int(sizeof(TBeaconConfig)) + 1;
inline constexpr int WRITE_CONFIG_REPLY_SIZE = 4;
inline constexpr int INFO_REPLY_SIZE = 36;

// Runner settings.
inline constexpr int CONNECT_TIMEOUT_MS = 3000;
inline constexpr int READ_TIMEOUT_MS = 2000;
inline constexpr int MAX_ATTEMPTS = 3;
inline constexpr int RETRY_PAUSE_MS = 500;

// Single attempts. A failed connect leaves as TConnectError; every other failure gives False.
bool TryReadNode(TTcpClient &client, TNodeIdent &node);
bool TryReadConfig(TTcpClient &client, TBeaconConfig &config);
bool TryWriteConfig(TTcpClient &client, const TBeaconConfig &config);
bool TryReadInfo(TTcpClient &client, TBeaconInfo &info);

// The runner. True as soon as one attempt succeeds; False after MAX_ATTEMPTS failed attempts, each
// followed by event processing and a pause. A failed connect leaves at once as TConnectError.
bool ReadNode(const TServerInfo &server, TNodeIdent &node);
bool ReadConfig(const TServerInfo &server, TBeaconConfig &config);
bool ReadInfo(const TServerInfo &server, TBeaconInfo &info);
bool WriteConfig(const TServerInfo &server, const TBeaconConfig &config);

// The same runner with other time-outs, attempts or pause: for tests that are about the logic rather
// than the clock, and for tools that want to fail faster. WaitHook is called between the short slices
// of every wait for the connect or for reply data (the window keeps itself painted there); a plain
// function, so that settings stay a literal type.
struct TRunnerSettings {
    int ConnectTimeoutMs = CONNECT_TIMEOUT_MS;
    int ReadTimeoutMs = READ_TIMEOUT_MS;
    int MaxAttempts = MAX_ATTEMPTS;
    int RetryPauseMs = RETRY_PAUSE_MS;
    TWaitHook WaitHook = nullptr;
};

// attemptsMade, when given, receives the number of attempts started: a record that came at the first
// attempt came over the connection opened right after the previous exchange, while one that needed a
// retry may come from another beacon (a laptop that roamed to the next access point meanwhile).
bool ReadNode(const TServerInfo &server, TNodeIdent &node, const TRunnerSettings &settings,
              int *attemptsMade = nullptr);
bool ReadConfig(const TServerInfo &server, TBeaconConfig &config, const TRunnerSettings &settings,
                int *attemptsMade = nullptr);
bool ReadInfo(const TServerInfo &server, TBeaconInfo &info, const TRunnerSettings &settings,
              int *attemptsMade = nullptr);
bool WriteConfig(const TServerInfo &server, const TBeaconConfig &config, const TRunnerSettings &settings,
                 int *attemptsMade = nullptr);
