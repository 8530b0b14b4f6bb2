/*
 * Reads fault text into TFault values, writes them back as text, and turns a request into a reply
 * plan with the faults that fire applied to it. PlanReply first asks the schedule which faults
 * fire, then gets the normal reply from HandleRequest, then changes the bytes and timing of that
 * reply. Nothing is sent or delayed here; the plan only says what the sender must do. Between
 * calls, only the schedule's match counts and the beacon state passed in carry over, so the order
 * of requests decides which "every=N" faults fire.
 */
#include "sim/SimulatorFaults.h"

#include "link/BeaconFrame.h"
#include "link/ZyCommUnit.h"
#include "sim/BeaconRequests.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// One row of the fault syntax. Lowest and Highest are both allowed values, and are read only when
// TakesValue is set.
struct TKindName {
    TFaultKind Kind;
    QStringView Name;
    bool TakesValue;
    int Lowest;
    int Highest;
};

constexpr int LongestWaitMs = 600000;

// Parsing, error texts and FaultText share this table, so a kind needs a row here to be accepted
// and written back. The upper limit for "corrupt" is an index, hence one less than the frame size.
const std::array<TKindName, 8> &KindNames() {
    static const std::array<TKindName, 8> names{{
        {TFaultKind::Silent, u"silent", false, 0, 0},
        {TFaultKind::CloseAfter, u"close-after", true, 0, FRAME_BUFFER_SIZE},
        {TFaultKind::Corrupt, u"corrupt", true, 0, WRITE_CONFIG_REQUEST_SIZE - 1},
        {TFaultKind::Nak, u"nak", false, 0, 0},
        {TFaultKind::Extra, u"extra", true, 1, 4096},
        {TFaultKind::Delay, u"delay", true, 0, LongestWaitMs},
        {TFaultKind::Drip, u"drip", true, 1, 60000},
        {TFaultKind::Refuse, u"refuse", false, 0, 0},
    }};
    return names;
}

// A kind without a row falls back to the first one, so it would be written as "silent".
const TKindName &NameOf(TFaultKind kind) {
    for (const TKindName &entry : KindNames()) {
        if (entry.Kind == kind)
            return entry;
    }
    return KindNames().front();
}

constexpr std::array<std::uint8_t, 4> Commands{CMD_READ_NODE, CMD_READ_CONFIG, CMD_WRITE_CONFIG,
                                               CMD_READ_INFO};

// Finds the code by comparing against CommandName, so the two directions cannot drift apart. The
// hex form CommandName gives other codes is not accepted here.
std::optional<std::uint8_t> CommandByName(const QString &name) {
    for (const std::uint8_t command : Commands) {
        if (CommandName(command) == name)
            return command;
    }
    return std::nullopt;
}

std::optional<int> WholeNumber(const QString &text, int lowest, int highest) {
    bool ok = false;
    const int number = text.toInt(&ok);
    // toInt reports failure for empty, non-numeric and overflowing text, but would read "+5" as 5,
    // hence the extra check on the sign.
    if (!ok || number < lowest || number > highest || text.startsWith(u'+'))
        return std::nullopt;
    return number;
}

} // namespace

QString CommandName(std::uint8_t command) {
    switch (command) {
    case CMD_READ_NODE:
        return u"node"_s;
    case CMD_READ_CONFIG:
        return u"read-config"_s;
    case CMD_WRITE_CONFIG:
        return u"write-config"_s;
    case CMD_READ_INFO:
        return u"info"_s;
    default:
        // Padded to two digits: code 7 becomes "0x07".
        return u"0x%1"_s.arg(command, 2, 16, QLatin1Char('0'));
    }
}

