/*
 * Plays the peer in memory: each call is recorded in Calls first, then fails as scripted or acts
 * on Written, Reply and the two flags that make up the connection's state.
 */
#include "tests/support/ScriptedClient.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

bool TScriptedClient::Connected() const {
    // The cast lets a const query take its place in the recorded order; the object itself must
    // therefore not be declared const.
    const_cast<TScriptedClient *>(this)->Calls.append(QStringLiteral("Connected"));
    return (FOpen || StartConnected) && !FPeerClosed;
}

void TScriptedClient::Connect() {
    Calls.append(QStringLiteral("Connect"));
    if (Failure == TFailure::Connect)
        throw TConnectError("Connection refused");
    FOpen = true;
}

void TScriptedClient::Write(const QByteArray &data, int count) {
    Calls.append(QStringLiteral("Write"));
    if (count < 0 || count > data.size())
        qFatal("an exchange asked to send %d bytes of a %d-byte buffer", count, int(data.size()));
    BufferSizeSeen = int(data.size());
    if (Failure == TFailure::Write)
        throw TTransferError("Socket error");
    Written = data.left(count);
}

void TScriptedClient::ReadBytes(QByteArray &buffer, int count) {
    Calls.append(QStringLiteral("ReadBytes"));
    LastReadCount = count;
    ReadBufferSizeSeen = int(buffer.size());
    if (count < 0 || count > buffer.size())
        qFatal("an exchange asked to read %d bytes into a %d-byte buffer", count, int(buffer.size()));
    if (Failure == TFailure::Read)
        throw TTransferError("Read timed out.");
    // A short reply is copied before the failure: asked for 8 bytes with 5 in Reply, the caller
    // gets 5 and then the exception. Reply is not used up, so each read starts at its first byte.
    const int available = std::min<int>(count, int(Reply.size()));
    std::memcpy(buffer.data(), Reply.constData(), std::size_t(available));
    if (available < count)
        throw TTransferError("Connection closed gracefully.");
    if (PeerClosesAfterReply && available == Reply.size())
        FPeerClosed = true;
}

void TScriptedClient::Disconnect() {
    Calls.append(QStringLiteral("Disconnect"));
    FOpen = false;
}
