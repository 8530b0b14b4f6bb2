/*
 * Carries out the beacon exchanges: a request frame goes out, a reply of known length comes back,
 * and for a read its data section is copied straight into a record. Each Try function makes one
 * attempt through Transfer, which opens and closes the connection around it. Run repeats such an
 * attempt on one client until it succeeds or the attempts run out; the public functions only pair
 * Run with an exchange. A failed transfer or a rejected reply gives false and leads to a retry,
 * while a failed connect passes through Run as an exception.
 */
#include "link/ZyCommUnit.h"

#include "link/BeaconFrame.h"
#include "link/LinkLog.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <memory>

namespace {

// A read request carries one zero byte as its data.
QByteArray ReadRequest(std::uint8_t command) {
    return BeaconFrame(command, QByteArray(1, '\0'));
}

// Disconnects however the transfer ends, once the connection is open.
class TDisconnectGuard {
public:
    explicit TDisconnectGuard(TTcpClient &client) : FClient(client) {}
    ~TDisconnectGuard() { FClient.Disconnect(); }
    TDisconnectGuard(const TDisconnectGuard &) = delete;
    TDisconnectGuard &operator=(const TDisconnectGuard &) = delete;

private:
    TTcpClient &FClient;
};

// Connects if needed, sends the request from the start of a fresh transfer buffer and reads the reply
// into the start of the same buffer. Returns the buffer, or nothing when the send or the read failed.
// A failed connect is not caught here: it must reach the operator.
bool Transfer(TTcpClient &client, const QByteArray &request, int replySize, QByteArray &buffer) {
    if (!client.Connected())
        client.Connect();
    // Made only after Connect has returned. Since it closes the connection on every way out, the
    // next attempt connects afresh and cannot pick up late bytes of this reply.
    TDisconnectGuard disconnect(client);
    buffer = QByteArray(FRAME_BUFFER_SIZE, '\0');
    std::memcpy(buffer.data(), request.constData(), std::size_t(request.size()));
    try {
        client.Write(buffer, int(request.size()));
        // A reply shorter than the request leaves request bytes behind it: after the 4-byte reply
        // to an 89-byte configuration write, bytes 4 to 88 are still the request. Only the first
        // replySize bytes are the reply.
        client.ReadBytes(buffer, replySize);
        return true;
    } catch (const std::exception &error) {
        qCDebug(lcBeaconLink) << "transfer failed:" << error.what();
        return false;
    }
}

std::uint8_t ByteAt(const QByteArray &buffer, int index) {
    // QByteArray holds char, which may be signed; the cast keeps values from 0x80 up comparable
    // with the unsigned frame constants.
    return static_cast<std::uint8_t>(buffer[index]);
}

template <class Record>
void CopyData(const QByteArray &buffer, Record &record) {
    std::memcpy(&record, buffer.constData() + FrameDataOffset, sizeof(Record));
}

} // namespace

bool TryReadNode(TTcpClient &client, TNodeIdent &node) {
    const auto request = ReadRequest(CMD_READ_NODE);
    QByteArray buffer;
    if (!Transfer(client, request, NODE_REPLY_SIZE, buffer))
        return false;
    if (!IsWholeFrame(buffer, CMD_READ_NODE, NODE_REPLY_SIZE))
        return false;
    // Copied only after the frame check, so a failed attempt leaves the caller's record as it was.
    CopyData(buffer, node);
    return true;
}

bool TryReadConfig(TTcpClient &client, TBeaconConfig &config) {
    const auto request = ReadRequest(CMD_READ_CONFIG);
    QByteArray buffer;
    if (!Transfer(client, request, CONFIG_REPLY_SIZE, buffer))
        return false;
    if (!IsWholeFrame(buffer, CMD_READ_CONFIG, CONFIG_REPLY_SIZE))
        return false;
    CopyData(buffer, config);
    return true;
}

