#include "ScriptedClient.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

bool ScriptedClient::Connected() const {
    const_cast<ScriptedClient *>(this)->calls.append(QStringLiteral("Connected"));
    return (FOpen || startConnected) && !FPeerClosed;
}

void ScriptedClient::Connect() {
    calls.append(QStringLiteral("Connect"));
    if (failure == Failure::Connect)
        throw TConnectError("Connection refused");
    FOpen = true;
}

void ScriptedClient::Write(const QByteArray &data, int count) {
    calls.append(QStringLiteral("Write"));
    if (count < 0 || count > data.size())
        qFatal("an exchange asked to send %d bytes of a %d-byte buffer", count, int(data.size()));
    bufferSizeSeen = int(data.size());
    if (failure == Failure::Write)
        throw TTransferError("Socket error");
    written = data.left(count);
}

void ScriptedClient::ReadBytes(QByteArray &buffer, int count) {
    calls.append(QStringLiteral("ReadBytes"));
    lastReadCount = count;
    readBufferSizeSeen = int(buffer.size());
    if (count < 0 || count > buffer.size())
        qFatal("an exchange asked to read %d bytes into a %d-byte buffer", count, int(buffer.size()));
    if (failure == Failure::Read)
        throw TTransferError("Read timed out.");
    const int available = std::min<int>(count, int(reply.size()));
    std::memcpy(buffer.data(), reply.constData(), std::size_t(available));
    if (available < count)
        throw TTransferError("Connection closed gracefully.");
    if (peerClosesAfterReply && available == reply.size())
        FPeerClosed = true;
}

void ScriptedClient::Disconnect() {
    calls.append(QStringLiteral("Disconnect"));
    FOpen = false;
}