TFaultParseResult ParseFault(const QString &text) {
    const auto failure = [&](const QString &reason) {
        return TFaultParseResult{std::nullopt, u"fault \"%1\": %2"_s.arg(text, reason)};
    };
    // Splitting gives at least one part even for empty text, so front() is valid; empty text then
    // fails as an unknown fault.
    const QStringList parts = text.split(u',');
    const QString head = parts.front().trimmed();
    // The first equals sign ends the kind: "corrupt=1" has it at index 7, leaving "corrupt" and
    // the value "1".
    const qsizetype equals = head.indexOf(u'=');
    const QString kindName = equals < 0 ? head : head.left(equals);

    const TKindName *kind = nullptr;
    for (const TKindName &entry : KindNames()) {
        if (entry.Name == kindName)
            kind = &entry;
    }
    if (!kind) {
        QStringList known;
        for (const TKindName &entry : KindNames())
            known.append(entry.Name.toString());
        return failure(u"unknown fault \"%1\"; one of %2"_s.arg(kindName, known.join(u", "_s)));
    }

    TFault fault;
    fault.Kind = kind->Kind;
    if (kind->TakesValue) {
        const auto value =
            equals < 0 ? std::nullopt : WholeNumber(head.mid(equals + 1), kind->Lowest, kind->Highest);
        if (!value)
            return failure(u"%1 needs a whole number from %2 to %3, as in %1=%2"_s.arg(kindName)
                               .arg(kind->Lowest)
                               .arg(kind->Highest));
        fault.Value = *value;
    } else if (equals >= 0) {
        return failure(u"%1 takes no value"_s.arg(kindName));
    }

    // Settings may come in either order, and a repeated one replaces the earlier:
    // "every=2,every=3" leaves 3.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (part.startsWith(u"command="_s)) {
            fault.Command = CommandByName(part.mid(8));
            if (!fault.Command)
                return failure(u"unknown command \"%1\"; one of node, read-config, write-config, info"_s.arg(
                    part.mid(8)));
        } else if (part.startsWith(u"every="_s)) {
            const auto every = WholeNumber(part.mid(6), 1, 1000000);
            if (!every)
                return failure(u"every needs a whole number from 1 to 1000000"_s);
            fault.Every = *every;
        } else {
            return failure(u"unknown setting \"%1\"; use command=NAME or every=N"_s.arg(part));
        }
    }

    // Checked after the loop, when the command is known wherever it stood in the text.
    if (fault.Kind == TFaultKind::Refuse && fault.Command)
        return failure(u"refuse acts on connections, before any command is known"_s);
    if (fault.Kind == TFaultKind::Nak) {
        if (fault.Command && *fault.Command != CMD_WRITE_CONFIG)
            return failure(u"nak applies to write-config only"_s);
        // Filling in the command keeps other requests from counting as matches, so "nak,every=2"
        // refuses every second write, not every second request.
        fault.Command = CMD_WRITE_CONFIG;
    }
    return {fault, {}};
}

// Leaves out what ParseFault fills in by itself: an "every" of 1 and the command of "nak".
QString FaultText(const TFault &fault) {
    const TKindName &kind = NameOf(fault.Kind);
    QString text = kind.Name.toString();
    if (kind.TakesValue)
        text += u'=' + QString::number(fault.Value);
    if (fault.Command && fault.Kind != TFaultKind::Nak)
        text += u",command="_s + CommandName(*fault.Command);
    if (fault.Every != 1)
        text += u",every="_s + QString::number(fault.Every);
    return text;
}

// FMatches[i] counts for FFaults[i], so both lists must keep the same length and order.
TFaultSchedule::TFaultSchedule(const QList<TFault> &faults) : FFaults(faults), FMatches(faults.size(), 0) {}

QList<TFault> TFaultSchedule::FiringForRequest(std::uint8_t command) {
    QList<TFault> firing;
    for (qsizetype i = 0; i < FFaults.size(); ++i) {
        const TFault &fault = FFaults[i];
        if (fault.Kind == TFaultKind::Refuse || (fault.Command && *fault.Command != command))
            continue;
        // Counts before testing: with Every at 3, matches 3, 6 and 9 fire. Every is the divisor
        // and must not be 0; ParseFault accepts only 1 and up.
        if (++FMatches[i] % fault.Every == 0)
            firing.append(fault);
    }
    return firing;
}

