// Seeded mutations of a data-file image for the tests that feed damaged copies of real files to
// a parser, and a watchdog that fails the run when one parse does not end in time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mutation {

inline uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// One damaged copy of `image`, drawn from `rng`; `what` says what was done. Most mutations hit
// the words that steer a reader: counts and offsets near the front (headers, descriptors) and
// words anywhere that hold an offset, which are pointed at other places of the file (making
// chains loop, cross or run past the end).
inline std::vector<uint8_t> Mutate(const std::vector<uint8_t>& image, std::mt19937& rng, size_t front,
                                   std::string* what) {
  std::vector<uint8_t> b = image;
  if (b.size() < 16) return b;
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n ? n : 1)); };
  const size_t words = b.size() / 4;
  const uint32_t size = static_cast<uint32_t>(b.size());
  const uint32_t interesting[] = {0, 1, 4, 8, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, size, size - 1, size - 4,
                                  size + 16, 0x10000, 65535};
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    char note[96];
    switch (pick(6)) {
      case 0: {  // a steering word near the front takes an interesting value
        size_t at = 4 * pick(std::min(front, b.size()) / 4);
        uint32_t v = interesting[pick(sizeof interesting / sizeof interesting[0])];
        SetWord(b, at, v);
        std::snprintf(note, sizeof note, "word@%zu=%u ", at, v);
        break;
      }
      case 1:
      case 2: {  // an offset word anywhere points at another offset's target, or at itself
        size_t at = 4 * pick(words);
        for (int tries = 0; tries < 64 && Word(b, at) >= size; ++tries) at = 4 * pick(words);
        size_t other = 4 * pick(words);
        for (int tries = 0; tries < 64 && Word(b, other) >= size; ++tries) other = 4 * pick(words);
        uint32_t v = pick(3) == 0 ? static_cast<uint32_t>(at - at % 16) : Word(b, other);
        SetWord(b, at, v);
        std::snprintf(note, sizeof note, "link@%zu=%u ", at, v);
        break;
      }
      case 3: {  // a run of random bytes
        size_t at = pick(b.size()), n = 1 + pick(16);
        for (size_t i = at; i < b.size() && i < at + n; ++i) b[i] = static_cast<uint8_t>(rng());
        std::snprintf(note, sizeof note, "bytes@%zu+%zu ", at, n);
        break;
      }
      case 4: {  // cut short
        size_t n = pick(b.size());
        b.resize(n);
        std::snprintf(note, sizeof note, "cut@%zu ", n);
        if (b.size() < 16) {
          *what += note;
          return b;
        }
        break;
      }
      default: {  // a steering word near the front takes a random value
        size_t at = 4 * pick(std::min(front, b.size()) / 4);
        uint32_t v = static_cast<uint32_t>(rng());
        SetWord(b, at, v);
        std::snprintf(note, sizeof note, "word@%zu=%u ", at, v);
        break;
      }
    }
    *what += note;
  }
  return b;
}

// A damaged copy of a sectioned data file in which one section's key/text chain turns back on
// itself (a node names an earlier node as its next), and half the time the section's count
// claims far more nodes than the file has: what a reader that trusts the chain never leaves.
inline std::vector<uint8_t> LoopAChain(const std::vector<uint8_t>& image, std::mt19937& rng, std::string* what) {
  std::vector<uint8_t> b = image;
  if (b.size() < 72) return b;
  const uint32_t end = Word(b, 4);
  std::vector<uint32_t> chained;
  for (uint32_t at = 8; at + 64 <= b.size() && at < end && chained.size() < 4096;) {
    const uint32_t first = Word(b, at + 32);
    if (first && first + 16 <= b.size()) chained.push_back(at);
    const uint32_t next = Word(b, at + 48);
    if (next <= at) break;
    at = next;
  }
  if (chained.empty()) return b;
  const uint32_t header = chained[rng() % chained.size()];
  std::vector<uint32_t> nodes;
  for (uint32_t node = Word(b, header + 32); node && node + 16 <= b.size() && nodes.size() < 64; node = Word(b, node + 12))
    nodes.push_back(node);
  if (nodes.empty()) return b;
  const size_t from = rng() % nodes.size(), to = rng() % (from + 1);
  SetWord(b, nodes[from] + 12, nodes[to]);
  const bool huge = rng() % 2 == 0;
  if (huge) SetWord(b, header + 52, 0x7FFFFFFF);
  char note[96];
  std::snprintf(note, sizeof note, "loop@%u node %zu->%zu%s ", header, from, to, huge ? " count=huge" : "");
  *what += note;
  return b;
}

// Runs `work`; when it has not ended after `limit`, the test fails and the process stops (a
// parse that does not end cannot be stopped from outside).
inline void WithinTime(std::chrono::milliseconds limit, const std::string& what, std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "a parse did not end within %lld ms: %s\n", static_cast<long long>(limit.count()),
                 what.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  }
  runner.join();
  done.get();
}

}  // namespace mutation
