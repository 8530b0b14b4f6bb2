#include "Passphrase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A passphrase of WPA2 is at most 63 characters; a file much longer is not a passphrase file.
constexpr qint64 LongestPassphraseFile = 4096;

} // namespace

TPassphraseFile ReadPassphraseFile(const QString &path) {
    TPassphraseFile result;
    const QString name = QDir::toNativeSeparators(path);
    QFile file(path);
#ifndef _WIN32
    // Like ssh with its keys: a secret others can read is no longer only ours, so it is refused.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (QFileInfo::exists(path) && (file.permissions() & others)) {
        result.Error = u"%1 may be read by others; make it readable by you only (chmod 600 %1)"_s.arg(name);
        return result;
    }
#endif
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = u"cannot read %1: %2"_s.arg(name, file.errorString());
        return result;
    }
    QByteArray line = file.read(LongestPassphraseFile);
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    result.Passphrase = QString::fromUtf8(line);
    line.fill('\0');
    if (result.Passphrase.isEmpty())
        result.Error = u"%1: the first line is empty; it should hold the passphrase"_s.arg(name);
    return result;
}

std::optional<QString> AskPassphraseOnTerminal(const QString &prompt) {
#ifdef _WIN32
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode))
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    std::string line;
    std::getline(std::cin, line);
    SetConsoleMode(input, mode);
#else
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    termios before{};
    if (tcgetattr(STDIN_FILENO, &before) != 0)
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios silent = before;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
#endif
    std::fputs("\n", stderr);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString passphrase = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    return passphrase;
}
