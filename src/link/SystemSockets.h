#pragma once

// The system's socket headers and the few calls that differ between POSIX sockets and Winsock, for the
// socket core and for whatever else builds a loopback peer from raw sockets (the tests, the simulator's
// unreachable ports). Plain C++, no Qt.

#include "link/NativeSocket.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

// Winsock starts once, before the process's first socket, and stays up until the process ends. 0 when the
// sockets are ready (always on POSIX), the system's error number otherwise.
inline int StartSockets() {
#ifdef _WIN32
    static const int error = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return error;
#else
    return 0;
#endif
}

inline int PollOne(pollfd &watched, int timeoutMs) {
#ifdef _WIN32
    return WSAPoll(&watched, 1, timeoutMs);
#else
    return ::poll(&watched, 1, timeoutMs);
#endif
}

inline void CloseSocket(TSocketHandle handle) {
#ifdef _WIN32
    ::closesocket(handle);
#else
    ::close(handle);
#endif
}
