#include "TcpClient.h"

#include "LinkLog.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

std::string Utf8(const QString &text) {
    return text.toUtf8().toStdString();
}

QString ReadFailureReason(const QTcpSocket &socket) {
    switch (socket.error()) {
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Read timed out.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Connection closed gracefully.");
    default:
        return socket.errorString();
    }
}

} // namespace

TSocketTcpClient::TSocketTcpClient() = default;

TSocketTcpClient::~TSocketTcpClient() {
    if (FSocket)
        FSocket->abort();
}

bool TSocketTcpClient::Connected() const {
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TSocketTcpClient::Connect() {
    FSocket = std::make_unique<QTcpSocket>();
    // The beacon is always reached directly. Without this, every connect first asks the proxy factory
    // about the host, about a sixth of the instructions the client spends on a whole exchange.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    const auto protocol =
        IPVersion == TIPVersion::IPv4 ? QAbstractSocket::IPv4Protocol : QAbstractSocket::IPv6Protocol;
    qCDebug(lcBeaconLink).noquote() << "connecting to" << Host << Port;
    FSocket->connectToHost(Host, Port, QIODevice::ReadWrite, protocol);
    if (FSocket->waitForConnected(ConnectTimeout))
        return;

    const bool timedOut = FSocket->error() == QAbstractSocket::SocketTimeoutError;
    const QString reason = timedOut ? QStringLiteral("Connect timed out.") : FSocket->errorString();
    FSocket->abort();
    FSocket.reset();
    qCDebug(lcBeaconLink).noquote() << "connect failed:" << reason;
    throw TConnectError(Utf8(reason));
}

void TSocketTcpClient::Write(const QByteArray &data, int count) {
    if (!Connected())
        throw TTransferError("Not connected.");
    if (count < 0 || count > data.size())
        throw TTransferError("Write beyond the end of the buffer.");
    qCDebug(lcBeaconLink).noquote() << "sent" << data.left(count).toHex(' ');
    if (FSocket->write(data.constData(), count) != count)
        throw TTransferError(Utf8(FSocket->errorString()));
    while (FSocket->bytesToWrite() > 0) {
        if (!FSocket->waitForBytesWritten(ReadTimeout))
            throw TTransferError(Utf8(FSocket->errorString()));
    }
}

void TSocketTcpClient::ReadBytes(QByteArray &buffer, int count) {
    if (!FSocket)
        throw TTransferError("Not connected.");
    if (count < 0 || count > buffer.size())
        throw TTransferError("Read beyond the end of the buffer.");
    int received = 0;
    while (received < count) {
        // waitForReadyRead returns as soon as any byte is in, so the time-out applies to each wait
        // and a reply that arrives in pieces is read to its end.
        if (FSocket->bytesAvailable() == 0 && !FSocket->waitForReadyRead(ReadTimeout)) {
            const QString reason = ReadFailureReason(*FSocket);
            qCDebug(lcBeaconLink).noquote()
                << "received" << buffer.left(received).toHex(' ') << "then:" << reason;
            throw TTransferError(Utf8(reason));
        }
        const qint64 got = FSocket->read(buffer.data() + received, count - received);
        if (got < 0)
            throw TTransferError(Utf8(FSocket->errorString()));
        received += static_cast<int>(got);
    }
    qCDebug(lcBeaconLink).noquote() << "received" << buffer.left(count).toHex(' ');
}

void TSocketTcpClient::Disconnect() {
    if (!FSocket)
        return;
    FSocket->disconnectFromHost();
    if (FSocket->state() != QAbstractSocket::UnconnectedState)
        FSocket->waitForDisconnected(ReadTimeout);
    FSocket->abort();
    FSocket.reset();
}
