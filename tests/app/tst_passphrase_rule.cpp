// Which passphrase Join and Apply to all give a secured beacon network, without a dialog: the session's,
// the keyring's unless refused, else one question for the rest; what a refusal makes of the next join; and
// what the keyring keeps, or why it could not.

#include "app/networks/PassphraseRule.h"
#include "round/SecretHolding.h"
#include "tests/support/MemoryKeyring.h"

#include <QMap>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using TPassphrases = QMap<QString, QString>;

namespace {

// A rule over a keyring of the test's: "none" (the window was given none), "available", "unavailable"
// (no module), or "failing" (every call fails with FailingKeyring).
const QString FailingKeyring = u"the keyring is locked"_s;

// Holds the rule under test and records what it does: keyrings made, questions asked, the last
// result. The rule's factory captures this fixture's address, so a fixture must stay where it was
// built and never be copied or moved.
class TRuleFixture {
public:
    // The factory runs when the rule calls it, which may be long after the constructor returned;
    // hence keyring and kept are captured by value. A test reads Made to learn whether that moment
    // came.
    TRuleFixture(const QString &keyring, const TPassphrases &kept)
        : FRule([this, keyring, kept]() -> std::unique_ptr<TPassphraseKeyring> {
              // Counted ahead of the null return, so a rule that asked for a keyring and got none
              // counts as well.
              ++Made;
              if (keyring == u"none"_s)
                  return nullptr;
              auto made = std::make_unique<TMemoryKeyring>();
              for (auto entry = kept.cbegin(); entry != kept.cend(); ++entry)
                  made->Kept().insert(entry.key(), entry.value());
              if (keyring == u"unavailable"_s)
                  made->SetUnavailable(u"no keyring module"_s);
              if (keyring == u"failing"_s)
                  made->SetFailure(FailingKeyring);
              // Ownership goes to the rule with the return; this pointer merely observes, and is
              // good for as long as the rule holds on to its keyring. It stays null for "none" and
              // until the factory has run.
              Keyring = made.get();
              return made;
          }) {}

    TPassphraseRule &Rule() { return FRule; }

    // One call of the rule's question: the networks it named, and whether it offered to keep the
    // answer in the keyring.
    struct TQuestion {
        QStringList Networks;
        bool OfferKeyring = false;
    };

    // Find to its end; a question is answered on a later turn of the event loop, as a prompt is (none:
    // cancelled). False when found never ran.
    bool Find(const QStringList &networks, const std::optional<TPassphraseAnswer> &answer) {
        // Tells "found ran" apart from "found gave nothing": a cancelled question ends with an
        // empty Found and this flag set.
        bool ended = false;
        FRule.Find(
            networks,
            [this, answer](const QStringList &asked, bool offerKeyring,
                           const TPassphraseRule::TAnswered &answered) {
                Questions.append({asked, offerKeyring});
                // answered is copied into the timer's function because the reference ends with
                // this call. The zero timer fires in the wait below, so the rule has to cope with
                // an answer that comes after its Find returned.
                QTimer::singleShot(0, [answered, answer] { answered(answer); });
            },
            [this, &ended](std::optional<TFoundPassphrases> found) {
                ended = true;
                Found = std::move(found);
            });
        // Read before the event loop turns: true means the rule called found inside Find itself,
        // without waiting for a keyring or an answer.
        EndedAtOnce = ended;
        return QTest::qWaitFor([&ended] { return ended; }, 5000);
    }

    // The found passphrases as a sorted map that QCOMPARE can hold against a row. A cancelled Find
    // and one that found nothing both give an empty map, so callers that care check Found as well.
    TPassphrases FoundPassphrases() const {
        TPassphrases passphrases;
        if (Found) {
            for (auto entry = Found->Passphrases.cbegin(); entry != Found->Passphrases.cend(); ++entry)
                passphrases.insert(entry.key(), entry.value());
        }
        return passphrases;
    }

