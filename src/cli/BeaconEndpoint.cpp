/*
 * Turns "HOST[:PORT]" into an endpoint and back into text, filling in the standard port when none
 * is given.
 */
#include "BeaconEndpoint.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 BeaconPort = 40020;

bool IsHostCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'-' || c == u'_';
}

} // namespace

TServerInfo DefaultBeaconEndpoint() {
    return {u"192.168.12.1"_s, BeaconPort};
}

std::optional<TServerInfo> ParseBeaconEndpoint(const QString &text) {
    // The first colon splits the text, so "::1" has an empty host and is refused.
    const qsizetype colon = text.indexOf(u':');
    const QString host = colon < 0 ? text : text.left(colon);
    if (host.isEmpty() || !std::all_of(host.begin(), host.end(), IsHostCharacter))
        return std::nullopt;
    TServerInfo endpoint{host, BeaconPort};
    if (colon >= 0) {
        const QString port = text.mid(colon + 1);
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // An empty port fails the conversion first, so front() is not reached on empty text. The
        // digit test refuses "+80", which toUInt accepts.
        if (!ok || number == 0 || number > 65535 || !port.front().isDigit())
            return std::nullopt;
        endpoint.Port = static_cast<quint16>(number);
    }
    return endpoint;
}

QString EndpointText(const TServerInfo &endpoint) {
    return endpoint.Host + u':' + QString::number(endpoint.Port);
}
