// Binding the device library and the device-link library from the folder of a module: every
// entry the library has is bound, the others stay null; the device link binds all or none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ddprocbind.h"
#include "model_texts.h"
#include "modules.h"
#include "vxlkbind.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

// A folder holding `standin` under the name `as`, and the module loaded from it that serves
// as the binding library's own module.
struct Folder {
  fs::path dir;
  HMODULE anchor = nullptr;
  // The folder is emptied first because copy_file fails when its target is left from an earlier
  // run. A null `standin` leaves only the anchor there, which gives the absent-library case, and
  // `as` is then unused.
  Folder(const char* name, const char* standin, const char* as) {
    const char* root = std::getenv("QXV_ROOT");
    const char* bin = std::getenv("QXV_BIN_DIR");
    dir = fs::path(root ? root : "/tmp") / "binding" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (standin) fs::copy_file(fs::path(bin ? bin : ".") / standin, dir / as);
    fs::copy_file(fs::path(bin ? bin : ".") / "uiprc_standin_ddproc.so", dir / "anchor.so");
    anchor = LoadLibraryW(Utf8ToUtf16((dir / "anchor.dll").string()).c_str());
  }
  ~Folder() {
    if (anchor) FreeLibrary(anchor);
  }
};

using EntryFn = int (*)();

TEST(DDProcBinding, BindsTheEntriesThatExistAndLeavesTheOthersNull) {
  Folder f("ddproc", "uiprc_standin_ddproc.so", "QXVDDPRC.so");
  ASSERT_NE(f.anchor, nullptr);
  BindDDProcLibrary(f.anchor);
  ASSERT_NE(GetDDProcInst(), nullptr);
  // The binding table is read as a flat array of pointers, so its members must stand in the order
  // of the names with nothing else between them.
  const FARPROC* slots = reinterpret_cast<const FARPROC*>(&DDProc());
  const LPCSTR* names = DDProcEntryNames();
  for (DWORD i = 0; i < DDPROC_ENTRY_COUNT; ++i) {
    const bool present = i == 0 || i == 13 || i == 37;
    EXPECT_EQ(slots[i] != nullptr, present) << names[i];
    if (present && slots[i]) {
      EXPECT_EQ(reinterpret_cast<EntryFn>(slots[i])(), int(i) + 1) << names[i];
    }
  }
  HMODULE bound = GetDDProcInst();
  BindDDProcLibrary(f.anchor);  // already bound: nothing changes
  EXPECT_EQ(GetDDProcInst(), bound);
  UnbindDDProcLibrary();
  EXPECT_EQ(GetDDProcInst(), nullptr);
  EXPECT_EQ(DDProc().DDProc_DlgProc, nullptr);
}

TEST(DDProcBinding, AbsentLibraryLeavesEveryEntryNull) {
  Folder f("ddproc_absent", nullptr, "");
  ASSERT_NE(f.anchor, nullptr);
  BindDDProcLibrary(f.anchor);
  EXPECT_EQ(GetDDProcInst(), nullptr);
  const FARPROC* slots = reinterpret_cast<const FARPROC*>(&DDProc());
  for (DWORD i = 0; i < DDPROC_ENTRY_COUNT; ++i) EXPECT_EQ(slots[i], nullptr) << DDProcEntryNames()[i];
}

TEST(VxlkBinding, BindsAllOrNone) {
  const struct { const char* folder; const char* standin; bool bound; } cases[] = {
      {"vxlk_absent", nullptr, false},
      {"vxlk_incomplete", "uiprc_standin_vxlk_incomplete.so", false},
      {"vxlk_complete", "uiprc_standin_vxlk.so", true},
  };
  InitVxlkLock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Folder f(c.folder, c.standin, "QXVDLINK.so");
    ASSERT_NE(f.anchor, nullptr);
    // BindVxlkLibrary takes no module and works from the one set here. It is set again in each
    // round because the anchor of the round before was freed with its Folder.
    SetOwnModuleInst(f.anchor);
    EXPECT_EQ(BindVxlkLibrary() != nullptr, c.bound);
    EXPECT_EQ(GetVxlkInst() != nullptr, c.bound);
    const FARPROC* slots = reinterpret_cast<const FARPROC*>(&Vxlk());
    for (DWORD i = 0; i < VXLK_ENTRY_COUNT; ++i) {
      // For the incomplete library every slot must be null, including those of entries it does
      // export.
      EXPECT_EQ(slots[i] != nullptr, c.bound) << VxlkEntryNames()[i];
      if (c.bound && slots[i]) {
        EXPECT_EQ(reinterpret_cast<EntryFn>(slots[i])(), int(i) + 1);
      }
    }
    // An incomplete library is not kept loaded.
    if (!c.bound) {
      EXPECT_EQ(GetModuleHandleW(u"QXVDLINK.DLL"), nullptr);
    }
    // This also runs in the rounds where nothing was bound, and must leave the handle null there
    // too.
    UnbindVxlkLibrary();
    EXPECT_EQ(GetVxlkInst(), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"QXVDLINK.DLL"), nullptr);
  }
  // The last anchor was freed when the loop ended, so its handle must not stay behind as the own
  // module.
  SetOwnModuleInst(nullptr);
  DeleteVxlkLock();
  EXPECT_EQ(VxlkLock(), nullptr);
}

TEST(CompanionPath, ReplacesTheFileNamePartOfTheModulePath) {
  Folder f("path", nullptr, "");
  ASSERT_NE(f.anchor, nullptr);
  WCHAR path[260] = {};
  ASSERT_TRUE(BuildCompanionPath(f.anchor, u"QXVUIRES.DLL", path, 260));
  WCHAR own[260] = {};
  GetModuleFileNameW(f.anchor, own, 260);
  std::u16string expected(own);
  expected = expected.substr(0, expected.find_last_of(u"/\\") + 1) + u"QXVUIRES.DLL";
  EXPECT_EQ(std::u16string(path), expected);
  // The file name alone is 12 characters, so it cannot fit in 8 whatever the folder is; the call
  // must report that.
  WCHAR tiny[8] = {};
  EXPECT_FALSE(BuildCompanionPath(f.anchor, u"QXVUIRES.DLL", tiny, 8));
}

}  // namespace
