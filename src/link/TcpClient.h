#pragma once

// The TCP client the exchanges run on. The abstract interface lets the exchanges run on a scripted
// client (tests, fuzzing); TSocketTcpClient is the real one, a thin layer over the system's own sockets
// (NativeSocket.h).

#include "link/LinkErrors.h"
#include "link/NativeSocket.h"

#include <QByteArray>
#include <QString>

class TTcpClient {
public:
    virtual ~TTcpClient() = default;

    virtual bool Connected() const = 0;
    // Throws TConnectError on failure.
    virtual void Connect() = 0;
    // Sends the first count bytes of data. Throws TTransferError.
    virtual void Write(const QByteArray &data, int count) = 0;
    // Reads exactly count bytes into the start of buffer (which must hold them). Throws TTransferError.
    virtual void ReadBytes(QByteArray &buffer, int count) = 0;
    virtual void Disconnect() = 0;
};

enum class TIPVersion { IPv4, IPv6 };

class TSocketTcpClient final : public TTcpClient {
public:
    TSocketTcpClient();
    ~TSocketTcpClient() override;
    TSocketTcpClient(const TSocketTcpClient &) = delete;
    TSocketTcpClient &operator=(const TSocketTcpClient &) = delete;

    QString Name;
    int ConnectTimeout = 0; // milliseconds
    TIPVersion IPVersion = TIPVersion::IPv4;
    QString Host;
    quint16 Port = 0;
    int ReadTimeout = 0; // milliseconds, for each wait for data
    // Called between the slices of every wait (connect, reply data); none by default.
    TWaitHook WaitHook = nullptr;

    bool Connected() const override;
    void Connect() override;
    void Write(const QByteArray &data, int count) override;
    void ReadBytes(QByteArray &buffer, int count) override;
    void Disconnect() override;

private:
    TNativeSocket FSocket;
};
