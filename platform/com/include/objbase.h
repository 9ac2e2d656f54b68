// The COM run-time: apartments, object creation, class registration and GUID text.
#pragma once

#include "objbase_mem.h"  // CoTaskMemAlloc, CoTaskMemRealloc, CoTaskMemFree
#include "objidl.h"
#include "oleauto.h"
#include "unknwn.h"

typedef CLSID* LPCLSID;
typedef IID* LPIID;

enum COINIT {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};
enum CLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
  CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
  CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};
enum REGCLS { REGCLS_SINGLEUSE = 0, REGCLS_MULTIPLEUSE = 1, REGCLS_MULTI_SEPARATE = 2 };

#define CO_E_CLASSSTRING _HRESULT_TYPEDEF_(0x800401F3L)

// Per thread: the first call answers S_OK, later calls of the same model S_FALSE, a call of the
// other model RPC_E_CHANGED_MODE. Every successful call is matched by one CoUninitialize.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// Creates an object of a class the process knows: classes registered with CoRegisterClassObject
// first, then the in-process servers of the platform layer (the XML document and SAX reader,
// the imaging factory), each loaded from the folder of this library. The calling thread must
// have initialised COM (else CO_E_NOTINITIALIZED); aggregation is not supported.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid, LPVOID* object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID reserved, REFIID riid, LPVOID* object);
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD clsContext, DWORD flags, LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// A random (version 4) GUID from the operating system's cryptographic source.
HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case: 38 characters and the terminator.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
// The same text in a block of the COM task allocator, freed by the caller with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Parses the braced form (case-insensitive hexadecimal); CO_E_CLASSSTRING (E_INVALIDARG for
// IIDFromString) when the text is not one.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

// The current time as a FILETIME (100-nanosecond intervals since 1601-01-01, UTC).
HRESULT CoFileTimeNow(FILETIME* now);
