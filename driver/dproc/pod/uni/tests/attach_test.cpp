// The library loaded by file name into a test process, from a folder holding it with some of
// its companions: attach always succeeds, binds what is there, and detach frees it again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model_texts.h"
#include "windows.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

using GetImgResInstFn = HINSTANCE (*)();
using SetDispStringSingleFn = LONG (*)(HMODULE, LPCSTR, LPCSTR, LPWSTR, LPVOID);

struct Layout {
  const char* name;
  bool resources;  // QXVUIRES
  bool templates;  // QXVLIBWS
  bool dataFile;   // QXVDDPRC.QDT
};

// The template library stays loaded once a layout has loaded it, and modules are matched by
// name: the layouts without it come first.
const Layout kLayouts[] = {
    {"alone", false, false, false},
    {"no_templates", true, false, true},
    {"all", true, true, true},
    {"no_resources", false, true, true},
    {"no_data_file", true, true, false},
};

std::string BinDir() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return bin ? bin : ".";
}

// A folder of its own for each layout, holding the library and the chosen companions.
fs::path MakeFolder(const Layout& l) {
  const char* root = std::getenv("QXV_ROOT");
  fs::path dir = fs::path(root ? root : "/tmp") / "uiprc" / l.name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto copy = [&](const char* file) { fs::copy_file(fs::path(BinDir()) / file, dir / file); };
  copy("QXVUIPRC.so");
  if (l.resources) copy("QXVUIRES.so");
  if (l.templates) copy("QXVLIBWS.so");
  if (l.dataFile) copy("QXVDDPRC.QDT");
  return dir;
}

bool Loaded(const fs::path& file) {
  return GetModuleHandleW(Utf8ToUtf16(file.string()).c_str()) != nullptr;
}

TEST(Attach, LoadsWithAnyCompanionMissingAndFreesResourcesAtDetach) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    const fs::path dir = MakeFolder(l);
    HMODULE lib = LoadLibraryW(Utf8ToUtf16((dir / "QXVUIPRC.DLL").string()).c_str());
    ASSERT_NE(lib, nullptr);

    auto getImgRes = reinterpret_cast<GetImgResInstFn>(GetProcAddress(lib, "GetImgResInst"));
    auto single = reinterpret_cast<SetDispStringSingleFn>(GetProcAddress(lib, "SetDispStringSingle"));
    ASSERT_NE(getImgRes, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(getImgRes() != nullptr, l.resources);
    EXPECT_EQ(Loaded(dir / "QXVUIRES.DLL"), l.resources);
    EXPECT_EQ(Loaded(dir / "QXVLIBWS.DLL"), l.templates);

    WCHAR text[48] = u"unchanged";
    EXPECT_EQ(single(lib, "Property_1", "ZoomAuto", text, nullptr), l.dataFile ? 1 : 0);
    EXPECT_EQ(std::u16string(text), l.dataFile ? ShippedModelTexts().at("property_1").at("zoomauto")
                                               : std::u16string(u"unchanged"));

    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(GetModuleHandleW(Utf8ToUtf16((dir / "QXVUIPRC.DLL").string()).c_str()), nullptr);
    EXPECT_FALSE(Loaded(dir / "QXVUIRES.DLL"));
    EXPECT_EQ(Loaded(dir / "QXVLIBWS.DLL"), l.templates);  // kept for the life of the process
  }
}

TEST(Attach, SetDispStringSingleAnswersZeroForAMissingSectionOrKey) {
  const fs::path dir = MakeFolder(kLayouts[2]);
  HMODULE lib = LoadLibraryW(Utf8ToUtf16((dir / "QXVUIPRC.DLL").string()).c_str());
  ASSERT_NE(lib, nullptr);
  auto single = reinterpret_cast<SetDispStringSingleFn>(GetProcAddress(lib, "SetDispStringSingle"));
  ASSERT_NE(single, nullptr);
  const struct { const char* section; const char* key; } misses[] = {
      {"Property_1", "NoSuchKey"}, {"NoSuchSection", "ZoomAuto"}, {"Property_1", "Zoom2"}};
  for (const auto& m : misses) {
    WCHAR text[48] = u"unchanged";
    EXPECT_EQ(single(lib, m.section, m.key, text, nullptr), 0) << m.section << "/" << m.key;
    EXPECT_EQ(std::u16string(text), u"unchanged");
  }
  // The data file is looked for beside the module passed in, not beside this library.
  WCHAR text[48] = {};
  EXPECT_EQ(single(lib, "Property_1", "zoomauto", text, nullptr), 1);
  EXPECT_TRUE(FreeLibrary(lib));
}

}  // namespace
