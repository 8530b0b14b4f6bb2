#pragma once

// What a test expects where the platform, not the program, decides: the system's own error texts, the
// path separators in what a program shows, and the line ends a program's text output gets; and whether
// the Windows program runs under wine, for what wine does not do as Windows does.

#include "link/NativeSocket.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#if defined(_WIN32)
#include <winsock2.h> // and windows.h, after it
#else
#include <cerrno>
#endif

// The system's text for a connection the peer refused, as the link reports it (Winsock's on Windows).
inline QString RefusedConnectionText() {
#if defined(_WIN32)
    return QString::fromStdString(SystemErrorText(WSAECONNREFUSED));
#else
    return QString::fromStdString(SystemErrorText(ECONNREFUSED));
#endif
}

// A path as the programs show it to the user: with the system's own separators.
inline QString ShownPath(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// A program's text output with Unix line ends: the C library on Windows writes "\r\n" for every "\n"
// of a text stream. Elsewhere the bytes are left as they are, so a stray "\r" still shows.
inline QByteArray WithUnixLineEnds(QByteArray text) {
#if defined(_WIN32)
    text.replace("\r\n", "\n");
#endif
    return text;
}

// True for a Windows program run by wine (whose ntdll names its version), false elsewhere.
inline bool UnderWine() {
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}
