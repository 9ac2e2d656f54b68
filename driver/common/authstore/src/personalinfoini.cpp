// The personal-information file reader: the whole file in one code page, split at CR LF, and
// key lookups in a section.
#include "personalinfoini.h"

#include <cstring>
#include <new>
#include <vector>

#include "uicipher.h"
#include "winfile.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// Loads a small text file into a linked list of lines and answers section and key lookups from
// that list. LoadFile reads the bytes, converts them to UTF-16 and appends one node for each line,
// and GetString parses the lines afresh on each call. LoadFile therefore has to run first, and a
// second load adds its lines behind those of the first. The buffers that held file text are wiped
// before they are released.
constexpr int kTextChars = 260;

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

const WCHAR* SkipBlanks(const WCHAR* s) {
  while (IsBlank(*s)) ++s;
  return s;
}

// Copies [begin, end) into a 260-unit buffer, cut to 259.
void CopyCut(const WCHAR* begin, const WCHAR* end, WCHAR out[kTextChars]) {
  size_t n = static_cast<size_t>(end - begin);
  if (n > kTextChars - 1) n = kTextChars - 1;
  std::memcpy(out, begin, n * sizeof(WCHAR));
  out[n] = 0;
}

// A section line: "[" after the blanks and a closing "]"; its name into out.
bool SectionName(const WCHAR* line, WCHAR out[kTextChars]) {
  // Text after the closing bracket is ignored and blanks inside the brackets stay, so "[ A ] x"
  // gives " A ".
  const WCHAR* s = SkipBlanks(line);
  if (*s != u'[') return false;
  const WCHAR* close = s + 1;
  while (*close && *close != u']') ++close;
  if (!*close) return false;
  CopyCut(s + 1, close, out);
  return true;
}

// A key line: key before "=" without trailing blanks; value after it without blanks around and
// without a pair of enclosing quotes.
bool KeyLine(const WCHAR* line, WCHAR key[kTextChars], WCHAR value[kTextChars]) {
  const WCHAR* s = SkipBlanks(line);
  if (*s == u';' || *s == u'[') return false;
  // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c".
  const WCHAR* eq = s;
  while (*eq && *eq != u'=') ++eq;
  if (!*eq) return false;
  const WCHAR* keyEnd = eq;
  while (keyEnd > s && IsBlank(keyEnd[-1])) --keyEnd;
  CopyCut(s, keyEnd, key);
  const WCHAR* v = SkipBlanks(eq + 1);
  const WCHAR* vEnd = v + lstrlenW(v);
  while (vEnd > v && IsBlank(vEnd[-1])) --vEnd;
  // Blanks go before the quotes do, so blanks inside the quotes survive. The length test keeps a
  // lone quote from counting as both ends of a pair.
  if (vEnd - v >= 2 && *v == u'"' && vEnd[-1] == u'"') {
    ++v;
    --vEnd;
  }
  CopyCut(v, vEnd, value);
  return true;
}

}  // namespace

struct PersonalInfoIniReader::Line {
  virtual ~Line() {
    if (text) {
      WipeSecret(text, (static_cast<size_t>(lstrlenW(text)) + 1) * sizeof(WCHAR));
      delete[] text;
    }
  }
  WCHAR* text = nullptr;
  Line* next = nullptr;
};

// A Line does not free its successor, so next is fetched before the node is deleted.
PersonalInfoIniReader::~PersonalInfoIniReader() {
  while (first_) {
    Line* next = first_->next;
    delete first_;
    first_ = next;
  }
}

int PersonalInfoIniReader::LoadFile(LPCWSTR fileName, UINT codePage) {
  // Sharing for reading only keeps writers out while the file is open, so the size taken below
  // stays true.
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high || size > kPersonalInfoIniMaxBytes) {
    CloseHandle(file);
    return 0;
  }
  std::vector<char> bytes(size + 1, 0);
  DWORD done = 0;
  while (done < size) {
    DWORD got = 0;
    // A read that succeeds with zero bytes would make this loop run for ever, so it counts as a
    // failure.
    if (!ReadFile(file, bytes.data() + done, size - done, &got, nullptr) || got == 0) {
      CloseHandle(file);
      WipeSecret(bytes.data(), bytes.size());
      return 0;
    }
    done += got;
  }
  CloseHandle(file);

  // One unit is reserved per byte. A conversion that needs more room fails, and so does the load.
  // An empty file skips the conversion and loads as no lines with result 1.
  std::vector<WCHAR> wide(static_cast<size_t>(size) + 1, 0);
  int units = size ? MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(size), wide.data(),
                                         static_cast<int>(size))
                   : 0;
  WipeSecret(bytes.data(), bytes.size());
  if (size && units <= 0) return 0;

  int result = 1;
  const WCHAR* text = wide.data();
  const WCHAR* end = text + units;
  const WCHAR* start = text;
  // "a", CR LF, CR LF, "b" gives three lines, the middle one empty. A CR LF at the very end adds
  // no empty line, and a lone CR or LF stays in its line.
  while (start < end) {
    const WCHAR* stop = start;
    while (stop < end && !(stop[0] == u'\r' && stop + 1 < end && stop[1] == u'\n')) ++stop;
    Line* line = new (std::nothrow) Line;
    WCHAR* copy = line ? new (std::nothrow) WCHAR[stop - start + 1] : nullptr;
    if (!copy) {
      delete line;
      result = 0;
      break;
    }
    std::memcpy(copy, start, (stop - start) * sizeof(WCHAR));
    copy[stop - start] = 0;
    line->text = copy;
    if (last_)
      last_->next = line;
    else
      first_ = line;
    last_ = line;
    start = stop < end ? stop + 2 : end;
  }
  WipeSecret(wide.data(), wide.size() * sizeof(WCHAR));
  return result;
}

// Returns the number of units copied without the terminator. A missing section gives 0 and leaves
// buffer alone, while a missing key gives defaultText, or an empty text when that is null.
int PersonalInfoIniReader::GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer,
                                     int bufferChars) {
  if (!buffer || bufferChars <= 0 || !section || !key) return 0;
  WCHAR name[kTextChars], k[kTextChars], v[kTextChars];
  const Line* line = first_;
  for (; line; line = line->next)
    if (SectionName(line->text, name) && lstrcmpiW(name, section) == 0) break;
  if (!line) return 0;
  const WCHAR* found = nullptr;
  // The search ends at the first line KeyLine refuses: a section header, a line starting with ";"
  // or one without "=", which includes a blank line.
  for (line = line->next; line && KeyLine(line->text, k, v); line = line->next) {
    if (lstrcmpiW(k, key) == 0) {
      found = v;
      break;
    }
  }
  const WCHAR* answer = found ? found : defaultText ? defaultText : u"";
  int n = lstrlenW(answer);
  if (n > bufferChars - 1) n = bufferChars - 1;
  std::memcpy(buffer, answer, n * sizeof(WCHAR));
  buffer[n] = 0;
  // The answer may point into v, so the wipe has to follow the copy.
  WipeSecret(v, sizeof v);
  return n;
}
