#pragma once

// The two errors of the beacon link's TCP client. Plain C++, so the socket core below the client can
// raise them itself.

#include <stdexcept>

// A connect that failed. It is deliberately not caught by the exchanges or the runner: it ends the
// operation and its message reaches the operator.
class TConnectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A send or read that failed on an open connection; the exchange catches it and reports False.
class TTransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
