// Modules: loading by Windows name over dlopen, DllMain notifications, exports and file names.
#include "qxvroot.h"
#include "winbase.h"
#include "qxvsysmodule.h"
#include "wstr.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace {

typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

struct Module {
  void* dl = nullptr;
  std::string path;
  int refs = 0;
};

// The loader lock: held through a load or free, DllMain included. It is recursive because a
// DllMain may load or free other modules, as on Windows.
std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex m;
  return m;
}
std::map<uintptr_t, Module>& Loaded() {
  static std::map<uintptr_t, Module> m;
  return m;
}
std::map<std::u16string, uintptr_t>& SystemNames() {
  static std::map<std::u16string, uintptr_t> m;
  return m;
}
// System libraries a process holds only once it loaded them: the family's base and the
// references LoadLibrary took by that name.
struct LoadableSystemModule {
  uintptr_t base = 0;
  int refs = 0;
};
std::map<std::u16string, LoadableSystemModule>& LoadableSystemNames() {
  static std::map<std::u16string, LoadableSystemModule> m;
  return m;
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s) c = towlower16(c);
  return s;
}

// Load address (first mapped byte) of a loaded object, or of the one containing addr.
struct ObjectInfo {
  uintptr_t base = 0;
  std::string path;
};

int Visit(struct dl_phdr_info* info, size_t, void* data) {
  auto* want = static_cast<std::pair<ObjectInfo*, uintptr_t>*>(data);
  uintptr_t lowest = UINTPTR_MAX, highest = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    lowest = std::min<uintptr_t>(lowest, info->dlpi_addr + ph.p_vaddr);
    highest = std::max<uintptr_t>(highest, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  uintptr_t key = want->second;
  bool match = want->first->base ? false : (key >= lowest && key < highest);
  if (!match) return 0;
  want->first->base = lowest;
  want->first->path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "";
  if (want->first->path.empty()) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) want->first->path.assign(exe, n);
  }
  return 1;
}

ObjectInfo ObjectAt(uintptr_t addr) {
  ObjectInfo info;
  std::pair<ObjectInfo*, uintptr_t> arg{&info, addr};
  dl_iterate_phdr(Visit, &arg);
  return info;
}

struct AllObjects {
  std::vector<ObjectInfo> list;
};
int Collect(struct dl_phdr_info* info, size_t size, void* data) {
  ObjectInfo one;
  std::pair<ObjectInfo*, uintptr_t> arg{&one, 0};
  // reuse Visit's range logic by asking for the object's own first segment
  uintptr_t first = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      first = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
      break;
    }
  }
  arg.second = first;
  Visit(info, size, &arg);
  if (one.base) static_cast<AllObjects*>(data)->list.push_back(one);
  return 0;
}

// The lowest mapped address of the first object the loader reports, which is the program.
int FirstObject(struct dl_phdr_info* info, size_t, void* data) {
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD)
      lowest = std::min<uintptr_t>(lowest, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  if (lowest != UINTPTR_MAX) *static_cast<uintptr_t*>(data) = lowest;
  return 1;
}

// The program stays where it was mapped for the life of the process, so it is found once
// (module calls ask for it often: every GetModuleHandle(NULL) and file-name query).
HMODULE ProgramModule() {
  static const HMODULE program = [] {
    uintptr_t base = 0;
    dl_iterate_phdr(FirstObject, &base);
    return reinterpret_cast<HMODULE>(base);
  }();
  return program;
}

// The module whose file name (without folder) equals file, without regard to case.
HMODULE FindLoadedByFile(const std::u16string& file) {
  AllObjects all;
  dl_iterate_phdr(Collect, &all);
  for (const auto& o : all.list) {
    std::string name = o.path.substr(o.path.find_last_of('/') + 1);
    if (_wcsicmp(Utf8ToUtf16(name).c_str(), file.c_str()) == 0) return reinterpret_cast<HMODULE>(o.base);
  }
  return nullptr;
}

std::string PathOfModule(HMODULE h) {
  ObjectInfo o = ObjectAt(reinterpret_cast<uintptr_t>(h));
  return o.base == reinterpret_cast<uintptr_t>(h) ? o.path : std::string();
}

// "NAME.DLL" -> "NAME.so": Windows library endings (and none) become .so; ".so" stays.
std::u16string SharedObjectName(std::u16string file) {
  size_t dot = file.find_last_of(u'.');
  std::u16string ext = dot == std::u16string::npos ? u"" : Lower(file.substr(dot));
  if (ext == u".dll" || ext == u".drv" || ext == u".ocx" || ext == u".exe") return file.substr(0, dot) + u".so";
  if (ext == u".so") return file;
  if (!file.empty() && file.back() == u'.') file.pop_back();  // "NAME." means no extension
  return file + u".so";
}

