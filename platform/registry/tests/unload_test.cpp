// The registry library, loaded by file name into a process that does not link it (as a driver
// library brings it in), stays loaded when that load is undone: its connection table lives to
// the end of the process and stays reachable, so the leak check finds nothing left behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string RegistryPath() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/libqxv_registry.so";
}

TEST(RegistryUnload, StaysLoadedAndLeavesNothingBehindWhenFreed) {
  const std::string path = RegistryPath();
  ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the test program must not link the library";
  for (int round = 0; round < 3; ++round) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    ASSERT_NE(dlsym(lib, "RegOpenKeyExW"), nullptr);
    EXPECT_EQ(dlclose(lib), 0);
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "round " << round << ": the library was unloaded";
    if (still) dlclose(still);
  }
#ifdef __SANITIZE_ADDRESS__
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
