/*
 * Checks how modules are loaded, found by name or address, counted and released, using small test
 * libraries and the running program itself. The libraries append a mark to the environment
 * variable QXVB_EVENTS on each attach and detach, and Events reads that record and clears it. The
 * order of the marks therefore proves when each DllMain ran, and an empty record proves that none
 * did. Tests that compare the record call Events first, to drop marks left from before.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "windows.h"

namespace {

// Passing a null value removes the variable, so the next call reports only what happened since
// this one. When the variable is not set, the zero-filled buffer gives an empty string. Each mark
// is followed by a space, which is why the expected texts end in one.
std::u16string Events() {
  WCHAR buf[512] = {};
  GetEnvironmentVariableW(u"QXVB_EVENTS", buf, 512);
  SetEnvironmentVariableW(u"QXVB_EVENTS", nullptr);
  return buf;
}

// The string is built from the returned length, so a failed call that answers 0 gives an empty
// string and buf is not read.
std::u16string ModuleFile(HMODULE h) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  return std::u16string(buf, n);
}

}  // namespace

TEST(Modules, LoadsByWindowsNameFromTheCallersFolderWithAttachAndDetach) {
  Events();
  HMODULE t = LoadLibraryW(u"QxvBTest.DLL");
  ASSERT_NE(t, nullptr) << GetLastError();
  EXPECT_EQ(Events(), u"T+ D+ ");  // the library's attach loads its companion
  // TestSelf returns the handle that DllMain stored during attach, so it can be compared with what
  // LoadLibraryW returned.
  auto self = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(t, "TestSelf"));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), t);  // DllMain was given the module handle
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(t, "TestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  auto* data = reinterpret_cast<const char*>(GetProcAddress(t, "QxvResourceData"));
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "resource bytes");

  struct Missing {
    const char* name;
  } missing[] = {{"NoSuchExport"}, {"HiddenHelper"}, {"GetLastError"} /* a dependency's, not its own */};
  for (const auto& m : missing) {
    // The last error is cleared first, so the code read below must come from this lookup and not
    // from an earlier failure.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(t, m.name), nullptr) << m.name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND) << m.name;
  }

  // Loading again counts a reference: attach runs once, detach on the last free.
  HMODULE again = LoadLibraryExW(u"qxvbtest", nullptr, 0);
  // A different case and a missing extension still lead to the module already loaded, so the same
  // handle comes back.
  EXPECT_EQ(again, t);
  EXPECT_EQ(GetModuleHandleW(u"QXVBTEST.DLL"), t);
  std::u16string file = ModuleFile(t);
  // The last 11 characters are the length of "QXVBTEST.so": the module was asked for as a DLL, but
  // its file is the .so.
  EXPECT_EQ(file.substr(file.size() - 11), u"QXVBTEST.so");
  EXPECT_TRUE(FreeLibrary(again));
  // Two loads and one free leave one reference, so neither a second attach nor a detach may have
  // been recorded.
  EXPECT_EQ(Events(), u"");
  EXPECT_TRUE(FreeLibrary(t));
  // The library frees its companion before it logs its own detach, so D- comes before T-.
  EXPECT_EQ(Events(), u"D- T- ");
  EXPECT_EQ(GetModuleHandleW(u"QXVBTEST.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST(Modules, CompanionIsLookedForBesideTheLoadingModule) {
  // Copies of both libraries in a folder of their own: the companion must come from there.
  WCHAR exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  PathRemoveFileSpecW(exe);
  // The libraries are copied from the folder of the test program, which also holds the originals;
  // a search there would find the wrong companion.
  std::u16string from = exe, to = u"C:\\ModuleCopy";
  CreateDirectoryW(to.c_str(), nullptr);
  for (const char16_t* f : {u"\\QXVBTEST.so", u"\\QXVBDEP.so"})
    ASSERT_TRUE(CopyFileW((from + f).c_str(), (to + f).c_str(), FALSE));
  Events();
  HMODULE t = LoadLibraryW(u"c:\\modulecopy\\qxvbtest.DLL");  // a Windows path, any case
  ASSERT_NE(t, nullptr) << GetLastError();
  // TestDependency returns the handle the library got when its attach loaded "qxvbdep.dll" by bare
  // name, so the path of that handle shows which folder was searched.
  auto dep = reinterpret_cast<HMODULE (*)()>(GetProcAddress(t, "TestDependency"))();
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(ModuleFile(dep), u"C:\\ModuleCopy\\QXVBDEP.so");
  EXPECT_EQ(ModuleFile(t), u"C:\\ModuleCopy\\QXVBTEST.so");
  FreeLibrary(t);
  // Events was not read between load and free, so the record holds the full cycle, with the
  // companion's marks nested inside the library's.
  EXPECT_EQ(Events(), u"T+ D+ D- T- ");
}

TEST(Modules, FailuresAndSystemNames) {
  Events();
  EXPECT_EQ(LoadLibraryW(u"QXVBFAIL.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(Events(), u"F+ F- ");  // a refusing attach is followed by detach
  EXPECT_EQ(GetModuleHandleW(u"QXVBFAIL.DLL"), nullptr);

  EXPECT_EQ(LoadLibraryW(u"NOSUCHLIB.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(u"C:\\Nowhere\\x.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

  // The kernel's own names bind this layer's exports, as the job-identity code expects.
  HMODULE k = GetModuleHandleW(u"Kernel32.dll");
  ASSERT_NE(k, nullptr);
  // The name without its extension, and below the full path in the system folder, must give the
  // same handle as the lookup by name.
  EXPECT_EQ(LoadLibraryW(u"KERNEL32"), k);
  WCHAR system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(LoadLibraryW((std::u16string(system) + u"\\kernel32.dll").c_str()), k);
  auto getLocalTime = reinterpret_cast<void (*)(LPSYSTEMTIME)>(GetProcAddress(k, "GetLocalTime"));
  ASSERT_NE(getLocalTime, nullptr);
  SYSTEMTIME st = {};
  getLocalTime(&st);
  EXPECT_GE(st.wYear, 2024);

  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  std::u16string exe = ModuleFile(program);
  EXPECT_EQ(exe.substr(exe.size() - 10), u"base_tests");
  HMODULE fromAddress = nullptr;
  // The function Events is part of this program, so its address must lead to the program's handle.
  // The unchanged-refcount flag adds no reference, so no FreeLibrary is owed.
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&Events), &fromAddress));
  EXPECT_EQ(fromAddress, program);
  WCHAR small[4];
  // The size 4 covers three characters and the terminator.
  EXPECT_EQ(GetModuleFileNameW(program, small, 4), 4u);  // cut, terminated, answers the size
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[3], 0);

  ACTCTXW ctx = {};
  ctx.cbSize = sizeof ctx;
  HANDLE a = CreateActCtxW(&ctx);
  ULONG_PTR cookie = 0;
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  // Activation fills in the cookie that deactivation needs, and the context is released only after
  // it has been deactivated.
  EXPECT_TRUE(ActivateActCtx(a, &cookie));
  EXPECT_TRUE(DeactivateActCtx(0, cookie));
  ReleaseActCtx(a);
}

TEST(Modules, HostProgramSettingNamesTheProgram) {
  WCHAR own[MAX_PATH], host[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, own, MAX_PATH), 0u);
  setenv("QXV_HOSTPROGRAM", "EXCEL.EXE", 1);
  DWORD n = GetModuleFileNameW(nullptr, host, MAX_PATH);
  std::u16string h(host, n), o(own);
  // Both separators are searched for, so the split into folder and name works for Windows and host
  // paths alike.
  size_t hs = h.find_last_of(u"\\/"), os = o.find_last_of(u"\\/");
  EXPECT_EQ(h.substr(hs + 1), u"EXCEL.EXE");
  EXPECT_EQ(h.substr(0, hs), o.substr(0, os)) << "in the program's own folder";
  setenv("QXV_HOSTPROGRAM", "../evil.exe", 1);  // a name with a folder is not a program name
  GetModuleFileNameW(nullptr, host, MAX_PATH);
  EXPECT_EQ(std::u16string(host), o);
  // The setting belongs to the whole process, so it is removed here; the last comparison shows
  // that the real name returns without a restart.
  unsetenv("QXV_HOSTPROGRAM");
  GetModuleFileNameW(nullptr, host, MAX_PATH);
  EXPECT_EQ(std::u16string(host), o);
}
