// The provisioning log's reader, as --resume takes a log back, on arbitrary bytes: a log of any layout the
// program wrote, cut short, edited by hand, or no log at all.
//
// Checked: the CSV rows survive being written again field by field (CsvField) and read back; a visit is
// read for every row after the header that reaches the outcome column; every access point or name counted
// as done has a visit of its own that says configured or already configured; and a log the writer makes
// from the visits read, in the newest layout, reads back as the same visits.

#include "fuzz/support/FuzzCheck.h"
#include "profile/CsvField.h"
#include "round/ProvisionLog.h"

#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    // Every row written again and read back is the same row (a lone empty field is an empty line: no row).
    const QList<QStringList> rows = CsvRows(text);
    for (const QStringList &row : rows) {
        if (row == QStringList{QString()})
            continue;
        const QList<QStringList> again = CsvRows(QString::fromUtf8(CsvLine(row)));
        FUZZ_REQUIRE(again.size() == 1 && again.front() == row);
    }

    const TProvisionLogContents contents = ReadProvisionLog(bytes);
    if (!contents.Error.isEmpty()) {
        FUZZ_REQUIRE(contents.Visits.isEmpty());
        return 0;
    }
    if (rows.isEmpty()) {
        FUZZ_REQUIRE(contents.Visits.isEmpty() && contents.HasNetworkColumn);
        return 0;
    }
    const qsizetype outcome = rows.front().indexOf(u"outcome"_s);
    qsizetype reaching = 0;
    for (qsizetype index = 1; index < rows.size(); ++index)
        reaching += rows[index].size() > outcome ? 1 : 0;
    FUZZ_REQUIRE(contents.Visits.size() == reaching);

    const QString hash = contents.Visits.isEmpty() ? QString() : contents.Visits.back().ProfileHash;
    const TDoneAccessPoints done = DoneAccessPoints(contents, hash);
    for (const QString &name : done.Names) {
        bool found = false;
        for (const TLoggedVisit &visit : contents.Visits)
            found = found || (visit.Network == name && visit.Bssid.isEmpty() && visit.Configured());
        FUZZ_REQUIRE(found);
    }
    for (const QString &key : done.AccessPoints) {
        bool found = false;
        for (const TLoggedVisit &visit : contents.Visits)
            found = found || (AccessPointKey(visit.Network, visit.Bssid) == key && visit.Configured());
        FUZZ_REQUIRE(found);
    }

    // The visits read, written in the newest layout's columns, read back the same.
    QByteArray rewritten = ProvisionLogHeader();
    for (const TLoggedVisit &visit : contents.Visits)
        rewritten +=
            CsvLine({{}, {}, {}, {}, visit.Outcome, {}, visit.Network, visit.Bssid, {}, visit.ProfileHash});
    const TProvisionLogContents reread = ReadProvisionLog(rewritten);
    FUZZ_REQUIRE(reread.Error.isEmpty() && reread.Visits.size() == contents.Visits.size());
    for (qsizetype index = 0; index < reread.Visits.size(); ++index) {
        const TLoggedVisit &a = reread.Visits[index];
        const TLoggedVisit &b = contents.Visits[index];
        FUZZ_REQUIRE(a.Outcome == b.Outcome && a.Network == b.Network && a.Bssid == b.Bssid &&
                     a.ProfileHash == b.ProfileHash);
    }
    return 0;
}
