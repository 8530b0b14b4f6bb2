/*
 * Reads a host with an optional port into a TServerInfo and writes one back as text.
 * ParseBeaconEndpoint cuts the text at the first colon, settles the host, then the port, and
 * returns at the first refusal. The port starts at its default and is replaced just when a colon
 * is there.
 */
#include "link/BeaconEndpoint.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Compares with 0 to 9 directly because QChar::isDigit() also accepts the digits of other scripts.
// An empty text is refused here, since all_of is true for an empty range.
bool AllDigits(const QString &text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Four decimal numbers 0 to 255, written back without leading zeros. Short forms ("127.1"), hex and
// octal parts are refused: here they are far more likely typing slips than meant.
std::optional<QString> DottedIPv4(const QString &host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    QStringList numbers;
    for (const QString &part : parts) {
        // The length is tested before the conversion, so toInt() cannot overflow: 012 becomes 12,
        // while 0012 and 256 are refused.
        if (!AllDigits(part) || part.size() > 3 || part.toInt() > 255)
            return std::nullopt;
        numbers.append(QString::number(part.toInt()));
    }
    return numbers.join(u'.');
}

} // namespace

TServerInfo DefaultBeaconEndpoint() {
    return {u"192.168.12.1"_s, DefaultBeaconPort};
}

std::optional<TServerInfo> ParseBeaconEndpoint(const QString &text, QString *why) {
    const auto refuse = [why](const QString &reason) -> std::optional<TServerInfo> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const qsizetype colon = text.indexOf(u':');
    const QString host = colon < 0 ? text : text.left(colon);
    TServerInfo endpoint{{}, DefaultBeaconPort};
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) {
        endpoint.Host = u"127.0.0.1"_s;
    } else if (const std::optional<QString> address = DottedIPv4(host)) {
        endpoint.Host = *address;
    } else {
        return refuse(u"the host must be an IPv4 address such as 127.0.0.1, or localhost"_s);
    }
    if (colon >= 0) {
        const QString port = text.mid(colon + 1);
        // An empty port after the colon fails AllDigits, and so does a second colon, as in 80:1.
        // Five digits, at most 99999, fit toUInt(), so the range test sees the true value.
        if (!AllDigits(port) || port.size() > 5 || port.toUInt() == 0 || port.toUInt() > 65535)
            return refuse(u"the port must be a number from 1 to 65535"_s);
        endpoint.Port = static_cast<quint16>(port.toUInt());
    }
    return endpoint;
}

QString EndpointText(const TServerInfo &endpoint) {
    return endpoint.Host + u':' + QString::number(endpoint.Port);
}
