// The stand-in preview program: "QXVJOBVW.exe LAUNCHFILE". Appends to %TEMP%\QXVJOBVW.log the
// line "launch <path>", the launch file's lines (read as UTF-16LE, written as UTF-8) and "end".
// Arguments beyond the one it takes are recorded as "argument <text>" lines before "end" (a
// command line that split a path shows so). Exit 0 when the file was read and recorded, 1
// without an argument, 2 when a file failed.
#include <string>
#include <vector>

#include "windows.h"
#include "winenv.h"
#include "winfile.h"
#include "wstr.h"

namespace {

bool ReadWhole(const std::u16string& path, std::vector<BYTE>* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BYTE chunk[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got) bytes->insert(bytes->end(), chunk, chunk + got);
  CloseHandle(file);
  return ok;
}

bool Append(const std::string& text) {
  WCHAR log[MAX_PATH] = {};
  DWORD n = ExpandEnvironmentStringsW(u"%TEMP%\\QXVJOBVW.log", log, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return false;
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::string extra;
  for (int i = 2; i < argc; ++i) extra += "argument " + std::string(argv[i]) + "\n";
  const std::u16string path = Utf8ToUtf16(argv[1]);
  std::vector<BYTE> bytes;
  if (!ReadWhole(path, &bytes) || bytes.size() % 2) {
    Append("launch " + std::string(argv[1]) + "\nunreadable\n" + extra + "end\n");
    return 2;
  }
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += (char16_t)(bytes[i] | (bytes[i + 1] << 8));
  return Append("launch " + std::string(argv[1]) + "\n" + Utf16ToUtf8(text) + "\n" + extra + "end\n") ? 0 : 2;
}
