// The COM run-time of the process: per-thread initialisation, the class table behind
// CoCreateInstance and CoGetClassObject, and the time function.
#include <dlfcn.h>

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "comref.h"
#include "objbase.h"

namespace {

struct Apartment {
  int count = 0;
  DWORD model = 0;
};
thread_local Apartment t_apartment;

bool Initialised() { return t_apartment.count > 0; }

// In-process servers of the platform layer: a library beside this one and its class-object
// entry (the contract of DllGetClassObject). Each is asked in turn; a library that does not serve
// the class answers CLASS_E_CLASSNOTAVAILABLE, and one that is not built is passed over.
struct InprocServer {
  const char* library;
  const char* entry;
};
typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

const InprocServer kServers[] = {
    {"libqxv_xml.so", "QxvXmlGetClassObject"},          // DOMDocument60, SAXXMLReader60
    {"libqxv_imaging.so", "QxvImagingGetClassObject"},  // the imaging factory
};

struct Registration {
  DWORD cookie;
  GUID clsid;
  IUnknown* factory;
};
std::mutex g_lock;
std::vector<Registration> g_registered;
DWORD g_nextCookie = 1;

std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&CoCreateInstance), &info) || !info.dli_fname) return std::string();
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HRESULT ServerClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  const std::string folder = OwnFolder();
  for (const InprocServer& s : kServers) {
    // A server linked into the process is used as it is; otherwise it is loaded from this
    // library's folder and stays loaded for the life of the process.
    auto fn = reinterpret_cast<GetClassObjectFn>(dlsym(RTLD_DEFAULT, s.entry));
    if (!fn) {
      void* lib = dlopen((folder + s.library).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (lib) fn = reinterpret_cast<GetClassObjectFn>(dlsym(lib, s.entry));
    }
    if (!fn) continue;
    HRESULT hr = fn(clsid, riid, object);
    if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  }
  return REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  DWORD model = coInit & COINIT_APARTMENTTHREADED;
  if (t_apartment.count > 0) {
    if (t_apartment.model != model) return RPC_E_CHANGED_MODE;
    ++t_apartment.count;
    return S_FALSE;
  }
  t_apartment.count = 1;
  t_apartment.model = model;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_apartment.count > 0) --t_apartment.count;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID, REFIID riid, LPVOID* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (!Initialised()) return CO_E_NOTINITIALIZED;
  if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (const Registration& r : g_registered)
      if (IsEqualGUID(r.clsid, clsid)) return r.factory->QueryInterface(riid, object);
  }
  return ServerClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  ComRef<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, factory.OutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, riid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD, DWORD, LPDWORD cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(g_lock);
  factory->AddRef();
  *cookie = g_nextCookie++;
  g_registered.push_back({*cookie, clsid, factory});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (auto it = g_registered.begin(); it != g_registered.end(); ++it) {
      if (it->cookie == cookie) {
        factory = it->factory;
        g_registered.erase(it);
        break;
      }
    }
  }
  if (!factory) return E_INVALIDARG;
  factory->Release();
  return S_OK;
}

HRESULT CoFileTimeNow(FILETIME* now) {
  if (!now) return E_INVALIDARG;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds between 1601-01-01 and 1970-01-01.
  ULONGLONG ticks = (ULONGLONG(ts.tv_sec) + 11644473600ull) * 10000000ull + ULONGLONG(ts.tv_nsec) / 100;
  now->dwLowDateTime = DWORD(ticks);
  now->dwHighDateTime = DWORD(ticks >> 32);
  return S_OK;
}
