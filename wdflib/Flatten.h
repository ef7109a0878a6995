#pragma once

// Marks a loop over samples whose every call, down to the last helper, is to be inlined into it. The
// loop keeps its values in registers, and every register holding a double is caller-saved, so one
// call the compiler's size limits leave out of line makes the loop store and reload all of them
// around it on every sample.
#if defined(_MSC_VER) && !defined(__clang__)
#define WDFLIB_FLATTEN
#else
#define WDFLIB_FLATTEN __attribute__((flatten))
#endif
