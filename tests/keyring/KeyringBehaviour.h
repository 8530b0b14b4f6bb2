/*
 * Runs one set of checks against any TPassphraseKeyring, whose calls answer later through a
 * callback. A derived test class supplies the keyring through MakeKeyring, and Qt Test runs the
 * slots inherited from here with that class's own. Most checks make a call through a helper that
 * waits and returns a TKeyringOutcome, pass it through ZY_ANSWERED, and then compare the
 * passphrase. What is written may outlast the keyring object, so the tests remove the entries they
 * make.
 */
#pragma once

// What every keyring does, the system's and the one in memory alike: the test programs derive from this
// with the keyring they check, and their own cases beside.

#include "keyring/PassphraseKeyring.h"
#include "tests/support/KeyringCalls.h"

#include <QObject>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each call's done ran once, later, and without an error.
inline bool Answered(const TKeyringOutcome &outcome, QByteArray &why) {
    // The count comes first: with no answer at all, or with two, the other fields say little. The
    // caller must pass why empty, since the result is read from it.
    if (outcome.DoneCalls != 1)
        why = "done ran " + QByteArray::number(outcome.DoneCalls) + " times";
    else if (outcome.DoneInsideCall)
        why = "done ran inside the call";
    else if (!outcome.Error.isEmpty())
        why = "error: " + outcome.Error.toUtf8();
    return why.isEmpty();
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in and has to
// end the test itself. The argument is used once, so a call such as WriteAndWait(...) can be
// passed without running twice.
#define ZY_ANSWERED(outcome)                                                                                 \
    do {                                                                                                     \
        QByteArray why;                                                                                      \
        QVERIFY2(Answered(outcome, why), why.constData());                                                   \
    } while (false)

class TKeyringBehaviour : public QObject {
    Q_OBJECT

protected:
    // Gives a new keyring that the caller owns; the tests destroy theirs by leaving the scope.
    virtual std::unique_ptr<TPassphraseKeyring> MakeKeyring() = 0;

private slots:
    void writeThenReadGivesThePassphraseBack_data() {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("plain") << u"BALISE-0001"_s << u"beacon-pass-1"_s;
        // The spaces at both ends must come back too, so a keyring that trims fails here.
        QTest::newRow("spaces") << u"Site nord balise 3"_s << u"  two words  "_s;
        QTest::newRow("unicode") << u"Balise été ☀ 北"_s << u"mot de passe à côté ☃ 🔒"_s;
        QTest::newRow("colons and quotes") << u"wifi:BALISE \"7\""_s << u"a:b;c'd\"e\\f"_s;
        QTest::newRow("63 characters, the longest") << u"BALISE-LONG"_s << QString(63, u'x');
    }
    void writeThenReadGivesThePassphraseBack() {
        QFETCH(QString, network);
        QFETCH(QString, passphrase);
        const auto keyring = MakeKeyring();
        ZY_ANSWERED(WriteAndWait(*keyring, network, passphrase));
        const TKeyringOutcome read = ReadAndWait(*keyring, network);
        ZY_ANSWERED(read);
        // Comparing optionals tells nothing kept apart from an empty passphrase that was kept.
        QCOMPARE(read.Passphrase, std::optional<QString>(passphrase));
        ZY_ANSWERED(RemoveAndWait(*keyring, network));
    }

    void aNetworkWithNothingKeptReadsNothingWithoutAnError() {
        const auto keyring = MakeKeyring();
        // No test here writes under this name, which the check depends on if entries outlast the
        // keyring.
        const TKeyringOutcome read = ReadAndWait(*keyring, u"BALISE-NEVER-KEPT"_s);
        ZY_ANSWERED(read);
        // Absence is an empty optional with an empty error text, so a caller can tell it from a
        // keyring that failed.
        QCOMPARE(read.Passphrase, std::nullopt);
    }

    void removeThenReadGivesNothing() {
        const auto keyring = MakeKeyring();
        ZY_ANSWERED(WriteAndWait(*keyring, u"BALISE-GONE"_s, u"soon forgotten"_s));
        ZY_ANSWERED(RemoveAndWait(*keyring, u"BALISE-GONE"_s));
        const TKeyringOutcome read = ReadAndWait(*keyring, u"BALISE-GONE"_s);
        ZY_ANSWERED(read);
        QCOMPARE(read.Passphrase, std::nullopt);
    }

    void removingANetworkWithNothingKeptIsNoError() {
        const auto keyring = MakeKeyring();
        ZY_ANSWERED(RemoveAndWait(*keyring, u"BALISE-NEVER-KEPT"_s));
    }

    void writingAgainReplacesThePassphrase() {
        const auto keyring = MakeKeyring();
        ZY_ANSWERED(WriteAndWait(*keyring, u"BALISE-CHANGED"_s, u"the old one"_s));
        // No removal in between: the second write must neither fail because of the first entry nor
        // leave it in place.
        ZY_ANSWERED(WriteAndWait(*keyring, u"BALISE-CHANGED"_s, u"the new one"_s));
        const TKeyringOutcome read = ReadAndWait(*keyring, u"BALISE-CHANGED"_s);
        ZY_ANSWERED(read);
        QCOMPARE(read.Passphrase, std::optional<QString>(u"the new one"_s));
        ZY_ANSWERED(RemoveAndWait(*keyring, u"BALISE-CHANGED"_s));
    }

    // Names that differ only a little are still two networks, and removing one leaves the other.
    void twoNetworksKeepTwoPassphrases_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("two beacons") << u"BALISE-0001"_s << u"BALISE-0002"_s;
        QTest::newRow("one a prefix of the other") << u"BALISE-1"_s << u"BALISE-10"_s;
        // Fails if names are compared without regard to case, as the next row does if they are
        // trimmed.
        QTest::newRow("only the case") << u"balise-1"_s << u"BALISE-1"_s;
        QTest::newRow("a trailing space") << u"Site A"_s << u"Site A "_s;
        QTest::newRow("accent or none") << u"Balise été"_s << u"Balise ete"_s;
    }
    void twoNetworksKeepTwoPassphrases() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto keyring = MakeKeyring();
        ZY_ANSWERED(WriteAndWait(*keyring, first, u"first passphrase"_s));
        // Both are written before either is read, so a second write that landed on the first entry
        // would show in the first read.
        ZY_ANSWERED(WriteAndWait(*keyring, second, u"second passphrase"_s));
        TKeyringOutcome read = ReadAndWait(*keyring, first);
        ZY_ANSWERED(read);
        QCOMPARE(read.Passphrase, std::optional<QString>(u"first passphrase"_s));
        read = ReadAndWait(*keyring, second);
        ZY_ANSWERED(read);
        QCOMPARE(read.Passphrase, std::optional<QString>(u"second passphrase"_s));

        ZY_ANSWERED(RemoveAndWait(*keyring, first));
        // The network that was kept is read before the removed one, to show that removing first
        // took nothing else with it.
        read = ReadAndWait(*keyring, second);
        ZY_ANSWERED(read);
        QCOMPARE(read.Passphrase, std::optional<QString>(u"second passphrase"_s));
        read = ReadAndWait(*keyring, first);
        ZY_ANSWERED(read);
        QCOMPARE(read.Passphrase, std::nullopt);
        ZY_ANSWERED(RemoveAndWait(*keyring, second));
    }

    // The dialog that asked may be gone by the time the keyring answers: its done must not run then, and
    // the call must still end cleanly (a keyring made afterwards works).
    void callsPendingWhenTheKeyringGoesNeverRunDone() {
        // Shared with the callbacks, so the counter stays valid however long the keyring's pending
        // work holds on to them.
        auto doneCalls = std::make_shared<int>(0);
        {
            const auto keyring = MakeKeyring();
            // Neither call is waited for, and the block ends without running the event loop, so
            // both are still pending when the keyring is destroyed.
            keyring->Write(u"BALISE-ORPHAN"_s, u"orphan"_s, [doneCalls](QString) { ++*doneCalls; });
            keyring->Read(u"BALISE-ORPHAN"_s, [doneCalls](std::optional<QString>, QString) { ++*doneCalls; });
        }
        const auto next = MakeKeyring();
        // Behind the two above: once it is answered, they have ended.
        const TKeyringOutcome read = ReadAndWait(*next, u"BALISE-ORPHAN"_s);
        // What was read is not compared: the orphaned write may or may not have been carried out,
        // and either is accepted.
        ZY_ANSWERED(read);
        // Runs the event loop a little longer, so that a late done would be counted before the
        // check.
        QTest::qWait(50);
        QCOMPARE(*doneCalls, 0);
        // Needed because the orphaned write may have kept its passphrase; removing nothing is no
        // error.
        ZY_ANSWERED(RemoveAndWait(*next, u"BALISE-ORPHAN"_s));
    }
};
