// The simulated beacon's request handling: up to three faults given as command-line texts, then the
// bytes of one connection, split into requests the way its server splits them, each answered with
// PlanReply; and the whole byte stream handed to HandleRequest as one request.
//
// Input: byte 0 is the number of fault texts (0 to 3), each given as a length byte and its UTF-8 text;
// then 4 bytes of the computer's clock (seconds, little-endian, doubled so times past 2038 occur); the
// rest is what the peer sends.
//
// Checked: a fault text that is accepted reads back from its own text as the same fault, within its
// kind's range; each reply plan, the beacon's state after it, and the connection's fate (refused,
// silent, closed) agree with a model of the beacon written here from its documented behaviour: replies
// from the state, the 32-bit clock, writes only when framed, faults counted per matching request and
// applied corrupt first, then extra, then close-after, delays added up.

#include "fuzz/support/FuzzCheck.h"
#include "link/BeaconFrame.h"
#include "sim/BeaconRequests.h"
#include "sim/BeaconState.h"
#include "sim/SimulatorFaults.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// The model keeps its own copies of the protocol bytes, so a changed constant in the code under
// test shows up as a difference.
constexpr std::uint8_t Stx = 0x02, Etx = 0x03, Ack = 0x06, Nak = 0x15;
constexpr std::uint8_t NodeCommand = 0x14, ReadConfigCommand = 0x28, WriteConfigCommand = 0x29,
                       InfoCommand = 0x32;

// Hands out the fuzzer's bytes from front to back. Once they run out, Byte gives 0 and Bytes gives
// what is left, so every input, even an empty one, can be played through. FOffset never passes
// FSize, which keeps the subtraction in Bytes from wrapping.
class TInput {
public:
    TInput(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}
    std::uint8_t Byte() { return FOffset < FSize ? FData[FOffset++] : 0; }
    QByteArray Bytes(std::size_t count) {
        // A length byte may promise more than there is: 200 asked with 5 left gives those 5.
        count = std::min(count, FSize - FOffset);
        QByteArray bytes(reinterpret_cast<const char *>(FData + FOffset), qsizetype(count));
        FOffset += count;
        return bytes;
    }
    QByteArray Rest() { return Bytes(FSize - FOffset); }

private:
    // Borrowed from the caller, so the data must outlive this object.
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FOffset = 0;
};

// Whole request lengths, counting the start byte, the command and the end byte. The 89 of a write
// therefore leave 86 bytes for the configuration. 0 means the command is unknown.
int ModelRequestLength(std::uint8_t command) {
    switch (command) {
    case NodeCommand:
    case ReadConfigCommand:
    case InfoCommand:
        return 4;
    case WriteConfigCommand:
        return 89;
    default:
        return 0;
    }
}

bool SameFault(const TFault &left, const TFault &right) {
    return left.Kind == right.Kind && left.Value == right.Value && left.Command == right.Command &&
           left.Every == right.Every;
}

// A fault must repeat at least every request (Every 1), which also keeps the modulo in
// TModelBeacon from dividing by zero. A command, if given, must be one with a known length.
bool InRange(const TFault &fault) {
    const auto within = [&fault](int lowest, int highest) {
        return fault.Value >= lowest && fault.Value <= highest;
    };
    if (fault.Every < 1 || fault.Every > 1000000)
        return false;
    if (fault.Command && ModelRequestLength(*fault.Command) == 0)
        return false;
    switch (fault.Kind) {
    case TFaultKind::Silent:
        return fault.Value == 0;
    case TFaultKind::CloseAfter:
        return within(0, 128);
    case TFaultKind::Corrupt:
        // The value is a byte index, so 88 is the last byte of an 89-byte frame.
        return within(0, 88);
    case TFaultKind::Nak:
        // Comparing an empty optional with a value gives false, so this fault has to name the
        // write command explicitly.
        return fault.Value == 0 && fault.Command == WriteConfigCommand;
    case TFaultKind::Extra:
        return within(1, 4096);
    case TFaultKind::Delay:
        return within(0, 600000);
    case TFaultKind::Drip:
        return within(1, 60000);
    case TFaultKind::Refuse:
        // Refusal happens before any request is read, so there is no command it could be tied to.
        return fault.Value == 0 && !fault.Command;
    }
    return false;
}

QByteArray Acknowledgement(std::uint8_t value) {
    return BeaconFrame(WriteConfigCommand, QByteArray(1, char(value)));
}

