#include "fuzz/support/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

// Undefined behaviour must end the run at its first report, whatever the environment says: the fuzzer
// only keeps inputs that crash.
extern "C" const char *__ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

void FuzzFailure(const char *property, const char *file, int line) {
    std::fprintf(stderr, "\n==fuzz== property broken at %s:%d: %s\n", file, line, property);
    std::fflush(stderr);
    std::abort();
}
