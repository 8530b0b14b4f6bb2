/*
 * Turns the process's dumpable flag off for the object's lifetime, then restores it.
 */
#include "round/SecretHolding.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

TSecretHolding::TSecretHolding() {
#if defined(__linux__)
    const int before = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    // FBefore is set only if the change succeeded; a nested object reads 0 here and restores
    // nothing.
    if (before > 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0)
        FBefore = before;
#endif
}

TSecretHolding::~TSecretHolding() {
#if defined(__linux__)
    if (FBefore > 0)
        prctl(PR_SET_DUMPABLE, FBefore, 0, 0, 0);
#endif
}

bool TSecretHolding::ProcessDumpable() {
#if defined(__linux__)
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) > 0;
#else
    return false;
#endif
}
