// QXVDDPRC loaded by file name as its callers load it, with its exports bound by name.
#pragma once

#include <cstdlib>
#include <string>

#include "windows.h"
#include "wstr.h"

class DDProcLibrary {
 public:
  DDProcLibrary() {
    const char* bin = std::getenv("QXV_BIN_DIR");
    std::string path = std::string(bin ? bin : ".") + "/QXVDDPRC.so";
    std::u16string wide(path.begin(), path.end());
    module_ = LoadLibraryW(wide.c_str());
  }
  ~DDProcLibrary() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE Module() const { return module_; }
  template <typename F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(module_ ? GetProcAddress(module_, name) : nullptr);
  }

 private:
  HMODULE module_ = nullptr;
};
