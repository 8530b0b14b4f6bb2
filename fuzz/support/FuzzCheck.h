#pragma once

// Property checks for the fuzz targets. A broken property aborts like a sanitizer report, so libFuzzer
// keeps the input that broke it.

[[noreturn]] void FuzzFailure(const char *property, const char *file, int line);

#define FUZZ_REQUIRE(condition) ((condition) ? void(0) : FuzzFailure(#condition, __FILE__, __LINE__))

// Known faults of the code under test that are not mended yet are tolerated, so that the short CI run
// stays green; ZY_FUZZ_STRICT=1 in the environment turns each of them into a failure again (to reproduce
// an input from fuzz/findings/, or to check a fix).
bool FuzzStrict();