bool TFaultSchedule::RefusesConnection() {
    bool refuses = false;
    for (qsizetype i = 0; i < FFaults.size(); ++i) {
        // The kind is tested first so that only "refuse" faults are counted here. The loop does
        // not stop at the first hit, because the remaining ones must count this connection too.
        if (FFaults[i].Kind == TFaultKind::Refuse && ++FMatches[i] % FFaults[i].Every == 0)
            refuses = true;
    }
    return refuses;
}

TReplyPlan PlanReply(const QByteArray &request, TBeaconState &state, qint64 nowSecondsSinceEpoch,
                     TFaultSchedule &faults) {
    TReplyPlan plan;
    // A request too short to hold a command counts as command 0, which still matches faults that
    // name no command.
    const std::uint8_t command =
        request.size() > FrameCommandIndex ? static_cast<std::uint8_t>(request[FrameCommandIndex]) : 0;
    const QList<TFault> firing = faults.FiringForRequest(command);

    bool refused = false;
    for (const TFault &fault : firing) {
        // Only a write request of full length is refused this way. HandleRequest is then skipped,
        // which is what keeps the state unchanged.
        if (fault.Kind == TFaultKind::Nak && request.size() == WRITE_CONFIG_REQUEST_SIZE &&
            static_cast<std::uint8_t>(request[0]) == STX) {
            plan.Reply = WriteReply(NAK);
            plan.FaultsApplied.append(FaultText(fault));
            refused = true;
        }
    }
    // Runs before the other faults are looked at, so a write takes effect even when its reply is
    // then silenced, corrupted or cut short.
    if (!refused)
        plan.Reply = HandleRequest(request, state, nowSecondsSinceEpoch);
    if (plan.Reply.isEmpty()) {
        // Not a request the beacon knows: no answer, and the connection goes.
        plan.CloseAfterReply = true;
        return plan;
    }

    // Byte faults first, in a fixed order, so "corrupt" and "close-after" count the normal reply's bytes.
    for (const TFault &fault : firing) {
        // An index past the end of the reply changes nothing and is not reported as applied.
        // Inverting turns 0x02 into 0xFD.
        if (fault.Kind == TFaultKind::Corrupt && fault.Value < plan.Reply.size()) {
            plan.Reply[fault.Value] = char(~static_cast<std::uint8_t>(plan.Reply[fault.Value]));
            plan.FaultsApplied.append(FaultText(fault));
        }
    }
    // Several delays add up, while of several drips the longest counts: 100 and 200 give a delay
    // of 300 but a drip of 200. The default case continues the loop, so kinds handled elsewhere
    // are not reported here.
    for (const TFault &fault : firing) {
        switch (fault.Kind) {
        case TFaultKind::Extra:
            plan.Reply.append(QByteArray(fault.Value, ExtraByte));
            break;
        case TFaultKind::Delay:
            plan.DelayMs += fault.Value;
            break;
        case TFaultKind::Drip:
            plan.DripMs = std::max(plan.DripMs, fault.Value);
            break;
        case TFaultKind::Silent:
            plan.Silent = true;
            break;
        default:
            continue;
        }
        plan.FaultsApplied.append(FaultText(fault));
    }
    // Cutting comes last so that it also limits appended bytes: a 10-byte reply with "extra=5" and
    // "close-after=12" sends 12 bytes. A reply no longer than Value goes out whole, and the
    // connection still closes.
    for (const TFault &fault : firing) {
        if (fault.Kind == TFaultKind::CloseAfter) {
            if (plan.Reply.size() > fault.Value)
                plan.Reply.truncate(fault.Value);
            plan.CloseAfterReply = true;
            plan.FaultsApplied.append(FaultText(fault));
        }
    }
    return plan;
}