// The beacon without faults.
QByteArray ModelAnswer(const QByteArray &request, TBeaconState &state, qint64 now) {
    // An empty answer stands for no reply at all. Two bytes are needed before the command can be
    // read.
    if (request.size() < 2 || std::uint8_t(request[0]) != Stx)
        return {};
    const std::uint8_t command = std::uint8_t(request[1]);
    const int length = ModelRequestLength(command);
    // The length must match exactly: a valid request followed by further bytes gets no answer when
    // it is handed over as one piece.
    if (length == 0 || request.size() != length)
        return {};
    const bool framed = std::uint8_t(request[length - 1]) == Etx;
    if (command == WriteConfigCommand) {
        // A write with a wrong end byte is answered with Nak and leaves the configuration as it
        // was; a read with one gets no answer.
        if (!framed)
            return Acknowledgement(Nak);
        std::memcpy(&state.Config, request.constData() + 2, sizeof state.Config);
        return Acknowledgement(Ack);
    }
    if (!framed)
        return {};
    if (command == NodeCommand)
        return RecordFrame(command, state.Node);
    if (command == ReadConfigCommand)
        return RecordFrame(command, state.Config);
    // The clock is set in a copy, so answering does not change the stored state.
    TBeaconInfo info = state.Info;
    // Keeps the low 32 bits and reads them as signed: with no offset, a time of 2147483648 comes
    // out as -2147483648. The wrap is done on unsigned values, so no signed arithmetic overflows
    // in 32 bits.
    info.Clock = std::int32_t(std::uint32_t(std::uint64_t(now + state.ClockOffsetSeconds) & 0xFFFFFFFFu));
    return RecordFrame(command, info);
}

// Follows one connection: Refuses is called once at its start, then Plan once for each request in
// the order received. Both advance the fault counters and Plan may change State, so an extra or
// skipped call would put the model out of step with the beacon.
class TModelBeacon {
public:
    TModelBeacon(const QList<TFault> &faults, const TBeaconState &state)
        : State(state), FFaults(faults), FCounts(faults.size(), 0) {}

    TBeaconState State;

    bool Refuses() {
        bool refuses = false;
        for (qsizetype i = 0; i < FFaults.size(); ++i) {
            // The kind is tested first, so only refuse faults are counted here. The loop does not
            // stop at the first that fires, since the others must still count this connection.
            if (FFaults[i].Kind == TFaultKind::Refuse && ++FCounts[i] % FFaults[i].Every == 0)
                refuses = true;
        }
        return refuses;
    }

    // Works in fixed passes over the firing faults: nak, corrupt, the independent effects, then
    // close-after. Within a pass the faults keep their given order, and FaultsApplied records
    // their texts in the order applied.
    TReplyPlan Plan(const QByteArray &request, qint64 now) {
        const std::uint8_t command = request.size() >= 2 ? std::uint8_t(request[1]) : 0;
        QList<TFault> firing;
        for (qsizetype i = 0; i < FFaults.size(); ++i) {
            const TFault &fault = FFaults[i];
            // A fault tied to another command is skipped before its counter moves, so it counts
            // only its own requests. One without a command counts them all.
            if (fault.Kind == TFaultKind::Refuse || (fault.Command && *fault.Command != command))
                continue;
            // With Every 3 a fault fires on its third, sixth and ninth matching request.
            if (++FCounts[i] % fault.Every == 0)
                firing.append(fault);
        }

        TReplyPlan plan;
        bool refused = false;
        for (const TFault &fault : firing) {
            // The end byte is not looked at, so even a badly framed write is refused this way.
            // ModelAnswer is then skipped, and the configuration stays as it was.
            if (fault.Kind == TFaultKind::Nak && request.size() == 89 && std::uint8_t(request[0]) == Stx) {
                plan.Reply = Acknowledgement(Nak);
                plan.FaultsApplied.append(FaultText(fault));
                refused = true;
            }
        }
        if (!refused)
            plan.Reply = ModelAnswer(request, State, now);
        // Without a reply there is nothing to alter, so the remaining faults are neither applied
        // nor listed, though they have already been counted above.
        if (plan.Reply.isEmpty()) {
            plan.CloseAfterReply = true;
            return plan;
        }
        for (const TFault &fault : firing) {
            // An index past the end of the reply leaves the fault unapplied and unlisted.
            // Otherwise all bits of the byte flip, 0x06 becoming 0xF9, so two such faults on one
            // byte cancel out.
            if (fault.Kind == TFaultKind::Corrupt && fault.Value < plan.Reply.size()) {
                plan.Reply[fault.Value] = char(~std::uint8_t(plan.Reply[fault.Value]));
                plan.FaultsApplied.append(FaultText(fault));
            }
        }
        // Delays of 100 and 250 add up to 350, while of two drips of 100 and 250 the larger, 250,
        // is used.
        for (const TFault &fault : firing) {
            if (fault.Kind == TFaultKind::Extra)
                plan.Reply.append(QByteArray(fault.Value, char(0x55)));
            else if (fault.Kind == TFaultKind::Delay)
                plan.DelayMs += fault.Value;
            else if (fault.Kind == TFaultKind::Drip)
                plan.DripMs = std::max(plan.DripMs, fault.Value);
            else if (fault.Kind == TFaultKind::Silent)
                plan.Silent = true;
            else
                continue;
            // Reached only by the four kinds handled in this pass; the continue above keeps the
            // others from being listed twice.
            plan.FaultsApplied.append(FaultText(fault));
        }
        for (const TFault &fault : firing) {
            if (fault.Kind == TFaultKind::CloseAfter) {
                // Cutting comes last, so it can remove bytes an extra fault added. A value beyond
                // the reply's length cuts nothing but still closes the connection, and 0 leaves no
                // bytes to send.
                plan.Reply.truncate(std::min<qsizetype>(plan.Reply.size(), fault.Value));
                plan.CloseAfterReply = true;
                plan.FaultsApplied.append(FaultText(fault));
            }
        }
        return plan;
    }

private:
    QList<TFault> FFaults;
    // One counter per fault, at the same index as in FFaults.
    QList<int> FCounts;
};