// The file in folder whose name equals file without regard to case.
std::string FindInFolder(const std::string& folder, const std::u16string& file) {
  std::string exact = folder + "/" + Utf16ToUtf8(file);
  struct stat st;
  if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  std::string found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (_wcsicmp(Utf8ToUtf16(e->d_name).c_str(), file.c_str()) == 0) {
        found = folder + "/" + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : path.substr(0, cut ? cut : 1);
}

DllMainProc EntryOf(void* dl, uintptr_t base) {
  void* sym = dlsym(dl, "DllMain");
  if (!sym || ObjectAt(reinterpret_cast<uintptr_t>(sym)).base != base) return nullptr;  // not its own
  return reinterpret_cast<DllMainProc>(sym);
}

HMODULE Load(LPCWSTR name, const void* caller) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  std::u16string n = name;
  bool hasPath = n.find_first_of(u"\\/:") != std::u16string::npos;
  std::string path;
  if (hasPath) {
    // The file is looked for in its folder without regard to case under its library name, so
    // only the folders are matched here.
    std::string host = QxvHostFolderPath(name);
    std::string folder = FolderOf(host);
    std::u16string windowsFile = Utf8ToUtf16(host.substr(host.find_last_of('/') + 1));
    path = FindInFolder(folder, SharedObjectName(windowsFile));
    // A system library named by its path in the system folder ("C:\Windows\System32\x.dll")
    // is the platform family registered under that name, unless a file of that name is there.
    if (path.empty() && folder == QxvHostPath(u"C:\\Windows\\System32")) {
      auto loadable = LoadableSystemNames().find(Lower(windowsFile));
      if (loadable != LoadableSystemNames().end()) {
        ++loadable->second.refs;
        return reinterpret_cast<HMODULE>(loadable->second.base);
      }
      auto sys = SystemNames().find(Lower(windowsFile));
      if (sys != SystemNames().end()) return reinterpret_cast<HMODULE>(sys->second);
    }
  } else {
    std::u16string key = Lower(n.find(u'.') == std::u16string::npos ? n + u".dll" : n);
    auto loadable = LoadableSystemNames().find(key);
    if (loadable != LoadableSystemNames().end()) {
      ++loadable->second.refs;
      return reinterpret_cast<HMODULE>(loadable->second.base);
    }
    auto sys = SystemNames().find(key);
    if (sys != SystemNames().end()) return reinterpret_cast<HMODULE>(sys->second);
    std::u16string file = SharedObjectName(n);
    if (HMODULE already = FindLoadedByFile(file)) {
      auto it = Loaded().find(reinterpret_cast<uintptr_t>(already));
      if (it == Loaded().end()) return already;  // loaded by the host linker: no reference to count
      path = it->second.path;
    } else {
      std::vector<std::string> folders;
      std::string callerPath = ObjectAt(reinterpret_cast<uintptr_t>(caller)).path;
      if (!callerPath.empty()) folders.push_back(FolderOf(callerPath));
      std::string program = PathOfModule(ProgramModule());
      if (!program.empty()) folders.push_back(FolderOf(program));
      folders.push_back(QxvHostPath(u"C:\\Windows\\System32"));
      for (const auto& f : folders) {
        path = FindInFolder(f, file);
        if (!path.empty()) break;
      }
    }
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  struct link_map* lm = nullptr;
  dlinfo(dl, RTLD_DI_LINKMAP, &lm);
  uintptr_t base = ObjectAt(reinterpret_cast<uintptr_t>(lm->l_ld)).base;
  auto it = Loaded().find(base);
  if (it != Loaded().end()) {
    dlclose(dl);  // one host reference per module; the count is ours
    ++it->second.refs;
    return reinterpret_cast<HMODULE>(base);
  }
  Loaded()[base] = Module{dl, path, 1};
  if (DllMainProc entry = EntryOf(dl, base)) {
    HINSTANCE self = reinterpret_cast<HINSTANCE>(base);
    if (!entry(self, DLL_PROCESS_ATTACH, nullptr)) {
      entry(self, DLL_PROCESS_DETACH, nullptr);  // Windows tells a refusing module it is leaving
      Loaded().erase(base);
      dlclose(dl);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  return reinterpret_cast<HMODULE>(base);
}

}  // namespace

__attribute__((noinline)) HMODULE LoadLibraryW(LPCWSTR name) { return Load(name, __builtin_return_address(0)); }
__attribute__((noinline)) HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
  return Load(name, __builtin_return_address(0));
}
__attribute__((noinline)) HMODULE LoadLibraryA(LPCSTR name) {
  std::u16string w = name ? Utf8ToUtf16(name) : u"";
  return Load(name ? w.c_str() : nullptr, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE h) {
  std::unique_lock<std::recursive_mutex> lock(LoaderLock());
  auto it = Loaded().find(reinterpret_cast<uintptr_t>(h));
  if (it == Loaded().end()) {
    for (auto& [name, loadable] : LoadableSystemNames()) {
      if (loadable.base == reinterpret_cast<uintptr_t>(h) && loadable.refs > 0) {
        --loadable.refs;
        return TRUE;
      }
    }
    if (h && ObjectAt(reinterpret_cast<uintptr_t>(h)).base == reinterpret_cast<uintptr_t>(h)) return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--it->second.refs > 0) return TRUE;
  void* dl = it->second.dl;
  if (DllMainProc entry = EntryOf(dl, it->first)) entry(h, DLL_PROCESS_DETACH, nullptr);
  Loaded().erase(reinterpret_cast<uintptr_t>(h));
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) {  // exports by ordinal do not exist here
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!h) h = ProgramModule();
  uintptr_t base = reinterpret_cast<uintptr_t>(h);
  std::string path = PathOfModule(h);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* dl = h == ProgramModule() ? dlopen(nullptr, RTLD_LAZY) : dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  void* sym = dl ? dlsym(dl, name) : nullptr;
  if (dl) dlclose(dl);
  // dlsym also searches the module's dependencies; only the module's own exports count.
  if (!sym || ObjectAt(reinterpret_cast<uintptr_t>(sym)).base != base) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return ProgramModule();
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  std::u16string n = name;
  std::u16string key = Lower(n.find(u'.') == std::u16string::npos ? n + u".dll" : n);
  auto loadable = LoadableSystemNames().find(key);
  if (loadable != LoadableSystemNames().end()) {
    if (loadable->second.refs > 0) return reinterpret_cast<HMODULE>(loadable->second.base);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto sys = SystemNames().find(key);
  if (sys != SystemNames().end()) return reinterpret_cast<HMODULE>(sys->second);
  std::u16string file = n.substr(n.find_last_of(u"\\/") == std::u16string::npos ? 0 : n.find_last_of(u"\\/") + 1);
  if (HMODULE h = FindLoadedByFile(SharedObjectName(file))) return h;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR nameOrAddress, HMODULE* module) {
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HMODULE h;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    ObjectInfo o = ObjectAt(reinterpret_cast<uintptr_t>(nameOrAddress));
    h = reinterpret_cast<HMODULE>(o.base);
  } else {
    h = GetModuleHandleW(nameOrAddress);
  }
  *module = h;
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!(flags & (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN))) {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    auto it = Loaded().find(reinterpret_cast<uintptr_t>(h));
    if (it != Loaded().end()) ++it->second.refs;
  }
  return TRUE;
}

