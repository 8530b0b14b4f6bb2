#pragma once

// Loopback ports on which a connect fails the two ways a beacon out of reach makes it fail: refused at
// once, or never answered until the client's connect time-out.

#include "link/NativeSocket.h"
#include "link/ZyCommUnit.h"

#include <memory>
#include <vector>

// A loopback listener whose accept queue is full, so that a further connect is never answered and runs
// into the client's connect time-out.
class TFullBacklogListener {
public:
    TFullBacklogListener();
    ~TFullBacklogListener();
    TFullBacklogListener(const TFullBacklogListener &) = delete;
    TFullBacklogListener &operator=(const TFullBacklogListener &) = delete;

    quint16 Port() const { return FPort; }
    TServerInfo Endpoint() const { return {QStringLiteral("127.0.0.1"), FPort}; }

private:
    TSocketHandle FListener = NO_SOCKET;
    std::vector<std::unique_ptr<TNativeSocket>> FFillers; // the connects that fill the queue
    quint16 FPort = 0;
};

// A loopback port on which nothing listens, so a connect is refused.
quint16 RefusingPort();
