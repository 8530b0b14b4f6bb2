#pragma once

// While the program holds a secret (a network's passphrase), it leaves no core dump and cannot be attached
// to by another program of the same user: the secret would be in its memory. Linux only; elsewhere the
// system's own rules stand. One object at a time is enough; nested ones keep the outermost's state.

class TSecretHolding {
public:
    TSecretHolding();
    ~TSecretHolding();
    TSecretHolding(const TSecretHolding &) = delete;
    TSecretHolding &operator=(const TSecretHolding &) = delete;

    // Whether the process could be dumped now (false where this cannot be asked).
    static bool ProcessDumpable();

private:
    int FBefore = -1; // the state to go back to; -1: nothing was changed
};
