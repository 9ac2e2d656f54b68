/*
 * Turns a loaded library's exports into a table of function pointers, or into a plain yes or no.
 * Names and slots are generated from the same list, so one index serves both. Binding is all or
 * nothing: a table is either complete or zeroed, and a complete one holds a module reference until
 * it is unbound.
 */
#include "bdcapi.h"

#include <cstring>
#include <string>

#include "winmodule.h"
#include "winprocess.h"

namespace {

constexpr const char* kNames[] = {
#define BDC_NAME(name) #name,
    QXVLIBWB_ENTRY_POINTS(BDC_NAME)
#undef BDC_NAME
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 36);

// The entry points whose absence is reported to the debugger output.
bool Reported(const char* name) {
  return std::strcmp(name, "BdcGetDevInputTrayInfoEx") == 0 || std::strcmp(name, "BdcGetDevEntryPaperName") == 0 ||
         std::strcmp(name, "BdcGetDevEntryCustomPaper") == 0;
}

// Treats the pointer fields as an array, so BdcGetLibVersion must stay the first name in the list.
FARPROC* Slots(BdcApiTable* table) { return &table->BdcGetLibVersion; }

std::u16string JoinPath(const char16_t* folder, const char16_t* name) {
  std::u16string path = folder ? folder : u"";
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  path += name;
  // An empty result means the path does not fit in 259 characters, and the caller then skips the
  // second load.
  return path.size() <= 259 ? path : std::u16string();
}

}  // namespace

BOOL BindBdcApiTable(BdcApiTable* table, const char16_t* folder, const char16_t* name) {
  if (!table || !name) return FALSE;
  std::memset(table, 0, sizeof *table);
  table->module = LoadLibraryW(name);
  if (!table->module) {
    std::u16string path = JoinPath(folder, name);
    if (!path.empty()) table->module = LoadLibraryW(path.c_str());
  }
  if (!table->module) return FALSE;
  bool complete = true;
  for (size_t i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i) {
    Slots(table)[i] = GetProcAddress(table->module, kNames[i]);
    if (!Slots(table)[i]) {
      // The loop goes on after a miss, so several absent names can be reported in one run.
      complete = false;
      if (Reported(kNames[i])) OutputDebugStringA((std::string(kNames[i]) + "TH").c_str());
    }
  }
  if (!complete) {
    UnbindBdcApiTable(table);
    return FALSE;
  }
  return TRUE;
}

void UnbindBdcApiTable(BdcApiTable* table) {
  if (!table) return;
  if (table->module) FreeLibrary(table->module);
  std::memset(table, 0, sizeof *table);
}

BOOL BindBdcLibrary(const char16_t* folder, const char16_t* name) {
  BdcApiTable table;
  if (!BindBdcApiTable(&table, folder, name)) return FALSE;
  bool loads = true;
  for (const char16_t* system : {u"KERNEL32.DLL", u"WS2_32.DLL", u"WSOCK32.DLL"}) {
    HMODULE m = LoadLibraryW(system);
    if (m) FreeLibrary(m);
    else loads = false;
  }
  UnbindBdcApiTable(&table);
  return loads;
}