    int Made = 0;
    TMemoryKeyring *Keyring = nullptr; // the rule's, once made
    QList<TQuestion> Questions;
    std::optional<TFoundPassphrases> Found;
    bool EndedAtOnce = false;

private:
    // Declared last, so the counters and records its factory writes to are initialized before the
    // rule is built and outlive it when the fixture is destroyed.
    TPassphraseRule FRule;
};

// Puts names in a fixed order for comparison, as the order in which the rule lists networks is not
// something these tests settle. Works on its own copy.
QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

} // namespace

class TestPassphraseRule : public QObject {
    Q_OBJECT

private slots:
    // Each row sets up the three sources (session, keyring, answer) and the refusals, then states
    // the question expected and what comes out of it. Where a source must win, the others hold a
    // different word: "session", "kept" or "typed" in given shows which one was used.
    void aJoinGivesTheSessionsThenTheKeyringsThenAsks_data() {
        QTest::addColumn<QString>("keyring");
        QTest::addColumn<TPassphrases>("kept");
        QTest::addColumn<TPassphrases>("session");
        QTest::addColumn<QStringList>("refused"); // refused this session, after the session was given
        QTest::addColumn<QStringList>("networks");
        QTest::addColumn<bool>("cancel");   // the technician cancels the question
        QTest::addColumn<bool>("remember"); // or answers "typed", kept or not
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("offered"); // the question offers the keyring
        QTest::addColumn<TPassphrases>("given");
        // The networks whose typed passphrase the caller should put in the keyring; a passphrase
        // that came from the session or the keyring is not among them.
        QTest::addColumn<QStringList>("toKeep");

        const QStringList a{u"BALISE-1"_s};
        const TPassphrases none;
        const TPassphrases keptA{{u"BALISE-1"_s, u"kept"_s}};
        const TPassphrases typedA{{u"BALISE-1"_s, u"typed"_s}};
        QTest::newRow("given this session")
            << u"available"_s << keptA << TPassphrases{{u"BALISE-1"_s, u"session"_s}} << QStringList() << a
            << false << false << QStringList() << false << TPassphrases{{u"BALISE-1"_s, u"session"_s}}
            << QStringList();
        QTest::newRow("kept in the keyring") << u"available"_s << keptA << none << QStringList() << a << false
                                             << false << QStringList() << false << keptA << QStringList();
        // The keyring still holds "kept", but the refusal bars it: the network is asked about and
        // "typed" is given.
        QTest::newRow("kept, refused earlier this session")
            << u"available"_s << keptA << none << a << a << false << false << a << true << typedA
            << QStringList();
        QTest::newRow("given this session, then refused")
            << u"available"_s << keptA << TPassphrases{{u"BALISE-1"_s, u"session"_s}} << a << a << false
            << false << a << true << typedA << QStringList();
        QTest::newRow("nothing kept: asked, to be kept") << u"available"_s << none << none << QStringList()
                                                         << a << false << true << a << true << typedA << a;
        QTest::newRow("nothing kept: asked, for this session")
            << u"available"_s << none << none << QStringList() << a << false << false << a << true << typedA
            << QStringList();
        // An empty entry in the keyring counts as nothing kept; given as it stands, it would send
        // the join off without a usable passphrase.
        QTest::newRow("an empty passphrase kept: asked")
            << u"available"_s << TPassphrases{{u"BALISE-1"_s, QString()}} << none << QStringList() << a
            << false << false << a << true << typedA << QStringList();
        QTest::newRow("asked and cancelled") << u"available"_s << none << none << QStringList() << a << true
                                             << false << a << true << none << QStringList();
        // A keyring that fails to answer does not end the Find: the network moves on to the
        // question, and the keyring is still offered there.
        QTest::newRow("the keyring cannot be asked")
            << u"failing"_s << keptA << none << QStringList() << a << false << false << a << true << typedA
            << QStringList();
        // Not offered, yet the answer here says remember, and the name still arrives in toKeep:
        // Find passes the wish on without checking it against the keyring.
        QTest::newRow("the keyring is unavailable") << u"unavailable"_s << keptA << none << QStringList() << a
                                                    << false << true << a << false << typedA << a;
        QTest::newRow("no keyring") << u"none"_s << none << none << QStringList() << a << false << false << a
                                    << false << typedA << QStringList();
        QTest::newRow("one name twice is asked for once")
            << u"available"_s << none << none << QStringList() << QStringList{u"BALISE-1"_s, u"BALISE-1"_s}
            << false << false << a << true << typedA << QStringList();
        // Nothing to find is a success with an empty map, not a cancellation: cancel is false, so
        // Found must hold a value.
        QTest::newRow("no secured network")
            << u"available"_s << none << none << QStringList() << QStringList() << false << false
            << QStringList() << false << none << QStringList();
        // Apply to all: each network its own passphrase where one is known, one question for the rest.
        QTest::newRow("a round")
            << u"available"_s << TPassphrases{{u"BALISE-3"_s, u"kept"_s}, {u"BALISE-4"_s, u"old"_s}}
            << TPassphrases{{u"BALISE-1"_s, u"session"_s}, {u"BALISE-5"_s, u"session 5"_s}}
            << QStringList{u"BALISE-4"_s, u"BALISE-5"_s}
            << QStringList{u"BALISE-1"_s, u"BALISE-2"_s, u"BALISE-3"_s, u"BALISE-4"_s, u"BALISE-5"_s} << false
            << true << QStringList{u"BALISE-2"_s, u"BALISE-4"_s, u"BALISE-5"_s} << true
            << TPassphrases{{u"BALISE-1"_s, u"session"_s},
                            {u"BALISE-2"_s, u"typed"_s},
                            {u"BALISE-3"_s, u"kept"_s},
                            {u"BALISE-4"_s, u"typed"_s},
                            {u"BALISE-5"_s, u"typed"_s}}
            << QStringList{u"BALISE-2"_s, u"BALISE-4"_s, u"BALISE-5"_s};
    }

