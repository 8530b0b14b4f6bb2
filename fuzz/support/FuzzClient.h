#pragma once

// A TCP client without a socket for the exchange target: it plays back the bytes a peer sends, can fail
// at the connect, the send or the read, and records what the exchange did with it.

#include "TcpClient.h"

#include <QByteArray>
#include <QList>

class TFuzzClient final : public TTcpClient {
public:
    enum class TFailure { None, Connect, Write, Read };
    enum class TCall { Connected, Connect, Write, ReadBytes, Disconnect };

    QByteArray Reply; // what the peer sends; a read beyond it fails as a peer that closed
    TFailure Failure = TFailure::None;
    bool StartConnected = false;

    QList<TCall> Calls;
    QByteArray Written;
    qsizetype WriteBufferSize = -1;
    qsizetype ReadBufferSize = -1;
    int ReadCount = -1;

    bool Connected() const override;
    void Connect() override;
    void Write(const QByteArray &data, int count) override;
    void ReadBytes(QByteArray &buffer, int count) override;
    void Disconnect() override;

private:
    bool FOpen = false;
};
