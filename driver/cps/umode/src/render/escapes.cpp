// The private escapes of the rendering plug-in and the settings exports of the user-interface
// library reached through them; every other escape goes to the core.
#include <cstring>
#include <string>

#include "drawhooks.h"
#include "privatedevmode.h"
#include "winfile.h"
#include "winmodule.h"
#include "winhandle.h"
#include "winsync.h"
#include "wstr.h"

namespace {

// Answers the private escapes from the per-device state and sends the rest to the saved core
// function. OEMEscape picks the case by escape code; the suppression flag it sets is read by the
// drawing hooks, and the handle it stores is the one OEMEndDoc may close. Settings escapes go
// through CallSprinstByEscape, which loads the user-interface library for one call and releases it
// again. An answer of 0 means refused or not supported. The input size below covers two full path
// fields, the file first and then the printer.
constexpr ULONG kSettingsInputBytes = 2 * ESCAPE_PATH_BYTES;
constexpr size_t kLibraryPathChars = 259;

typedef int (*SprinstFileFn)(LPCSTR printerName, LPCSTR filePath);
typedef LPCSTR (*SprinstMessageFn)(int code);

// The order follows the escape codes, since the code minus ESCAPE_SETTING_EXPORT is the index; the
// five codes must stay consecutive.
const char* const kSprinstNames[] = {"SPRINST_SettingExport", "SPRINST_SettingImport", "SPRINST_PersonalInfoImport",
                                     "SPRINST_DefaultSetting", "SPRINST_GetErrorMsg"};

bool IsSprinstEscape(ULONG escape) { return escape >= ESCAPE_SETTING_EXPORT && escape <= ESCAPE_ERROR_MESSAGE; }

// The escapes whose support the pass-through switch of the private block withdraws.
bool IsPassThroughEscape(ULONG escape) {
  for (ULONG e : {19u, 37u, 38u, 4115u, 4117u, 4568u})
    if (escape == e) return true;
  return false;
}

// A text of at most 4,095 bytes ended inside its field.
std::string FieldText(const BYTE* field) { return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), ESCAPE_PATH_BYTES - 1)); }