    // In the row "a round", BALISE-1 comes from the session and BALISE-3 from the keyring;
    // BALISE-2 is known nowhere, BALISE-4 is kept but refused, BALISE-5 was the session's until
    // refused. So one question names 2, 4 and 5, and its single answer serves all three.
    void aJoinGivesTheSessionsThenTheKeyringsThenAsks() {
        QFETCH(QString, keyring);
        QFETCH(TPassphrases, kept);
        QFETCH(TPassphrases, session);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, networks);
        QFETCH(bool, cancel);
        QFETCH(bool, remember);
        QFETCH(QStringList, asked);
        QFETCH(bool, offered);
        QFETCH(TPassphrases, given);
        QFETCH(QStringList, toKeep);
        TRuleFixture fixture(keyring, kept);
        // The order matters: a refusal drops what the session held, while keeping a passphrase
        // after a refusal makes it the session's again, and the refused rows would then ask
        // nothing.
        for (auto entry = session.cbegin(); entry != session.cend(); ++entry)
            fixture.Rule().KeepForSession(entry.key(), entry.value());
        for (const QString &network : refused)
            fixture.Rule().Refused(network);

        const std::optional<TPassphraseAnswer> answer =
            cancel ? std::nullopt : std::optional(TPassphraseAnswer{u"typed"_s, remember});
        QVERIFY(fixture.Find(networks, answer));
        if (asked.isEmpty()) {
            QCOMPARE(fixture.Questions.size(), 0);
        } else {
            // However many networks are left over, they share one question.
            QCOMPARE(fixture.Questions.size(), 1);
            QCOMPARE(Sorted(fixture.Questions.front().Networks), asked);
            QCOMPARE(fixture.Questions.front().OfferKeyring, offered);
        }
        QCOMPARE(fixture.Found.has_value(), !cancel);
        QCOMPARE(fixture.FoundPassphrases(), given);
        if (fixture.Found)
            QCOMPARE(Sorted(fixture.Found->Remember), toKeep);
        // Finding keeps nothing: a passphrase is the session's once a network took it.
        for (const QString &network : networks)
            QCOMPARE(fixture.Rule().SessionPassphrase(network),
                     session.contains(network) && !refused.contains(network)
                         ? std::optional<QString>(session.value(network))
                         : std::nullopt);
        // Find hands back names to remember and leaves the keyring's contents alone; writing is
        // KeepInKeyring's part. The pointer is null where no keyring was made.
        if (fixture.Keyring)
            QCOMPARE(fixture.Keyring->Kept(), kept);
    }

    void theSessionsOwnPassphrasesAreGivenAtOnce() {
        TRuleFixture fixture(u"available"_s, {});
        fixture.Rule().KeepForSession(u"BALISE-1"_s, u"session"_s);
        // No answer is supplied: had the rule asked, the Find would have been cancelled.
        QVERIFY(fixture.Find({u"BALISE-1"_s}, std::nullopt));
        QVERIFY(fixture.EndedAtOnce);
        // Nor is the keyring loaded for it: the window starts and stays without the keyring's module.
        QCOMPARE(fixture.Made, 0);
        // Two networks the session does not know: the first makes the keyring, the second must use
        // the same one, so Made stays at 1.
        QVERIFY(fixture.Find({u"BALISE-2"_s}, TPassphraseAnswer{u"typed"_s, false}));
        QVERIFY(fixture.Find({u"BALISE-3"_s}, TPassphraseAnswer{u"typed"_s, false}));
        QCOMPARE(fixture.Made, 1);
    }

    // What the dialog does after each join: the passphrase the network took is the session's; refused,
    // the next join of that network asks, whichever of the three gave it.
    void aRefusedPassphraseIsNeverGivenAgain_data() {
        QTest::addColumn<TPassphrases>("kept");
        QTest::addColumn<bool>("typedFirst");
        QTest::newRow("typed") << TPassphrases() << true;
        QTest::newRow("from the keyring") << TPassphrases{{u"BALISE-1"_s, u"old"_s}} << false;
    }

    // Plays one beacon through taken, refused and taken again. BALISE-2 goes along as a bystander,
    // to show that a refusal touches the named network alone.
    void aRefusedPassphraseIsNeverGivenAgain() {
        QFETCH(TPassphrases, kept);
        QFETCH(bool, typedFirst);
        TRuleFixture fixture(u"available"_s, kept);
        TPassphraseRule &rule = fixture.Rule();
        const QString first = typedFirst ? u"typed"_s : u"old"_s;
        // In the keyring's row this answer goes unused: "old" is found there and no question comes
        // up, which the count two lines below confirms.
        QVERIFY(fixture.Find({u"BALISE-1"_s}, TPassphraseAnswer{first, false}));
        QCOMPARE(fixture.FoundPassphrases().value(u"BALISE-1"_s), first);
        QCOMPARE(fixture.Questions.size(), typedFirst ? 1 : 0);
        rule.KeepForSession(u"BALISE-1"_s, first); // the network took it
        rule.KeepForSession(u"BALISE-2"_s, u"other"_s);

        // Given this session, taken by the network; the beacon's passphrase changes and it is refused.
        QVERIFY(fixture.Find({u"BALISE-1"_s}, std::nullopt));
        QCOMPARE(fixture.FoundPassphrases().value(u"BALISE-1"_s), first);
        rule.Refused(u"BALISE-1"_s);
        QCOMPARE(rule.SessionPassphrase(u"BALISE-1"_s), std::nullopt);
        QCOMPARE(rule.SessionPassphrase(u"BALISE-2"_s), std::optional<QString>(u"other"_s));

        // Questions pile up over the fixture's life; cleared, the count speaks for the next Find
        // alone.
        fixture.Questions.clear();
        // In the keyring's row "old" is still kept there, yet BALISE-1 is asked about, while
        // BALISE-2 gets "other" from the session without being named in the question.
        QVERIFY(fixture.Find({u"BALISE-1"_s, u"BALISE-2"_s}, TPassphraseAnswer{u"new"_s, false}));
        QCOMPARE(fixture.Questions.size(), 1);
        QCOMPARE(fixture.Questions.front().Networks, QStringList{u"BALISE-1"_s});
        QCOMPARE(fixture.FoundPassphrases(),
                 (TPassphrases{{u"BALISE-1"_s, u"new"_s}, {u"BALISE-2"_s, u"other"_s}}));
        // Taken this time: the next join gives it without asking.
        rule.KeepForSession(u"BALISE-1"_s, u"new"_s);
        fixture.Questions.clear();
        QVERIFY(fixture.Find({u"BALISE-1"_s}, std::nullopt));
        QCOMPARE(fixture.Questions.size(), 0);
        QCOMPARE(fixture.FoundPassphrases().value(u"BALISE-1"_s), u"new"_s);
    }

    // started is what KeepInKeyring returns: true promises a later call of the function with the
    // outcome, where an empty text means kept. False means no call will come.
    void theKeyringKeepsAPassphraseOrSaysWhyNot_data() {
        QTest::addColumn<QString>("keyring");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("error");
        QTest::newRow("kept") << u"available"_s << true << QString();
        QTest::newRow("the keyring fails: its words") << u"failing"_s << true << FailingKeyring;
        QTest::newRow("the keyring is unavailable") << u"unavailable"_s << false << QString();
        QTest::newRow("no keyring") << u"none"_s << false << QString();
    }

    void theKeyringKeepsAPassphraseOrSaysWhyNot() {
        QFETCH(QString, keyring);
        QFETCH(bool, started);
        QFETCH(QString, error);
        TRuleFixture fixture(keyring, {});
        // Optional, so that "not called yet" differs from "called with an empty text", which is
        // success.
        std::optional<QString> said;
        QCOMPARE(fixture.Rule().KeepInKeyring(u"BALISE-1"_s, u"secret"_s,
                                              [&said](const QString &answer) { said = answer; }),
                 started);
        if (!started) {
            // Turns the event loop for a moment, so that a call posted for later would show up
            // before the check.
            QTest::qWait(20);
            QVERIFY(!said); // nothing to wait for
            return;
        }
        QVERIFY(!said); // later, never inside the call
        QTRY_VERIFY(said.has_value());
        QCOMPARE(*said, error);
        const TPassphrases keeps =
            error.isEmpty() ? TPassphrases{{u"BALISE-1"_s, u"secret"_s}} : TPassphrases();
        // A started request implies that the factory made a keyring, so the pointer is set here.
        QCOMPARE(fixture.Keyring->Kept(), keeps);
    }

    // ProcessDumpable must drop with the first Find and return to its earlier value when the rule
    // is destroyed. The inner block ends the fixture's life before the last check.
    void thePassphrasesAreASecretOfTheProcessWhileTheRuleLives() {
        // Read rather than assumed: what counts is that the earlier value comes back, whatever it
        // was.
        const bool before = TSecretHolding::ProcessDumpable();
        {
            TRuleFixture fixture(u"none"_s, {});
            QCOMPARE(TSecretHolding::ProcessDumpable(), before); // nothing asked yet
            // Cancelled, so no passphrase was ever given: the asking itself is enough to start the
            // protection.
            QVERIFY(fixture.Find({u"BALISE-1"_s}, std::nullopt));
            QVERIFY(!TSecretHolding::ProcessDumpable());
        }
        QCOMPARE(TSecretHolding::ProcessDumpable(), before);
    }
};

// No window is needed, but the timers and waits need an event loop; this main supplies a
// QCoreApplication for them and runs without a display.
QTEST_GUILESS_MAIN(TestPassphraseRule)
#include "tst_passphrase_rule.moc"
