/*
 * Opens shared libraries and looks up their symbols at run time, ending the process with a message
 * on stderr and exit status 127 when either step fails, so callers get only non-null pointers.
 */
#include "qxvlatebind.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace qxvlate {

namespace {

[[noreturn]] void Missing(const char* file, const char* what) {
  std::fprintf(stderr, "qxv: cannot bind %s: %s\n", file, what ? what : "unknown error");
  std::fflush(stderr);
  std::_Exit(127);
}

}  // namespace

void* LateLibrary(const char* file) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) Missing(file, dlerror());
  return library;
}

void* LateSymbol(void* library, const char* file, const char* symbol) {
  dlerror();
  void* address = dlsym(library, symbol);
  if (!address) Missing(file, symbol);
  return address;
}

}  // namespace qxvlate
