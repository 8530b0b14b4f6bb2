#pragma once

// Property checks for the fuzz targets. A broken property aborts like a sanitizer report, so libFuzzer
// keeps the input that broke it.

[[noreturn]] void FuzzFailure(const char *property, const char *file, int line);

#define FUZZ_REQUIRE(condition) ((condition) ? void(0) : FuzzFailure(#condition, __FILE__, __LINE__))