// The settings file must be an absolute path naming a regular file, or a new file in an existing
// folder: no folder, device or relative path reaches the settings exports.
bool IsSettingsFilePath(const std::string& path) {
  // "/data/../x" and "/data/.." are refused, while a name such as "/data/a..b" passes.
  if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos ||
      (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
    return false;
  std::u16string wide = Utf8ToUtf16(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // For a file that does not exist yet, the folder decides. "/x.dat" has its slash at 0, so the
  // folder is set to "/" instead of an empty text, and a path ending in a slash names no file.
  size_t slash = wide.find_last_of(u'/');
  if (slash == std::u16string::npos || slash + 1 == wide.size()) return false;
  std::u16string folder = slash == 0 ? u"/" : wide.substr(0, slash);
  DWORD folderAttributes = GetFileAttributesW(folder.c_str());
  return folderAttributes != INVALID_FILE_ATTRIBUTES && (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

ULONG ForwardEscape(OemPdev* pdev, SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out) {
  auto core = pdev ? reinterpret_cast<PFN_DrvEscape>(pdev->hooks[kDrvEscape]) : nullptr;
  return core ? core(surface, escape, inSize, in, outSize, out) : 0;
}

HMODULE OwnModule() { return Render().instance; }

}  // namespace

ULONG CallSprinstByEscape(HMODULE module, LPCWSTR libraryName, ULONG escape, ULONG inSize, const void* in,
                          ULONG outSize, void* out) {
  WCHAR self[MAX_PATH] = {};
  DWORD n = module ? GetModuleFileNameW(module, self, MAX_PATH) : 0;
  // A length equal to the buffer size means the path was cut off, so it cannot be used to find the
  // folder.
  if (n == 0 || n >= MAX_PATH || !libraryName) return 0;
  std::u16string path(self, n);
  size_t cut = path.find_last_of(u"\\/");
  // Only the file name is replaced, so the library is loaded from the module's own folder:
  // "/opt/d/a.so" leads to "/opt/d/" plus libraryName.
  path = (cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1)) + libraryName;
  if (path.size() > kLibraryPathChars) return 0;
  HMODULE library = LoadLibraryW(path.c_str());
  if (!library) return 0;
  ULONG answer = 0;
  if (escape == QUERYESCSUPPORT) {
    if (in && inSize >= 2) {
      USHORT asked = 0;
      std::memcpy(&asked, in, sizeof asked);
      // Support is claimed only if the library really exports the function.
      if (IsSprinstEscape(asked))
        answer = GetProcAddress(library, kSprinstNames[asked - ESCAPE_SETTING_EXPORT]) ? 1 : 0;
    }
  } else if (escape >= ESCAPE_SETTING_EXPORT && escape <= ESCAPE_DEFAULT_SETTING) {
    auto fn = reinterpret_cast<SprinstFileFn>(GetProcAddress(library, kSprinstNames[escape - ESCAPE_SETTING_EXPORT]));
    if (fn && in && inSize >= kSettingsInputBytes && out && outSize >= 4) {
      const BYTE* bytes = static_cast<const BYTE*>(in);
      std::string file = FieldText(bytes), printer = FieldText(bytes + ESCAPE_PATH_BYTES);
      if (IsSettingsFilePath(file) && !printer.empty()) {
        int result = fn(printer.c_str(), file.c_str());
        std::memcpy(out, &result, sizeof result);
        // An answer of 1 says that the export was called; whether it succeeded is in the result
        // written to out.
        answer = 1;
      }
    }
  } else if (escape == ESCAPE_ERROR_MESSAGE) {
    auto fn = reinterpret_cast<SprinstMessageFn>(GetProcAddress(library, kSprinstNames[4]));
    if (fn && in && inSize >= 4 && out && outSize > 0) {
      int code = 0;
      std::memcpy(&code, in, sizeof code);
      LPCSTR text = fn(code);
      std::memset(out, 0, outSize);
      // The text is copied before the library is released, as it may lie in the library's memory.
      // One byte is kept for the terminator, so an outSize of 1 gives an empty text.
      if (text) std::memcpy(out, text, strnlen(text, outSize - 1));
      answer = 1;
    }
  }
  // No branch after the load returns early, so each successful load is matched here.
  FreeLibrary(library);
  return answer;
}

extern "C" ULONG OEMEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out) {
  PDEVOBJ devobj = surface ? static_cast<PDEVOBJ>(surface->dhpdev) : nullptr;
  OemPdev* pdev = devobj ? static_cast<OemPdev*>(devobj->pdevOEM) : nullptr;
  if (!pdev) return 0;
  switch (escape) {
    case ESCAPE_COPY_DOCDMODE:
      if (!out || outSize < sizeof(DocDMode) || !devobj->pOEMDM) return 0;
      std::memcpy(out, devobj->pOEMDM, sizeof(DocDMode));
      return 1;
    case ESCAPE_COPY_OEMPDEV:
      if (!out || outSize < OEMPDEV_SIZE) return 0;
      // Clearing first gives the caller zeros in the part beyond the structure, which must not be
      // larger than OEMPDEV_SIZE.
      std::memset(out, 0, OEMPDEV_SIZE);
      std::memcpy(out, pdev, sizeof(OemPdev));
      return 1;
    case ESCAPE_SET_HANDLE: {
      if (!in || inSize < 4) return 0;
      // The whole handle when the input holds one; a value that names no open handle of the
      // process is refused, so the end of the document never closes a stranger's handle.
      HANDLE handle = nullptr;
      if (inSize >= sizeof(HANDLE)) {
        std::memcpy(&handle, in, sizeof handle);
      } else {
        int32_t value = 0;
        std::memcpy(&value, in, sizeof value);
        // A 4-byte value is sign-extended, so 0xFFFFFFFF becomes -1 and is refused below.
        handle = reinterpret_cast<HANDLE>((intptr_t)value);
      }
      DWORD flags = 0;
      // A refused value leaves the handle stored earlier in place.
      if (!handle || handle == reinterpret_cast<HANDLE>(-1) || !GetHandleInformation(handle, &flags)) return 0;
      pdev->escapeHandle = handle;
      return 1;
    }
    case ESCAPE_SUPPRESS:
    case ESCAPE_SUPPRESS_2:
      // No case in this switch clears the flag again.
      pdev->suppressDrawing = 1;
      return 1;
    case ESCAPE_IS_SUPPRESSED:
    case ESCAPE_IS_SUPPRESSED_2:
      return pdev->suppressDrawing ? 1 : 0;
    case QUERYESCSUPPORT: {
      if (!in || inSize < 2) return ForwardEscape(pdev, surface, escape, inSize, in, outSize, out);
      USHORT asked = 0;
      std::memcpy(&asked, in, sizeof asked);
      if (IsSprinstEscape(asked)) return CallSprinstByEscape(OwnModule(), u"QXVUIPRC.DLL", escape, inSize, in, outSize, out);
      const auto* doc = static_cast<const DocDMode*>(devobj->pOEMDM);
      // The switch affects only this query; the escape itself, when sent, still goes to the core.
      if (IsPassThroughEscape(asked) && doc && doc->bPassthruOff != 0) return 0;
      return ForwardEscape(pdev, surface, escape, inSize, in, outSize, out);
    }
    default:
      if (IsSprinstEscape(escape)) return CallSprinstByEscape(OwnModule(), u"QXVUIPRC.DLL", escape, inSize, in, outSize, out);
      return ForwardEscape(pdev, surface, escape, inSize, in, outSize, out);
  }
}
