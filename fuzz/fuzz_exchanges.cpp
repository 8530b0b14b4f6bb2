// The four exchanges against a peer that sends arbitrary bytes, and against failures at the connect,
// the send and the read.
//
// Input: byte 0 chooses the exchange (bits 0-1: node, read configuration, write configuration, info),
// the failure (bits 2-3: none, connect, send, read) and whether the client is already connected
// (bit 4). The next bytes are the record as it stands before the call (for a write: the configuration
// sent), padded with zeros; everything after it is what the peer sends.
//
// Checked: the request bytes; a reply is accepted exactly when it is complete and its checked bytes
// match; an accepted reply's data bytes land in the record; a rejected reply or a failed transfer leaves
// the node and configuration records untouched and the info record zeroed; the call order (connect only
// when not connected, disconnect on every exit after the connect, none after a failed connect); the
// 128-byte transfer buffer; a failed connect leaves as TConnectError and nothing else leaves at all.

#include "fuzz/support/FuzzCheck.h"
#include "link/ZyCommUnit.h"
#include "tests/support/ScriptedClient.h"

#include <QList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using TFailure = TScriptedClient::TFailure;

enum class TExchange { Node, ReadConfig, WriteConfig, Info };

struct TExchangeShape {
    std::uint8_t Command;
    int RecordSize;
    int ReplySize;
    std::vector<int> CheckedBytes; // index of each reply byte that is checked
    std::vector<std::uint8_t> CheckedValues;
};

TExchangeShape ShapeOf(TExchange exchange) {
    switch (exchange) {
    case TExchange::Node:
        return {0x14, 5, 8, {0, 1, 7}, {0x02, 0x14, 0x03}};
    case TExchange::ReadConfig:
        return {0x28, 86, 89, {0, 1, 88}, {0x02, 0x28, 0x03}};
    case TExchange::WriteConfig:
        return {0x29, 86, 4, {0, 1, 2, 3}, {0x02, 0x29, 0x06, 0x03}};
    case TExchange::Info:
        return {0x32, 33, 36, {}, {}};
    }
    return {};
}

QByteArray ExpectedRequest(TExchange exchange, const TExchangeShape &shape, const QByteArray &record) {
    QByteArray request;
    request.append(char(0x02));
    request.append(char(shape.Command));
    if (exchange == TExchange::WriteConfig)
        request.append(record);
    else
        request.append(char(0x00));
    request.append(char(0x03));
    return request;
}

bool ReplyPasses(const TExchangeShape &shape, const QByteArray &reply) {
    if (reply.size() < shape.ReplySize)
        return false;
    for (std::size_t i = 0; i < shape.CheckedBytes.size(); ++i) {
        if (std::uint8_t(reply[shape.CheckedBytes[i]]) != shape.CheckedValues[i])
            return false;
    }
    return true;
}

// Runs the exchange on the record's bytes; true when it returned True, and whether TConnectError left.
struct TOutcome {
    bool Result = false;
    bool ConnectError = false;
};

TOutcome Run(TExchange exchange, TScriptedClient &client, QByteArray &record) {
    TOutcome outcome;
    try {
        switch (exchange) {
        case TExchange::Node: {
            TNodeIdent node;
            std::memcpy(&node, record.constData(), sizeof node);
            outcome.Result = TryReadNode(client, node);
            std::memcpy(record.data(), &node, sizeof node);
            break;
        }
        case TExchange::ReadConfig: {
            TBeaconConfig config;
            std::memcpy(&config, record.constData(), sizeof config);
            outcome.Result = TryReadConfig(client, config);
            std::memcpy(record.data(), &config, sizeof config);
            break;
        }
        case TExchange::WriteConfig: {
            TBeaconConfig config;
            std::memcpy(&config, record.constData(), sizeof config);
            outcome.Result = TryWriteConfig(client, config);
            break;
        }
        case TExchange::Info: {
            TBeaconInfo info;
            std::memcpy(&info, record.constData(), sizeof info);
            try {
                outcome.Result = TryReadInfo(client, info);
            } catch (const TConnectError &) {
                // The info record is cleared before the connect, so it must be zero here too.
                std::memcpy(record.data(), &info, sizeof info);
                throw;
            }
            std::memcpy(record.data(), &info, sizeof info);
            break;
        }
        }
    } catch (const TConnectError &) {
        outcome.ConnectError = true;
    }
    // Any other exception leaving an exchange escapes from here and ends the run as a crash.
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto exchange = static_cast<TExchange>(data[0] & 0x03);
    const auto failure = static_cast<TFailure>((data[0] >> 2) & 0x03);
    const bool startConnected = (data[0] & 0x10) != 0;
    const TExchangeShape shape = ShapeOf(exchange);

    const std::size_t recordBytes = std::min<std::size_t>(size - 1, std::size_t(shape.RecordSize));
    QByteArray before(shape.RecordSize, '\0');
    std::memcpy(before.data(), data + 1, recordBytes);
    const QByteArray reply(reinterpret_cast<const char *>(data + 1 + recordBytes),
                           qsizetype(size - 1 - recordBytes));

    TScriptedClient client;
    client.Reply = reply;
    client.Failure = failure;
    client.StartConnected = startConnected;
    QByteArray record = before;
    const TOutcome outcome = Run(exchange, client, record);

    const bool connects = !startConnected;
    const bool connectFails = connects && failure == TFailure::Connect;
    const bool writeFails = failure == TFailure::Write;
    const bool readFails = failure == TFailure::Read;

    // The calls, in order.
    QStringList calls{QStringLiteral("Connected")};
    if (connects)
        calls.append(QStringLiteral("Connect"));
    if (!connectFails) {
        calls.append(QStringLiteral("Write"));
        if (!writeFails)
            calls.append(QStringLiteral("ReadBytes"));
        calls.append(QStringLiteral("Disconnect"));
    }
    FUZZ_REQUIRE(client.Calls == calls);
    FUZZ_REQUIRE(outcome.ConnectError == connectFails);

    const bool transferred = !connectFails && !writeFails && !readFails && reply.size() >= shape.ReplySize;
    const bool accepted = transferred && ReplyPasses(shape, reply);
    FUZZ_REQUIRE(outcome.Result == accepted);

    if (!connectFails) {
        FUZZ_REQUIRE(client.BufferSizeSeen == FRAME_BUFFER_SIZE);
        if (!writeFails) {
            FUZZ_REQUIRE(client.Written == ExpectedRequest(exchange, shape, before));
            FUZZ_REQUIRE(client.ReadBufferSizeSeen == FRAME_BUFFER_SIZE);
            FUZZ_REQUIRE(client.LastReadCount == shape.ReplySize);
        }
    }

    switch (exchange) {
    case TExchange::Node:
    case TExchange::ReadConfig:
        FUZZ_REQUIRE(record == (accepted ? reply.mid(2, shape.RecordSize) : before));
        break;
    case TExchange::WriteConfig:
        FUZZ_REQUIRE(record == before);
        break;
    case TExchange::Info:
        FUZZ_REQUIRE(record ==
                     (accepted ? reply.mid(2, shape.RecordSize) : QByteArray(shape.RecordSize, '\0')));
        break;
    }
    return 0;
}
