// A second program recording into the same history at the same time: history_writer FILE NODE COUNT
// records COUNT visits of NODE, one transaction each, and exits 0 when every one is in.

#include "history/HistoryStore.h"
#include "tests/history/HistoryTestVisits.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: history_writer FILE NODE COUNT\n", stderr);
        return 2;
    }
    const auto node = static_cast<quint16>(arguments[2].toUInt());
    const int count = arguments[3].toInt();
    THistoryStore store(arguments[1]);
    int failures = 0;
    for (int sequence = 0; sequence < count; ++sequence) {
        THistoryVisit visit = HistoryTestVisit(node, sequence, QDateTime::currentDateTimeUtc());
        if (!store.Record(visit)) {
            ++failures;
            std::fprintf(stderr, "visit %d: %s\n", sequence, qPrintable(store.ErrorText()));
        }
    }
    if (!store.NoticeText().isEmpty())
        std::fprintf(stdout, "notice: %s\n", qPrintable(store.NoticeText()));
    return failures == 0 ? 0 : 1;
}
