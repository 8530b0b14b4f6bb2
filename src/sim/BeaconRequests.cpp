#include "BeaconRequests.h"

#include "ZyCommUnit.h"

#include <cstring>

namespace {

template <class Record>
QByteArray Frame(std::uint8_t command, const Record &record) {
    QByteArray frame;
    frame.reserve(2 + int(sizeof(Record)) + 1);
    frame.append(char(STX));
    frame.append(char(command));
    frame.append(reinterpret_cast<const char *>(&record), sizeof(Record));
    frame.append(char(ETX));
    return frame;
}

std::uint8_t ByteAt(const QByteArray &bytes, int index) {
    return static_cast<std::uint8_t>(bytes[index]);
}

} // namespace

QByteArray WriteReply(std::uint8_t acknowledgement) {
    const char reply[] = {char(STX), char(CMD_WRITE_CONFIG), char(acknowledgement), char(ETX)};
    return QByteArray(reply, sizeof reply);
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
    if (request.size() < 2 || ByteAt(request, 0) != STX)
        return {};
    const std::uint8_t command = ByteAt(request, 1);
    const int length = RequestLength(command);
    if (length == 0 || request.size() != length)
        return {};
    const bool framed = ByteAt(request, length - 1) == ETX;

    switch (command) {
    case CMD_READ_NODE:
        return framed ? Frame(CMD_READ_NODE, state.Node) : QByteArray();
    case CMD_READ_CONFIG:
        return framed ? Frame(CMD_READ_CONFIG, state.Config) : QByteArray();
    case CMD_READ_INFO: {
        if (!framed)
            return {};
        TBeaconInfo info = state.Info;
        info.Clock = BeaconClock(state, nowSecondsSinceEpoch);
        return Frame(CMD_READ_INFO, info);
    }
    case CMD_WRITE_CONFIG:
        if (!framed)
            return WriteReply(NAK);
        std::memcpy(&state.Config, request.constData() + 2, sizeof state.Config);
        return WriteReply(ACK);
    default:
        return {};
    }
}
