// The library built with AddressSanitizer, loaded by file name into a process built with it:
// attach and detach, repeated, with and without its companions and data files, leave no error
// and no leak behind.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model_texts.h"
#include "windows.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

using SetDispStringSingleFn = LONG (*)(HMODULE, LPCSTR, LPCSTR, LPWSTR, LPVOID);

fs::path Folder(const char* name, bool complete) {
  const char* root = std::getenv("QXV_ROOT");
  const char* bin = std::getenv("QXV_BIN_DIR");
  const fs::path dir = fs::path(root ? root : "/tmp") / "uiprc_sanitized" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path from(bin ? bin : ".");
  fs::copy_file(from / "QXVUIPRC_SANITIZED.so", dir / "QXVUIPRC.so");
  if (complete)
    for (const char* f : {"QXVUIRES.so", "QXVLIBWS.so", "QXVDDPRC.QDT", "QXVPSUIP.QDT",
                          "QXVDRVR_.QDT", "QXVPJLMC.QDT"})
      fs::copy_file(from / f, dir / f);
  return dir;
}

TEST(SanitizedAttach, AttachAndDetachLeaveNoLeak) {
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "alone");
    const fs::path dir = Folder(complete ? "complete" : "alone", complete);
    for (int round = 0; round < 3; ++round) {
      HMODULE lib = LoadLibraryW(Utf8ToUtf16((dir / "QXVUIPRC.DLL").string()).c_str());
      ASSERT_NE(lib, nullptr);
      auto single = reinterpret_cast<SetDispStringSingleFn>(GetProcAddress(lib, "SetDispStringSingle"));
      ASSERT_NE(single, nullptr);
      WCHAR text[48] = u"unchanged";
      EXPECT_EQ(single(lib, "Property_1", "ZoomAuto", text, nullptr), complete ? 1 : 0);
      EXPECT_TRUE(FreeLibrary(lib));
    }
  }
  // Everything attach allocated is freed at detach (what stays loaded stays reachable).
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

}  // namespace
