#include "FuzzClient.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstring>

bool TFuzzClient::Connected() const {
    const_cast<TFuzzClient *>(this)->Calls.append(TCall::Connected);
    return FOpen || StartConnected;
}

void TFuzzClient::Connect() {
    Calls.append(TCall::Connect);
    if (Failure == TFailure::Connect)
        throw TConnectError("Connection refused");
    FOpen = true;
}

void TFuzzClient::Write(const QByteArray &data, int count) {
    Calls.append(TCall::Write);
    // The exchange must never ask to send more than its buffer holds.
    FUZZ_REQUIRE(count >= 0 && count <= data.size());
    WriteBufferSize = data.size();
    if (Failure == TFailure::Write)
        throw TTransferError("Socket error");
    Written = data.left(count);
}

void TFuzzClient::ReadBytes(QByteArray &buffer, int count) {
    Calls.append(TCall::ReadBytes);
    // Reading past the end of the transfer buffer would be a write out of bounds in a real client.
    FUZZ_REQUIRE(count >= 0 && count <= buffer.size());
    ReadBufferSize = buffer.size();
    ReadCount = count;
    if (Failure == TFailure::Read)
        throw TTransferError("Read timed out.");
    const int available = std::min<int>(count, int(Reply.size()));
    std::memcpy(buffer.data(), Reply.constData(), std::size_t(available));
    if (available < count)
        throw TTransferError("Connection closed gracefully.");
}

void TFuzzClient::Disconnect() {
    Calls.append(TCall::Disconnect);
    FOpen = false;
}
