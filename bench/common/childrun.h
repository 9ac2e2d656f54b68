// One program run as a child process of its own, measured alone: its wall time, its CPU time and
// its peak resident memory (wait4's rusage of that child, so neither the benchmark process nor
// the other children it ran, such as the Ghostscript runs that made its inputs, are counted).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

struct ChildRun {
  bool ok = false;         // started, and ended with exit status 0
  int status = -1;         // exit status, or -1 when it did not exit by itself
  double seconds = 0;      // wall time
  double cpuSeconds = 0;   // user and system time
  long peakKiB = 0;        // peak resident memory
};

// Runs ARGV (argv[0] a path) with its standard output into OUT (empty: /dev/null) and its
// standard error into /dev/null.
inline ChildRun RunChild(const std::vector<std::string>& argv, const std::string& out = {}) {
  ChildRun r;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.peakKiB = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.ok = r.status == 0;
  return r;
}
