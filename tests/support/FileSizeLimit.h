#pragma once

// A full disk without filling one: a limit on the size of every file this process writes, as a shell's
// ulimit -f sets it, with the signal that would end the process ignored, so that a write past the limit
// fails with EFBIG as one on a full disk fails with ENOSPC. No privileges needed. POSIX only.

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FBefore);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FBefore;
        limit.rlim_cur = bytes;
        FApplied = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    bool Applied() const { return FApplied; }

private:
    rlimit FBefore{};
    void (*FSignal)(int) = SIG_DFL;
    bool FApplied = false;
};
