// SPDX-License-Identifier: MIT
#pragma once

// A stated precondition: a call that breaks it is a programming error, not bad
// input, so it ends the program at once with where it happened. Checked in
// Debug builds and in sanitizer builds (ZOOM_CHECK_PRECONDITIONS); in Release
// builds the condition is not evaluated.

#include <cstdio>
#include <cstdlib>

namespace toolkit {

[[noreturn]] inline void PreconditionFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
    std::abort();
}

}

#if defined(NDEBUG) && !defined(ZOOM_CHECK_PRECONDITIONS)
// Unevaluated, but still compiled: the names it uses stay in use and in step.
#define ZOOM_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define ZOOM_ASSERT(condition)                                                                               \
    ((condition) ? static_cast<void>(0) : ::toolkit::PreconditionFailed(#condition, __FILE__, __LINE__))
#endif
