// Invariants the code relies on where a broken one would write outside a buffer or put wrong
// bytes into a stored block. Unlike a debug assertion the check stays in every build: a broken
// invariant ends the process, saying what was relied on and where, before anything is written.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void QxvInvariantBroken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

// Ends the process when `condition` is false; `what` says what the code relies on.
#define QXV_INVARIANT(condition, what) ((condition) ? (void)0 : QxvInvariantBroken(what, __FILE__, __LINE__))