// The setting QXV_HOSTPROGRAM names the program a process stands for ("explorer.exe",
// "EXCEL.EXE"): the program's file name answers that name in the program's own folder.
static std::u16string ProgramFileName(const std::string& path) {
  std::u16string w = QxvWindowsPath(path);
  const char* host = getenv("QXV_HOSTPROGRAM");
  if (!host || !*host || strchr(host, '/') || strchr(host, '\\')) return w;
  size_t slash = w.find_last_of(u"\\/");  // a path outside the root keeps its slashes
  return w.substr(0, slash == std::u16string::npos ? 0 : slash + 1) + Utf8ToUtf16(host);
}

DWORD GetModuleFileNameW(HMODULE h, LPWSTR buffer, DWORD size) {
  HMODULE which = h ? h : ProgramModule();
  std::string path = PathOfModule(which);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::u16string w = which == ProgramModule() ? ProgramFileName(path) : QxvWindowsPath(path);
  if (!buffer || !size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (w.size() >= size) {  // cut and terminated, answering the size (as Windows 6 and later)
    std::copy(w.begin(), w.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(w.begin(), w.end(), buffer);
  buffer[w.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return (DWORD)w.size();
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

namespace {
int g_actCtx;
}
HANDLE CreateActCtxW(PCACTCTXW context) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return &g_actCtx;
}
BOOL ActivateActCtx(HANDLE, ULONG_PTR* cookie) {
  if (cookie) *cookie = 1;
  return TRUE;
}
BOOL DeactivateActCtx(DWORD, ULONG_PTR) { return TRUE; }
void ReleaseActCtx(HANDLE) {}

void QxvRegisterSystemModule(LPCWSTR name, const void* address) {
  if (!name) return;
  ObjectInfo o = ObjectAt(reinterpret_cast<uintptr_t>(address));
  if (!o.base) return;
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  SystemNames()[Lower(name)] = o.base;
}

void QxvRegisterLoadableSystemModule(LPCWSTR name, const void* address) {
  if (!name) return;
  ObjectInfo o = ObjectAt(reinterpret_cast<uintptr_t>(address));
  if (!o.base) return;
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  LoadableSystemNames()[Lower(name)].base = o.base;
}

namespace {
// This family answers for the kernel's and the shell path helpers' library names.
[[maybe_unused]] const bool g_registered = [] {
  for (const WCHAR* n : {u"kernel32.dll", u"kernelbase.dll", u"shlwapi.dll"})
    QxvRegisterSystemModule(n, reinterpret_cast<const void*>(&GetLastError));
  return true;
}();
}  // namespace
