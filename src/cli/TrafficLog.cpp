/*
 * Takes over Qt's message handler while a TTrafficLog lives and sends one category's messages to
 * its stream. A handler is a plain function, so its state is shared by the whole process: keep one
 * object at a time.
 */
#include "cli/TrafficLog.h"

#include "link/LinkLog.h"

#include <QLoggingCategory>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QTextStream *Target = nullptr;
QtMessageHandler Previous = nullptr;

void WriteTraffic(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (Target && context.category && std::strcmp(context.category, lcBeaconLink().categoryName()) == 0) {
        *Target << context.category << ": " << message << Qt::endl;
        return;
    }
    if (Previous)
        Previous(type, context, message);
}

} // namespace

TTrafficLog::TTrafficLog(QTextStream &errors) {
    Target = &errors;
    FPreviousHandler = qInstallMessageHandler(WriteTraffic);
    Previous = FPreviousHandler;
    QLoggingCategory::setFilterRules(u"zybeacon.link.debug=true"_s);
}

TTrafficLog::~TTrafficLog() {
    QLoggingCategory::setFilterRules({});
    // The handler goes back before Target is cleared, because the stream belongs to the caller.
    qInstallMessageHandler(FPreviousHandler);
    Target = nullptr;
    Previous = nullptr;
}
