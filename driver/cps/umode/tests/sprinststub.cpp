// A user-interface library with the settings exports but without the personal-information
// import: what the escapes of the rendering plug-in reach in the tests.
#include <cstring>
#include <string>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string& Last() {
  static std::string last;
  return last;
}
int Answer(const char* kind, const char* printer, const char* file) {
  Last() = std::string(kind) + "|" + printer + "|" + file;
  return (int)std::strlen(printer) * 100 + (int)std::strlen(file);
}
}  // namespace

STUB_EXPORT int SPRINST_SettingExport(const char* printer, const char* file) { return Answer("export", printer, file); }
STUB_EXPORT int SPRINST_SettingImport(const char* printer, const char* file) { return Answer("import", printer, file); }
STUB_EXPORT int SPRINST_DefaultSetting(const char* printer, const char* file) { return Answer("default", printer, file); }
STUB_EXPORT const char* SPRINST_GetErrorMsg(int code) { return code == 3 ? "The settings file is damaged." : ""; }
