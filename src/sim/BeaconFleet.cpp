/*
 * Builds a list of simulated beacons from JSON, checking the structure on the way. LoadFleet reads
 * the file and hands its bytes to FleetFromJson, which takes the fleet's own fields out of each
 * entry and leaves the rest to the state parser. The first problem ends the parse, and its text
 * gives the place, to which LoadFleet adds the path.
 */
#include "sim/BeaconFleet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 LargestFleetFile = 1 << 20;
constexpr qsizetype LargestFleet = 1000;

// The list is left empty, so beacons already parsed are dropped when a later one is wrong.
TFleetParseResult Failure(const QString &error) {
    return {{}, error};
}

} // namespace

TFleetParseResult FleetFromJson(const QByteArray &json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure(
            u"not valid JSON: %1 at offset %2"_s.arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return Failure(u"must be a JSON object with a list \"beacons\""_s);
    const QJsonObject top = document.object();
    // A misspelt top-level field is reported by name instead of being ignored.
    for (auto field = top.begin(); field != top.end(); ++field) {
        if (field.key() != u"beacons")
            return Failure(field.key() + u": unknown field"_s);
    }
    const QJsonValue list = top.value(u"beacons"_s);
    // Refusing an empty list here is what lets a result without an error promise at least one
    // beacon.
    if (!list.isArray() || list.toArray().isEmpty() || list.toArray().size() > LargestFleet)
        return Failure(u"beacons: must be a list of 1 to %1 beacons"_s.arg(LargestFleet));

    TFleetParseResult result;
    const QJsonArray beacons = list.toArray();
    for (qsizetype index = 0; index < beacons.size(); ++index) {
        // Counted from 0: a bad first fault in the second entry is reported as
        // beacons[1].faults[0].
        const QString where = u"beacons[%1]"_s.arg(index);
        if (!beacons[index].isObject())
            return Failure(where + u": must be an object with the fields of a state file"_s);
        QJsonObject entry = beacons[index].toObject();
        TFleetBeacon beacon;
        if (entry.contains(u"faults"_s)) {
            // take() also removes the field, so the state parser below never sees it; "network" is
            // handled the same way.
            const QJsonValue faults = entry.take(u"faults"_s);
            if (!faults.isArray())
                return Failure(where + u".faults: must be a list of faults such as \"nak\""_s);
            const QJsonArray texts = faults.toArray();
            for (qsizetype i = 0; i < texts.size(); ++i) {
                // A value that is not a string is parsed as empty text, but the isString() test
                // refuses it whatever the parser returned.
                const TFaultParseResult fault = ParseFault(texts[i].toString());
                if (!texts[i].isString() || !fault.Fault)
                    return Failure(u"%1.faults[%2]: %3"_s.arg(where).arg(i).arg(
                        texts[i].isString() ? fault.Error : u"must be a string such as \"nak\""_s));
                beacon.Faults.append(*fault.Fault);
            }
        }
        if (entry.contains(u"network"_s)) {
            const QJsonValue network = entry.take(u"network"_s);
            if (!network.isString() || network.toString().isEmpty())
                return Failure(where + u".network: must be the name of a Wi-Fi network"_s);
            beacon.Network = network.toString();
        }
        // The state parser takes JSON bytes, so what is left of the entry is turned back into
        // text.
        const TBeaconStateParseResult state = BeaconStateFromJson(QJsonDocument(entry).toJson());
        if (!state.State)
            return Failure(where + u'.' + state.Error);
        beacon.State = *state.State;
        result.Beacons.append(beacon);
    }
    return result;
}

TFleetParseResult LoadFleet(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    // Tested before readAll(), so that an oversized file is not loaded; exactly 1048576 bytes
    // still pass.
    if (file.size() > LargestFleetFile)
        return Failure(u"%1 is too large to be a fleet file"_s.arg(path));
    TFleetParseResult result = FleetFromJson(file.readAll());
    if (!result.Error.isEmpty())
        result.Error = path + u": "_s + result.Error;
    return result;
}
