// The product version of a file, from its version resource.
#include "hostinfo.h"
#include "hostutil.h"
#include "objbase.h"
#include "winformat.h"
#include "winver.h"

using hostutil::CopyIfFits;
using hostutil::TaskBlock;

// Reads the whole version resource into one block, then asks it for the version text of each
// listed translation. S_OK also covers a file where no version was found or fitted; the buffer is
// then as the caller left it.
HRESULT GetFileProductVersion(LPCWSTR path, LPWSTR buffer, DWORD capacity) {
  if (!path || !buffer || capacity == 0) return E_FAIL;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeExW(0, path, &handle);
  if (size == 0) return E_FAIL;
  TaskBlock block(size);
  if (!block.p || !GetFileVersionInfoExW(0, path, 0, size, block.p)) return E_FAIL;
  // One entry of the translation table is two WORDs, so 8 bytes hold two translations.
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.p, u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations), &bytes) ||
      !translations)
    return E_FAIL;
  for (UINT i = 0; i < bytes / sizeof(Translation); ++i) {
    WCHAR key[64];
    // Language 0x0409 with code page 0x04b0 asks for "\StringFileInfo\040904b0\ProductVersion".
    if (FAILED(StringCchPrintfW(key, ARRAYSIZE(key), u"\\StringFileInfo\\%04x%04x\\ProductVersion",
                                translations[i].language, translations[i].codePage)))
      continue;
    LPWSTR version = nullptr;
    UINT chars = 0;
    if (VerQueryValueW(block.p, key, reinterpret_cast<LPVOID*>(&version), &chars) && version)
      CopyIfFits(buffer, capacity, version);  // a later translation overwrites an earlier one
  }
  return S_OK;
}

