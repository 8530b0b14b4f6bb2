#pragma once

// --verbose: while an object of this class lives, the beacon link's traffic log (each attempt, each
// frame in hex) is switched on and written to the given stream. The program keeps no log file.

#include <QTextStream>
#include <QtMessageHandler>

class TTrafficLog {
public:
    explicit TTrafficLog(QTextStream &errors);
    ~TTrafficLog();
    TTrafficLog(const TTrafficLog &) = delete;
    TTrafficLog &operator=(const TTrafficLog &) = delete;

private:
    QtMessageHandler FPreviousHandler = nullptr;
};
