// Child processes started without a shell, and the debug trace.
#include "kobject.h"

#include "qxvroot.h"
#include "winbase.h"
#include "wstr.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts child processes with posix_spawn behind the Windows process calls and routes debug text
// to a sink or to stderr. CreateProcessW splits the command line, checks the program and wraps the
// new pid in a ProcessObject behind a handle. From then on Poll and TerminateProcess are the
// places that reap the child, both under KernelLock(), and they record its end in the object. The
// trace functions are separate and share just the sink and its lock. The child inherits this
// process's environment through environ.
extern char** environ;

namespace qxv {
namespace {

struct ProcessObject : KernelObject {
  ProcessObject() : KernelObject(ObjectKind::Process) {}
  pid_t pid = 0;
  // Once set, pid must not be waited on or signalled again: a reaped pid can be given to another
  // process.
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  bool Waitable() const override { return true; }
  bool NeedsPolling() const override { return true; }  // nothing announces a child's end
  // Called under KernelLock(): reaps the child once and stays signalled afterwards.
  void Poll() {
    if (ended) return;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      ended = true;
      // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL, 9,
      // gives 137.
      exitCode = WIFEXITED(status) ? (DWORD)WEXITSTATUS(status) : (DWORD)(128 + WTERMSIG(status));
    } else if (r < 0) {
      ended = true;  // not our child any more (reaped elsewhere)
      exitCode = 0;
    }
  }
  // Takes nothing from the object, so any number of waiters succeed once the child has ended.
  bool TryAcquire(DWORD, bool*) override {
    Poll();
    return ended;
  }
};

// A thread handle that only exists so callers can close it as on Windows.
struct ProcessThreadPlaceholder : KernelObject {
  ProcessThreadPlaceholder() : KernelObject(ObjectKind::Event) {}
};

std::mutex g_traceLock;
std::function<void(const std::u16string&)> g_traceSink;

}  // namespace
}  // namespace qxv

using namespace qxv;

// Splits at blanks outside quotes. Backslashes are special just in front of a quote, so "C:\a\b"
// passes through unchanged. Null gives an empty list, and an unclosed quote runs to the end of the
// text.
std::vector<std::u16string> QxvSplitCommandLine(const WCHAR* cmd) {
  std::vector<std::u16string> out;
  if (!cmd) return out;
  const WCHAR* p = cmd;
  for (;;) {
    while (*p == u' ' || *p == u'\t') ++p;
    if (!*p) break;
    std::u16string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != u' ' && *p != u'\t'))) {
      if (*p == u'\\') {
        size_t n = 0;
        while (*p == u'\\') ++n, ++p;
        if (*p == u'"') {
          // Each pair of backslashes gives one. An odd one left over makes the quote literal:
          // three and a quote give \". After an even count the quote stays unread, and the next
          // round treats it as a delimiter.
          arg.append(n / 2, u'\\');
          if (n % 2) {
            arg += u'"';
            ++p;
          }
        } else {
          arg.append(n, u'\\');
        }
      } else if (*p == u'"') {
        if (quoted && p[1] == u'"') {  // "" inside quotes is a literal quote
          arg += u'"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    // Pushed even when empty, so "" on the command line is passed on as an empty argument.
    out.push_back(std::move(arg));
  }
  return out;
}

static std::string ProgramHostPath(const std::u16string& name) {
  if (name.empty()) return {};
  return QxvHostPath(name.c_str());
}

// Uses appName, or else the first argument, as the program, with no search through PATH. The
// security attributes, inherit flag, creation flags, environment block and startup info are
// unnamed parameters and have no effect.
BOOL CreateProcessW(LPCWSTR appName, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCWSTR curDir, LPSTARTUPINFOW, LPPROCESS_INFORMATION pi) {
  std::vector<std::u16string> args = QxvSplitCommandLine(cmdLine);
  std::u16string program = appName ? std::u16string(appName) : (args.empty() ? std::u16string() : args[0]);
  if (args.empty() && appName) args.push_back(appName);
  std::string path = ProgramHostPath(program);
  if (path.empty() || access(path.c_str(), X_OK) != 0) {
    // A program that exists but may not be executed is reported as access denied, one that does
    // not exist as not found.
    SetLastError(path.empty() || access(path.c_str(), F_OK) != 0 ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<std::string> argv8;
  for (const auto& a : args) argv8.push_back(Utf16ToUtf8(a));
  std::vector<char*> argv;
  // Pointers are taken after argv8 is complete, because growing the vector would move its strings
  // and leave earlier pointers dangling.
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string dir;
  if (curDir && *curDir) {
    dir = QxvHostPath(curDir);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
#endif
  }
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly instead of setting errno.
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto proc = std::make_shared<ProcessObject>();
  proc->pid = pid;
  HANDLE hp = InsertObject(proc);
  HANDLE ht = InsertObject(std::make_shared<ProcessThreadPlaceholder>());
  // The caller owns both handles and has to close them. Without pi nobody could, so they are
  // closed here.
  if (pi) {
    pi->hProcess = hp;
    pi->hThread = ht;
    pi->dwProcessId = (DWORD)pid;
    pi->dwThreadId = 0;
  } else {
    CloseHandle(hp);
    CloseHandle(ht);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE h, LPDWORD code) {
  auto p = LookupAs<ProcessObject>(h, ObjectKind::Process);
  if (!p || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Poll changes the object, so the lock covers both the poll and the read. A running child gives
  // STILL_ACTIVE, 259, which a normal exit status of at most 255 cannot equal.
  std::lock_guard<std::mutex> lock(KernelLock());
  p->Poll();
  *code = p->exitCode;
  return TRUE;
}

BOOL TerminateProcess(HANDLE h, UINT exitCode) {
  auto p = LookupAs<ProcessObject>(h, ObjectKind::Process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  // Picks up a child that has already ended, so that no signal goes to a pid that was reaped.
  p->Poll();
  if (p->ended) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  kill(p->pid, SIGKILL);
  int status = 0;
  // Blocks until the killed child is reaped, with KernelLock() held meanwhile. The caller's exit
  // code is stored, not the 137 that Poll would have derived.
  waitpid(p->pid, &status, 0);
  p->ended = true;
  p->exitCode = exitCode;
  // Wakes waiters at once instead of leaving them to their next poll.
  KernelChanged().notify_all();
  return TRUE;
}

DWORD GetProcessId(HANDLE h) {
  auto p = LookupAs<ProcessObject>(h, ObjectKind::Process);
  return p ? (DWORD)p->pid : 0;
}

// Replaces the previous sink; an empty function brings back the stderr path.
void QxvSetDebugTraceSink(std::function<void(const std::u16string&)> sink) {
  std::lock_guard<std::mutex> lock(g_traceLock);
  g_traceSink = std::move(sink);
}

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::function<void(const std::u16string&)> sink;
  {
    std::lock_guard<std::mutex> lock(g_traceLock);
    // The sink is called on a copy with the lock released, so it may itself install another sink
    // without deadlock. A sink that has just been replaced can therefore still receive a text.
    sink = g_traceSink;
  }
  if (sink) {
    sink(std::u16string(text));
  } else if (std::getenv("QXV_DEBUG_TRACE")) {
    std::string s = Utf16ToUtf8(text);
    std::fprintf(stderr, "%s", s.c_str());
  }
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  // A length of -1 includes the terminator in the count, so n is at least 1 for a converted text.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return;
  std::u16string w((size_t)n, u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
  OutputDebugStringW(w.c_str());
}