bool SameState(const TBeaconState &left, const TBeaconState &right) {
    return std::memcmp(&left.Node, &right.Node, sizeof left.Node) == 0 &&
           std::memcmp(&left.Config, &right.Config, sizeof left.Config) == 0 &&
           std::memcmp(&left.Info, &right.Info, sizeof left.Info) == 0 &&
           left.ClockOffsetSeconds == right.ClockOffsetSeconds;
}

// The applied faults are compared as a list, so their order has to agree as well.
bool SamePlan(const TReplyPlan &left, const TReplyPlan &right) {
    return left.Reply == right.Reply && left.Silent == right.Silent &&
           left.CloseAfterReply == right.CloseAfterReply && left.DelayMs == right.DelayMs &&
           left.DripMs == right.DripMs && left.FaultsApplied == right.FaultsApplied;
}

// Gives the fault a text describes, or nothing if it is rejected. An accepted fault is written
// out, read again and written once more: both faults and both texts must agree.
std::optional<TFault> ReadFault(const QString &text) {
    const TFaultParseResult parsed = ParseFault(text);
    // Exactly one of the two is given: a fault or an error.
    FUZZ_REQUIRE(parsed.Fault.has_value() == parsed.Error.isEmpty());
    if (!parsed.Fault)
        return std::nullopt;
    const TFault &fault = *parsed.Fault;
    FUZZ_REQUIRE(InRange(fault));
    const QString canonical = FaultText(fault);
    const TFaultParseResult again = ParseFault(canonical);
    FUZZ_REQUIRE(again.Fault && SameFault(*again.Fault, fault) && FaultText(*again.Fault) == canonical);
    return fault;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    TInput input(data, size);
    const int faultCount = input.Byte() % 4;
    QList<TFault> faults;
    for (int i = 0; i < faultCount; ++i) {
        // A rejected text is left out of the list, but its bytes are consumed, so the fields after
        // it stay in place.
        const QByteArray text = input.Bytes(input.Byte());
        if (const auto fault = ReadFault(QString::fromUtf8(text)))
            faults.append(*fault);
    }
    std::uint32_t clock = 0;
    const QByteArray clockBytes = input.Bytes(4);
    // If fewer than four bytes are left, the rest of clock stays 0.
    std::memcpy(&clock, clockBytes.constData(), std::size_t(clockBytes.size()));
    // Widened before doubling, so the largest clock, 4294967295, gives 8589934590 without
    // wrapping.
    const qint64 now = qint64(clock) * 2;
    QByteArray stream = input.Rest();

    // The whole stream as one request.
    {
        // The beacon and the model each get their own state, so a write applied by one cannot hide
        // that the other missed it.
        TBeaconState state = DefaultBeaconState();
        TBeaconState modelState = state;
        FUZZ_REQUIRE(HandleRequest(stream, state, now) == ModelAnswer(stream, modelState, now));
        FUZZ_REQUIRE(SameState(state, modelState));
    }

    // One connection, as the server reads it.
    TBeaconState state = DefaultBeaconState();
    TFaultSchedule schedule(faults);
    TModelBeacon model(faults, state);
    // Asked once on each side, because the question itself counts a connection.
    const bool refused = schedule.RefusesConnection();
    FUZZ_REQUIRE(refused == model.Refuses());
    if (refused)
        return 0;
    while (stream.size() >= 2) {
        const std::uint8_t command = std::uint8_t(stream[1]);
        const int length = RequestLength(command);
        FUZZ_REQUIRE(length == ModelRequestLength(command));
        // A wrong start byte, an unknown command or an incomplete request ends the connection, and
        // the bytes left are not examined further.
        if (std::uint8_t(stream[0]) != Stx || length == 0 || stream.size() < length)
            break;
        const QByteArray request = stream.left(length);
        stream.remove(0, length);
        const TReplyPlan plan = PlanReply(request, state, now, schedule);
        const TReplyPlan expected = model.Plan(request, now);
        FUZZ_REQUIRE(SamePlan(plan, expected));
        // Compared after every request, so a wrong write is caught at the request that made it.
        FUZZ_REQUIRE(SameState(state, model.State));
        // Requests still waiting in the stream after a silent or closing reply are not answered.
        if (plan.Silent || plan.CloseAfterReply)
            break;
    }
    return 0;
}
