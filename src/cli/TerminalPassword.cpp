#include "cli/TerminalPassword.h"

#include <cstdio>
#include <string>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

#if defined(Q_OS_WIN)

bool HasTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

std::optional<QString> AskPasswordOnTerminal(const QString &prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Fails when standard input is a pipe or a file, so a password is read only from a real
    // console.
    if (!GetConsoleMode(input, &mode))
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Only the echo bit is cleared; the console's line editing stays as it was, so Backspace still
    // works.
    SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    std::wstring line;
    wchar_t character = 0;
    DWORD read = 0;
    while (ReadConsoleW(input, &character, 1, &read, nullptr) && read == 1 && character != L'\r' &&
           character != L'\n')
        line.push_back(character);
    SetConsoleMode(input, mode);
    std::fputs("\n", stderr);
    return QString::fromStdWString(line);
}

#else

bool HasTerminal() {
    return isatty(fileno(stdin)) != 0;
}

std::optional<QString> AskPasswordOnTerminal(const QString &prompt) {
    // The terminal itself, so that a redirected standard input or output is never where the password goes.
    FILE *terminal = std::fopen("/dev/tty", "r+");
    if (!terminal)
        return std::nullopt;
    const int descriptor = fileno(terminal);
    termios saved{};
    if (tcgetattr(descriptor, &saved) != 0) {
        std::fclose(terminal);
        return std::nullopt;
    }
    std::fputs(prompt.toLocal8Bit().constData(), terminal);
    std::fflush(terminal);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= tcflag_t(ECHONL);
    tcsetattr(descriptor, TCSAFLUSH, &quiet);
    // Read byte by byte from the descriptor, never restarted after a signal: a Ctrl+C at the prompt, whose
    // handler only raises a flag, ends the question (no answer) instead of being held until Enter.
    std::string line;
    bool answered = false;
    for (;;) {
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, -1) < 0)
            break; // interrupted by a signal, or the terminal is gone
        char character = 0;
        const ssize_t got = read(descriptor, &character, 1);
        if (got == 0)
            answered = true; // the end of the input: what came before it
        if (got <= 0)
            break;
        if (character == '\n') {
            answered = true;
            break;
        }
        line.push_back(character);
    }
    if (!answered)
        std::fputs("\n", terminal); // what is said next starts on a line of its own
    tcsetattr(descriptor, TCSAFLUSH, &saved);
    std::fclose(terminal);
    const QString password = QString::fromLocal8Bit(line);
    // Nothing of it stays in this buffer.
    std::fill(line.begin(), line.end(), '\0');
    if (!answered)
        return std::nullopt;
    return password;
}

#endif
