#include "BeaconFrame.h"

QByteArray BeaconFrame(std::uint8_t command, const QByteArray &data) {
    QByteArray frame;
    frame.reserve(2 + data.size() + 1);
    frame.append(char(STX));
    frame.append(char(command));
    frame.append(data);
    frame.append(char(ETX));
    return frame;
}
