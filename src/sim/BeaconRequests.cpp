/*
 * Plays the beacon's side of the exchange: request bytes go in, reply bytes come out, and an
 * accepted write changes the caller's state. HandleRequest checks the start byte, the command and
 * its exact length, then the framing, before it acts. An empty result means no reply.
 */
#include "sim/BeaconRequests.h"

#include "link/BeaconFrame.h"
#include "link/ZyCommUnit.h"

#include <cstring>

namespace {

// char may be signed; the cast makes a byte such as 0xFF compare as 255, not -1.
std::uint8_t ByteAt(const QByteArray &bytes, int index) {
    return static_cast<std::uint8_t>(bytes[index]);
}

} // namespace

QByteArray WriteReply(std::uint8_t acknowledgement) {
    return BeaconFrame(CMD_WRITE_CONFIG, QByteArray(1, char(acknowledgement)));
}

int RequestLength(std::uint8_t command) {
    switch (command) {
    case CMD_READ_NODE:
    case CMD_READ_CONFIG:
    case CMD_READ_INFO:
        return READ_REQUEST_SIZE;
    case CMD_WRITE_CONFIG:
        return WRITE_CONFIG_REQUEST_SIZE;
    default:
        return 0;
    }
}

QByteArray HandleRequest(const QByteArray &request, TBeaconState &state, qint64 nowSecondsSinceEpoch) {
    if (request.size() <= FrameCommandIndex || ByteAt(request, 0) != STX)
        return {};
    const std::uint8_t command = ByteAt(request, FrameCommandIndex);
    const int length = RequestLength(command);
    // An unknown command has length 0 and ends here, unanswered.
    if (length == 0 || request.size() != length)
        return {};
    const bool framed = IsWholeFrame(request, command, length);

    switch (command) {
    case CMD_READ_NODE:
        return framed ? RecordFrame(CMD_READ_NODE, state.Node) : QByteArray();
    case CMD_READ_CONFIG:
        return framed ? RecordFrame(CMD_READ_CONFIG, state.Config) : QByteArray();
    case CMD_READ_INFO: {
        if (!framed)
            return {};
        // Works on a copy, so the computed clock is not stored in the state.
        TBeaconInfo info = state.Info;
        info.Clock = BeaconClock(state, nowSecondsSinceEpoch);
        return RecordFrame(CMD_READ_INFO, info);
    }
    case CMD_WRITE_CONFIG:
        // A badly framed write is answered with NAK, while a badly framed read gets silence; the
        // configuration stays unchanged.
        if (!framed)
            return WriteReply(NAK);
        std::memcpy(&state.Config, request.constData() + FrameDataOffset, sizeof state.Config);
        return WriteReply(ACK);
    default:
        return {};
    }
}
