#pragma once

// The TCP client the exchanges run on. The abstract interface lets the exchanges run on a scripted
// client (tests, fuzzing); TSocketTcpClient is the real one over a blocking QTcpSocket.

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

class QTcpSocket;

// A connect that failed. It is deliberately not caught by the exchanges or the runner: it ends the
// operation and its message reaches the operator.
class TConnectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A send or read that failed on an open connection; the exchange catches it and reports False.
class TTransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

    bool Connected() const override;
    void Connect() override;
    void Write(const QByteArray &data, int count) override;
    void ReadBytes(QByteArray &buffer, int count) override;
    void Disconnect() override;

private:
    std::unique_ptr<QTcpSocket> FSocket;
};
