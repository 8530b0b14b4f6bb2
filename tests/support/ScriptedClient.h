#pragma once

// A TCP client without a socket: it records what the exchange does and plays back a scripted reply.
// For tests of the exchanges' logic and for fuzzing the reply checks. An exchange that asks to send or
// read beyond its buffer aborts the process: an exception would be caught by the exchange itself.

#include "link/TcpClient.h"

#include <QByteArray>
#include <QStringList>

class TScriptedClient final : public TTcpClient {
public:
    enum class TFailure { None, Connect, Write, Read };

    QByteArray Reply; // bytes the peer sends; a read beyond them fails as a closed peer
    TFailure Failure = TFailure::None;
    bool StartConnected = false;
    // The peer closes the connection right after sending its reply: once the reply has been read whole,
    // the connection is no longer open.
    bool PeerClosesAfterReply = false;

    QStringList Calls; // "Connected", "Connect", "Write", "ReadBytes", "Disconnect" in order
    QByteArray Written;
    int LastReadCount = -1;
    int BufferSizeSeen = -1;     // the buffer given to Write
    int ReadBufferSizeSeen = -1; // the buffer given to ReadBytes

    bool Connected() const override;
    void Connect() override;
    void Write(const QByteArray &data, int count) override;
    void ReadBytes(QByteArray &buffer, int count) override;
    void Disconnect() override;

private:
    bool FOpen = false;
    bool FPeerClosed = false;
};
