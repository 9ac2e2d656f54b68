// A driver folder of the test's own: QXVDDPRC with its data file and template library, and a
// stand-in for QXVUIPRC (or none), so that the library binds what the test controls. The library
// is loaded from the folder as its callers load it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "uiprc_standin.h"
#include "windows.h"

class DriverFolder {
 public:
  // `dataFile`: the data file to take as QXVDDPRC.QDT (a name in the build's bin folder);
  // `standin`: the stand-in library to take as QXVUIPRC (empty: none).
  DriverFolder(const std::string& dataFile, const std::string& standin) {
    namespace fs = std::filesystem;
    const char* binDir = std::getenv("QXV_BIN_DIR");
    const fs::path bin = binDir ? binDir : ".";
    char pattern[] = "/tmp/ddproc-folder-XXXXXX";
    folder_ = mkdtemp(pattern);
    fs::copy_file(bin / "QXVDDPRC.so", folder_ / "QXVDDPRC.so");
    fs::copy_file(bin / "QXVLIBWS.so", folder_ / "QXVLIBWS.so");
    fs::copy_file(bin / dataFile, folder_ / "QXVDDPRC.QDT");
    if (!standin.empty()) fs::copy_file(bin / (standin + ".so"), folder_ / "QXVUIPRC.so");
    ddproc_ = Load("QXVDDPRC.so");
    templates_ = Load("QXVLIBWS.so");
    if (!standin.empty()) uiprc_ = Load("QXVUIPRC.so");
  }
  ~DriverFolder() {
    for (HMODULE m : {uiprc_, templates_, ddproc_})
      if (m) FreeLibrary(m);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  HMODULE DDProc() const { return ddproc_; }
  HMODULE Templates() const { return templates_; }
  template <typename F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(ddproc_ ? GetProcAddress(ddproc_, name) : nullptr);
  }
  // The stand-in's state (null without a stand-in).
  StandinState* Standin() const {
    auto f = uiprc_ ? reinterpret_cast<StandinControlFn>(GetProcAddress(uiprc_, "StandinControl")) : nullptr;
    return f ? f() : nullptr;
  }

 private:
  HMODULE Load(const char* name) {
    const std::string path = (folder_ / name).string();
    const std::u16string wide(path.begin(), path.end());
    return LoadLibraryW(wide.c_str());
  }
  std::filesystem::path folder_;
  HMODULE ddproc_ = nullptr, templates_ = nullptr, uiprc_ = nullptr;
};
