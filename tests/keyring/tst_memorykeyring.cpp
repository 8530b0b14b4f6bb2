// The keyring in memory that other tests use (tests/support/MemoryKeyring.h) does what the system's does
// (KeyringBehaviour.h), and fails as a test asks.

#include "tests/keyring/KeyringBehaviour.h"
#include "tests/support/MemoryKeyring.h"

using namespace Qt::StringLiterals;

// Runs the shared keyring behaviour against an in-memory keyring, a new one for each MakeKeyring()
// call, and adds a failure case of its own. That case puts a passphrase straight into the kept
// map, makes the keyring fail in one of two ways, then reads, writes and removes through the
// waiting helpers.
class TestMemoryKeyring : public TKeyringBehaviour {
    Q_OBJECT

protected:
    std::unique_ptr<TPassphraseKeyring> MakeKeyring() override { return std::make_unique<TMemoryKeyring>(); }

private slots:
    void aFailingKeyringKeepsAndChangesNothing_data() {
        QTest::addColumn<bool>("unavailable");
        QTest::newRow("cannot be asked") << false;
        QTest::newRow("unavailable") << true;
    }
    void aFailingKeyringKeepsAndChangesNothing() {
        QFETCH(bool, unavailable);
        TMemoryKeyring keyring;
        keyring.Kept().insert(u"BALISE-1"_s, u"kept before"_s);
        if (unavailable)
            keyring.SetUnavailable(u"no keyring here"_s);
        else
            keyring.SetFailure(u"no keyring here"_s);
        // Only SetUnavailable() shows here; after SetFailure() the error comes out when a call is
        // made.
        QCOMPARE(keyring.Unavailable(), unavailable ? u"no keyring here"_s : QString());

        const TKeyringOutcome read = ReadAndWait(keyring, u"BALISE-1"_s);
        const TKeyringOutcome write = WriteAndWait(keyring, u"BALISE-1"_s, u"new"_s);
        const TKeyringOutcome remove = RemoveAndWait(keyring, u"BALISE-1"_s);
        for (const TKeyringOutcome &outcome : {read, write, remove}) {
            QCOMPARE(outcome.DoneCalls, 1);
            QVERIFY(!outcome.DoneInsideCall);
            QCOMPARE(outcome.Error, u"no keyring here"_s);
        }
        QCOMPARE(read.Passphrase, std::nullopt);
        QCOMPARE(keyring.Kept(), (QMap<QString, QString>{{u"BALISE-1"_s, u"kept before"_s}}));
        // Failed calls are counted too.
        QCOMPARE(keyring.Calls(), 3);

        // Both settings are cleared though one was set, so the same ending serves both rows and
        // the read must succeed again.
        keyring.SetUnavailable({});
        keyring.SetFailure({});
        QCOMPARE(ReadAndWait(keyring, u"BALISE-1"_s).Passphrase, std::optional<QString>(u"kept before"_s));
    }
};

QTEST_GUILESS_MAIN(TestMemoryKeyring)
#include "tst_memorykeyring.moc"
