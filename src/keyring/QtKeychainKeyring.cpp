// The module zykeyring: passphrases in the system's keyring through QtKeychain (see PassphraseKeyring.h).

#include "keyring/PassphraseKeyring.h"

#include <qt6keychain/keychain.h>

#include <QObject>

using namespace Qt::StringLiterals;

namespace {

// The entries of this program in the keyring; each names its network.
const QString Service = u"zybeaconcfg"_s;

QString Key(const QString &network) {
    return u"wifi:"_s + network;
}

QString ErrorText(const QKeychain::Job &job) {
    if (!job.errorString().isEmpty())
        return job.errorString();
    return u"the system keyring failed (QtKeychain error %1)"_s.arg(int(job.error()));
}

// What a finished job means, taken while the job exists, and the call of done that tells it.
using TReport = std::function<void()>;
using TOutcome = std::function<TReport(const QKeychain::Job &finished)>;

class TQtKeychainKeyring : public TPassphraseKeyring {
public:
    QString Unavailable() const override { return {}; }

    void Read(const QString &network, std::function<void(std::optional<QString>, QString)> done) override {
        Start(new QKeychain::ReadPasswordJob(Service), network,
              [done = std::move(done)](const QKeychain::Job &finished) -> TReport {
                  switch (finished.error()) {
                  case QKeychain::NoError: {
                      const QString passphrase =
                          static_cast<const QKeychain::ReadPasswordJob &>(finished).textData();
                      return [done, passphrase] { done(passphrase, QString()); };
                  }
                  case QKeychain::EntryNotFound:
                      return [done] { done(std::nullopt, QString()); };
                  default:
                      return [done, error = ErrorText(finished)] { done(std::nullopt, error); };
                  }
              });
    }

    void Write(const QString &network, const QString &passphrase,
               std::function<void(QString)> done) override {
        auto *job = new QKeychain::WritePasswordJob(Service);
        job->setTextData(passphrase);
        Start(job, network, [done = std::move(done)](const QKeychain::Job &finished) -> TReport {
            const QString error = finished.error() == QKeychain::NoError ? QString() : ErrorText(finished);
            return [done, error] { done(error); };
        });
    }

    void Remove(const QString &network, std::function<void(QString)> done) override {
        Start(new QKeychain::DeletePasswordJob(Service), network,
              [done = std::move(done)](const QKeychain::Job &finished) -> TReport {
                  const bool gone =
                      finished.error() == QKeychain::NoError || finished.error() == QKeychain::EntryNotFound;
                  const QString error = gone ? QString() : ErrorText(finished);
                  return [done, error] { done(error); };
              });
    }

private:
    // The job deletes itself once finished; it is no child of ours, so a keyring destroyed meanwhile leaves
    // it to end in the background, and its done is dropped. done runs on the next turn of the event loop
    // after the job finished, so never inside the call, however QtKeychain finishes.
    void Start(QKeychain::Job *job, const QString &network, TOutcome outcome) {
        job->setAutoDelete(true);
        // A plain file of settings in place of the keyring is never wanted for a passphrase.
        job->setInsecureFallback(false);
        job->setKey(Key(network));
        QObject::connect(job, &QKeychain::Job::finished, &FContext,
                         [this, outcome = std::move(outcome)](QKeychain::Job *finished) {
                             QMetaObject::invokeMethod(&FContext, outcome(*finished), Qt::QueuedConnection);
                         });
        job->start();
    }

    // Calls pending when the keyring goes are dropped with it.
    QObject FContext;
};

} // namespace

extern "C" Q_DECL_EXPORT int ZyPassphraseKeyringInterface() {
    return PassphraseKeyringInterface;
}

extern "C" Q_DECL_EXPORT TPassphraseKeyring *ZyMakePassphraseKeyring() {
    return new TQtKeychainKeyring;
}