bool TryWriteConfig(TTcpClient &client, const TBeaconConfig &config) {
    const QByteArray request = RecordFrame(CMD_WRITE_CONFIG, config);
    QByteArray buffer;
    if (!Transfer(client, request, WRITE_CONFIG_REPLY_SIZE, buffer))
        return false;
    // A whole frame is not enough: a data byte other than ACK also counts as failure, and Run then
    // sends the configuration again.
    return IsWholeFrame(buffer, CMD_WRITE_CONFIG, WRITE_CONFIG_REPLY_SIZE) &&
           ByteAt(buffer, FrameDataOffset) == ACK;
}

bool TryReadInfo(TTcpClient &client, TBeaconInfo &info) {
    // Cleared first, so after a failed read the caller holds zeros, not an earlier reply.
    info = TBeaconInfo{};
    const auto request = ReadRequest(CMD_READ_INFO);
    QByteArray buffer;
    if (!Transfer(client, request, INFO_REPLY_SIZE, buffer))
        return false;
    // The information reply's frame bytes are not examined.
    CopyData(buffer, info);
    return true;
}

namespace {

template <class Record, class Exchange>
bool Run(const char *operation, const TServerInfo &server, Record &record, Exchange exchange,
         const TRunnerSettings &settings, int *attemptsMade) {
    const auto client = std::make_unique<TSocketTcpClient>();
    client->Name = QStringLiteral("IdTCPClient");
    client->ConnectTimeout = settings.ConnectTimeoutMs;
    client->IPVersion = TIPVersion::IPv4;
    client->Host = server.Host;
    client->Port = server.Port;
    client->ReadTimeout = settings.ReadTimeoutMs;
    client->WaitHook = settings.WaitHook;

    for (int attempt = 1; attempt <= settings.MaxAttempts; ++attempt) {
        // Set before the exchange, so the count is right even when a failed connect leaves by
        // exception.
        if (attemptsMade)
            *attemptsMade = attempt;
        if (exchange(*client, record)) {
            qCDebug(lcBeaconLink) << operation << "attempt" << attempt << "succeeded";
            return true;
        }
        qCDebug(lcBeaconLink) << operation << "attempt" << attempt << "failed";
        // The pause blocks this thread, so pending events are handled before it. It follows the
        // last failure too: three failed attempts at 500 ms add 1500 ms. RetryPauseMs must not be
        // negative, as the cast is to unsigned.
        QCoreApplication::processEvents();
        QThread::msleep(static_cast<unsigned long>(settings.RetryPauseMs));
    }
    return false;
}

} // namespace

bool ReadNode(const TServerInfo &server, TNodeIdent &node, const TRunnerSettings &settings,
              int *attemptsMade) {
    return Run("ReadNode", server, node, TryReadNode, settings, attemptsMade);
}

bool ReadConfig(const TServerInfo &server, TBeaconConfig &config, const TRunnerSettings &settings,
                int *attemptsMade) {
    return Run("ReadConfig", server, config, TryReadConfig, settings, attemptsMade);
}

bool ReadInfo(const TServerInfo &server, TBeaconInfo &info, const TRunnerSettings &settings,
              int *attemptsMade) {
    return Run("ReadInfo", server, info, TryReadInfo, settings, attemptsMade);
}

bool WriteConfig(const TServerInfo &server, const TBeaconConfig &config, const TRunnerSettings &settings,
                 int *attemptsMade) {
    return Run("WriteConfig", server, config, TryWriteConfig, settings, attemptsMade);
}

bool ReadNode(const TServerInfo &server, TNodeIdent &node) {
    // The empty braces make a TRunnerSettings from its defaults: 3000 ms to connect, 2000 ms per
    // read wait, three attempts, no hook.
    return ReadNode(server, node, {});
}
bool ReadConfig(const TServerInfo &server, TBeaconConfig &config) {
    return ReadConfig(server, config, {});
}
bool ReadInfo(const TServerInfo &server, TBeaconInfo &info) {
    return ReadInfo(server, info, {});
}
bool WriteConfig(const TServerInfo &server, const TBeaconConfig &config) {
    return WriteConfig(server, config, {});
}
