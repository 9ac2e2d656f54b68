// Test support: runs a command line or a program of the build folder as a second process and
// hands back what it printed and how it ended, and checks markup with xmllint. Test programs
// only (it calls POSIX directly).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct ToolRun {
  int code;         // the exit status; -1 when the command did not run or was ended by a signal
  std::string out;  // what it wrote to its standard output
};

// Runs a shell command line; standard error goes where the command line sends it.
inline ToolRun RunCommandLine(const std::string& commandLine) {
  ToolRun r{-1, ""};
  FILE* p = popen(commandLine.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs a program of the build folder (QXV_BIN_DIR) with arguments already quoted for the shell;
// standard output and standard error together.
inline ToolRun RunTool(const std::string& tool, const std::string& args) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return RunCommandLine(std::string(bin ? bin : ".") + "/" + tool + " " + args + " 2>&1");
}

// "" when xmllint finds the markup well-formed with every prefix declared, else its messages.
inline std::string XmllintProblems(const std::string& markup) {
  char path[] = "/tmp/qxv-xmllint-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "cannot write a temporary file";
  if (write(fd, markup.data(), markup.size()) != ssize_t(markup.size())) {
    close(fd);
    unlink(path);
    return "cannot write a temporary file";
  }
  close(fd);
  ToolRun r = RunCommandLine(std::string("xmllint --noout --nonet ") + path + " 2>&1");
  unlink(path);
  if (r.code != 0 && r.out.empty()) return r.code < 0 ? "xmllint did not run" : "xmllint failed";
  return r.out;
}
