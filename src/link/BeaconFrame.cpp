/*
 * Builds a frame around a command and its data, and checks received bytes for the same layout.
 */
#include "link/BeaconFrame.h"

QByteArray BeaconFrame(std::uint8_t command, const QByteArray &data) {
    QByteArray frame;
    frame.reserve(FrameDataOffset + data.size() + 1);
    frame.append(char(STX));
    frame.append(char(command));
    frame.append(data);
    frame.append(char(ETX));
    return frame;
}

bool IsWholeFrame(const QByteArray &bytes, std::uint8_t command, int size) {
    const auto byteAt = [&bytes](int index) { return static_cast<std::uint8_t>(bytes[index]); };
    // The sizes are tested first, so that byteAt stays inside the array. The smallest size
    // accepted is 3, a frame without data.
    return size > FrameDataOffset && bytes.size() >= size && byteAt(0) == STX &&
           byteAt(FrameCommandIndex) == command && byteAt(size - 1) == ETX;
}
