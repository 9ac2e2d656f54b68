// QXVUIPRC as built exports every function the design names for it so far: each name of
// tests/data/uiprc_exports.txt resolves by dlsym to code inside QXVUIPRC itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "devmode.h"
#include "privatedevmode.h"

namespace {

std::vector<std::string> ExpectedExports() {
  const char* src = std::getenv("QXV_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/driver/dproc/pod/uni/tests/data/uiprc_exports.txt");
  EXPECT_TRUE(in) << "the export list is missing";
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

class UiprcExports : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("QXV_BIN_DIR");
    path_ = std::string(bin ? bin : ".") + "/QXVUIPRC.so";
    // Loaded without its entry routine: only the symbol table is looked at.
    lib_ = dlopen(path_.c_str(), RTLD_LAZY | RTLD_LOCAL);
  }
  static void TearDownTestSuite() {
    if (lib_) dlclose(lib_);
  }
  static std::string path_;
  static void* lib_;
};
std::string UiprcExports::path_;
void* UiprcExports::lib_ = nullptr;

}  // namespace

TEST_F(UiprcExports, EveryNamedFunctionResolvesInsideTheLibrary) {
  ASSERT_NE(lib_, nullptr) << dlerror();
  const std::vector<std::string> names = ExpectedExports();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    void* sym = dlsym(lib_, name.c_str());
    ASSERT_NE(sym, nullptr) << name << " is not exported";
    Dl_info info{};
    ASSERT_NE(dladdr(sym, &info), 0) << name;
    EXPECT_NE(std::strstr(info.dli_fname, "QXVUIPRC.so"), nullptr) << name << " resolves in " << info.dli_fname;
  }
}

TEST_F(UiprcExports, DeviceModeResetsAndTheLocator) {
  ASSERT_NE(lib_, nullptr) << dlerror();
  using ResetDev = LONG (*)(DevDMode*, void*, void*);
  using ResetOption = void (*)(DevOption*);
  using Locate = DocDMode* (*)(DEVMODEW*);
  auto resetDev = reinterpret_cast<ResetDev>(dlsym(lib_, "Prc_ResetDevDMode"));
  auto resetOption = reinterpret_cast<ResetOption>(dlsym(lib_, "Prc_ResetDevOption"));
  auto locate = reinterpret_cast<Locate>(dlsym(lib_, "FindOEMDevPtr"));
  ASSERT_TRUE(resetDev && resetOption && locate);

  std::vector<uint8_t> dev(sizeof(DevDMode), 0xEE);
  EXPECT_EQ(resetDev(reinterpret_cast<DevDMode*>(dev.data()), nullptr, nullptr), 1);
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, dev.data() + at, 4);
    return v;
  };
  EXPECT_EQ(word(0), 2);
  EXPECT_EQ(word(4), 7);
  EXPECT_EQ(word(8), 6810);
  EXPECT_EQ(word(52), 65534);  // cyan's Y (the twelfth colour value), a 32-bit value
  EXPECT_EQ(word(128), 0);
  for (size_t i = 6816; i < 6960; ++i) ASSERT_EQ(dev[i], 0) << i;
  std::vector<uint8_t> option(sizeof(DevOption), 0xEE);
  resetOption(reinterpret_cast<DevOption*>(option.data()));
  EXPECT_EQ(std::memcmp(option.data(), dev.data() + 132, sizeof(DevOption)), 0);
  resetOption(nullptr);  // nothing for a null pointer

  // The locator: a block at an odd place of the driver-extra area is found; the area the
  // DEVMODE declares bounds the search.
  std::vector<uint8_t> dm(sizeof(DEVMODEW) + 3 + kDocDModeSize, 0);
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmSize = sizeof(DEVMODEW);
  pub->dmDriverExtra = static_cast<WORD>(3 + kDocDModeSize);
  const uint32_t head[3] = {kDocDModeSize, kDocDModeSignature, kDocDModeVersion};
  std::memcpy(dm.data() + sizeof(DEVMODEW) + 3, head, sizeof head);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(locate(pub)), dm.data() + sizeof(DEVMODEW) + 3);
  pub->dmDriverExtra = static_cast<WORD>(2 + kDocDModeSize);  // the block no longer fits the area
  SetLastError(0);
  EXPECT_EQ(locate(pub), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  SetLastError(0);
  EXPECT_EQ(locate(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
