/*
 * Forwards each call to one native socket, turning Qt strings and byte arrays into plain ones and
 * logging the traffic; the public settings are read at each call, so they must be set before
 * Connect.
 */
#include "link/TcpClient.h"

#include "link/LinkLog.h"

TSocketTcpClient::TSocketTcpClient() = default;

TSocketTcpClient::~TSocketTcpClient() = default;

bool TSocketTcpClient::Connected() const {
    return FSocket.IsOpen();
}

void TSocketTcpClient::Connect() {
    qCDebug(lcBeaconLink).noquote() << "connecting to" << Host << Port;
    const auto family = IPVersion == TIPVersion::IPv4 ? TAddressFamily::IPv4 : TAddressFamily::IPv6;
    try {
        FSocket.Connect(Host.toStdString(), Port, family, ConnectTimeout, WaitHook);
    } catch (const TConnectError &error) {
        qCDebug(lcBeaconLink).noquote() << "connect failed:" << error.what();
        throw;
    }
}

void TSocketTcpClient::Write(const QByteArray &data, int count) {
    // Checked before the cast to size_t, where -1 would become an enormous length.
    if (count < 0 || count > data.size())
        throw TTransferError("Write beyond the end of the buffer.");
    // Logged before the send, so the line also appears when the send then fails. ReadTimeout also
    // bounds the waits for room in the send buffer.
    qCDebug(lcBeaconLink).noquote() << "sent" << data.left(count).toHex(' ');
    FSocket.Send(data.constData(), static_cast<std::size_t>(count), ReadTimeout, WaitHook);
}

void TSocketTcpClient::ReadBytes(QByteArray &buffer, int count) {
    if (count < 0 || count > buffer.size())
        throw TTransferError("Read beyond the end of the buffer.");
    try {
        FSocket.Receive(buffer.data(), static_cast<std::size_t>(count), ReadTimeout, WaitHook);
    } catch (const TTransferError &error) {
        qCDebug(lcBeaconLink).noquote() << "read failed:" << error.what();
        throw;
    }
    qCDebug(lcBeaconLink).noquote() << "received" << buffer.left(count).toHex(' ');
}

void TSocketTcpClient::Disconnect() {
    FSocket.Close();
}
