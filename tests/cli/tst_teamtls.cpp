// zybeacon sync meeting a server that poses as the team's: one that offers no TLS, and one with a
// certificate the team's root did not sign (or made out to another name). The fake server records every
// byte it is sent, TLS taken off, and asks for the password in clear as soon as it is greeted: the
// password must never reach it unless the address itself asked for an unchecked server.

#include "history/TeamServerAddress.h"
#include "tests/support/ClientRun.h"

#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <future>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Password = "the-technicians-password";

// PostgreSQL's request to talk TLS: its length (8) and code 1234.5679.
const QByteArray SslRequest = QByteArray::fromHex("0000000804d2162f");

class TFakeServer : public QTcpServer {
public:
    // Without a certificate it answers that it has no TLS.
    TFakeServer(QString certificate, QString key)
        : FCertificate(std::move(certificate)), FKey(std::move(key)) {}

    QByteArray Received() {
        const QMutexLocker lock(&FMutex);
        return FReceived;
    }

protected:
    void incomingConnection(qintptr handle) override {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { Read(socket); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (!FCertificate.isEmpty()) {
            QFile certificate(FCertificate);
            QFile key(FKey);
            if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                socket->setLocalCertificate(QSslCertificate(&certificate));
                socket->setPrivateKey(QSslKey(&key, QSsl::Ec));
            }
        }
    }

private:
    void Read(QSslSocket *socket) {
        const QByteArray bytes = socket->readAll();
        {
            const QMutexLocker lock(&FMutex);
            FReceived += bytes;
        }
        if (bytes == SslRequest) {
            if (FCertificate.isEmpty()) {
                socket->write("N");
            } else {
                socket->write("S");
                socket->flush();
                socket->startServerEncryption();
            }
            return;
        }
        // The password (its message begins with 'p'): the fake has what it came for.
        if (bytes.startsWith('p')) {
            socket->disconnectFromHost();
            return;
        }
        // A greeting, in clear or through TLS: the password is asked for in clear text.
        socket->write(QByteArray::fromHex("520000000800000003"));
    }

    QString FCertificate;
    QString FKey;
    QMutex FMutex;
    QByteArray FReceived;
};

// The fake server on a thread of its own, as long as the object lives.
class TFakeServerThread {
public:
    TFakeServerThread(const QString &certificate, const QString &key) {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        FThread.reset(QThread::create([this, certificate, key, &listening] {
            TFakeServer server(certificate, key);
            server.listen(QHostAddress::LocalHost, 0);
            listening.set_value(server.serverPort());
            QEventLoop loop;
            loop.exec(); // until the thread is told to quit
            FReceived = server.Received();
        }));
        FThread->start();
        FPort = port.get();
    }
    ~TFakeServerThread() { Stop(); }
    quint16 Port() const { return FPort; }
    // Everything the server was sent, once it has stopped.
    QByteArray Stop() {
        if (FThread->isRunning()) {
            FThread->quit();
            FThread->wait();
        }
        return FReceived;
    }

private:
    std::unique_ptr<QThread> FThread;
    quint16 FPort = 0;
    QByteArray FReceived; // written by the thread before it ends
};

} // namespace

class TestTeamTls : public QObject {
    Q_OBJECT

    QTemporaryDir FFolder;

    QString Path(const QString &name) const { return FFolder.filePath(name); }

    // A self-signed certificate (its own root) for the name.
    bool MakeCertificate(const QString &name, const QString &address) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(u"openssl"_s,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                       u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                       u"/CN="_s + address, u"-addext"_s, u"subjectAltName=IP:"_s + address, u"-keyout"_s,
                       Path(name + u".key"_s), u"-out"_s, Path(name + u".crt"_s)});
        const bool made = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        if (!made)
            qWarning("openssl: %s", openssl.readAll().constData());
        return made;
    }

private slots:
    void initTestCase() {
        QVERIFY(FFolder.isValid());
        if (QStandardPaths::findExecutable(u"openssl"_s).isEmpty())
            QSKIP("no openssl to make the certificates (Debian: openssl)");
        QVERIFY(MakeCertificate(u"fake"_s, u"127.0.0.1"_s));
        QVERIFY(MakeCertificate(u"team"_s, u"127.0.0.1"_s));
        QVERIFY(MakeCertificate(u"elsewhere"_s, u"192.0.2.7"_s)); // only named, never reached
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt has no TLS back end here (Debian: libqt6network6's OpenSSL plug-in)");
    }

    void thePasswordGoesOnlyToAVerifiedServer_data() {
        QTest::addColumn<bool>("withTls");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("passwordSent");
        QTest::newRow("no TLS, the address as documented")
            << false << QString() << QString() << u"the server offers no TLS"_s << false;
        QTest::newRow("self-signed, no root certificate")
            << true << u"fake"_s << u"?sslrootcert=%1/none.crt"_s << u"root certificate is missing"_s
            << false;
        QTest::newRow("self-signed, the team's root beside it")
            << true << u"fake"_s << u"?sslrootcert=%1/team.crt"_s << u"not signed by the team's root"_s
            << false;
        QTest::newRow("the team's root, made out to another name")
            << true << u"elsewhere"_s << u"?sslrootcert=%1/elsewhere.crt"_s << u"made out to another name"_s
            << false;
        // What the fake server does with a client that does not check: it gets the password. The address
        // asked for it, and is told so.
        QTest::newRow("sslmode=require asked for, self-signed")
            << true << u"fake"_s << u"?sslmode=require"_s << QString() << true;
        QTest::newRow("sslmode=prefer asked for, no TLS")
            << false << QString() << u"?sslmode=prefer"_s << QString() << true;
    }
    void thePasswordGoesOnlyToAVerifiedServer() {
        QFETCH(bool, withTls);
        QFETCH(QString, certificate);
        QFETCH(QString, options);
        QFETCH(QString, reason);
        QFETCH(bool, passwordSent);
        TFakeServerThread server(withTls ? Path(certificate + u".crt"_s) : QString(),
                                 withTls ? Path(certificate + u".key"_s) : QString());
        QFile passwords(Path(u"pgpass"_s));
        QVERIFY(passwords.open(QIODevice::WriteOnly));
        passwords.write("127.0.0.1:*:*:tech1:" + Password + "\n");
        passwords.close();
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passwords.fileName()));

        TCommandLineSettings settings;
        settings.HistoryPath = Path(u"history.sqlite"_s);
        settings.TeamSettingsPath = Path(u"team.ini"_s);
        const QString url = u"postgresql://tech1@127.0.0.1:%1/fleet"_s.arg(server.Port()) +
                            (options.contains(u"%1"_s) ? options.arg(FFolder.path()) : options);
        const TRun run = RunClient({u"sync"_s, u"--server"_s, url}, {}, settings);
        const QByteArray received = server.Stop();

        QCOMPARE(run.Code, int(ExitSyncFailed));
        QCOMPARE(received.contains(Password), passwordSent);
        QVERIFY2(run.Errors.contains(reason), qPrintable(run.Errors));
        QCOMPARE(run.Errors.contains(u"not verified"_s), passwordSent);
        QVERIFY2(!run.Errors.contains(QString::fromLatin1(Password)), qPrintable(run.Errors));
        QVERIFY(!QFile::exists(settings.HistoryPath));
    }
};

QTEST_GUILESS_MAIN(TestTeamTls)
#include "tst_teamtls.moc"
