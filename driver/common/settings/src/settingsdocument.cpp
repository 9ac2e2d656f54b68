#include "settingsdocument.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "wstr.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::u16string Cut(std::u16string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

bool Empty(LPCWSTR s) { return !s || !*s; }

SettingsLine* MakeLine(const std::u16string& text) {
  auto* line = new SettingsLine;
  line->text = text;
  std::u16string trimmed = Trim(text);
  if (!trimmed.empty() && trimmed[0] == u';') {
    line->kind = kSettingsComment;
    return line;
  }
  size_t eq = trimmed.find(u'=');
  if (eq != std::u16string::npos) {
    line->key = Cut(Trim(trimmed.substr(0, eq)), kSettingsKeyValueMax);
    line->value = Cut(Trim(trimmed.substr(eq + 1)), kSettingsKeyValueMax);
  } else {
    line->key = Cut(text, kSettingsKeyValueMax);
  }
  line->kind = line->key.empty() ? kSettingsKeyless : kSettingsSetting;
  return line;
}

bool PlainKeyOrValue(LPCWSTR t) {
  size_t n = wcslen(t);
  return n > 0 && !IsBlank(t[0]) && !IsBlank(t[n - 1]) && n <= kSettingsKeyValueMax;
}

// The line "key=value" built from parts that need no trimming, as MakeLine would read it.
SettingsLine* MakeSettingLine(LPCWSTR key, LPCWSTR value) {
  if (!PlainKeyOrValue(key) || !PlainKeyOrValue(value) || key[0] == u';' || wcschr(key, u'='))
    return MakeLine(std::u16string(key) + u"=" + value);
  auto* line = new SettingsLine;
  line->key = key;
  line->value = value;
  line->text.reserve(line->key.size() + 1 + line->value.size());
  line->text.append(line->key).append(1, u'=').append(line->value);
  line->kind = kSettingsSetting;
  return line;
}

SettingsSection* AppendSection(SettingsDocument* doc, const std::u16string& name) {
  auto* s = new SettingsSection;
  s->name = Cut(name, kSettingsSectionNameMax);
  s->prev = doc->last;
  if (doc->last) doc->last->next = s;
  else doc->first = s;
  doc->last = s;
  doc->index.emplace(std::u16string_view(s->name), s);
  return s;
}

void AppendLine(SettingsSection* s, SettingsLine* line) {
  line->prev = s->last;
  if (s->last) s->last->next = line;
  else s->first = line;
  s->last = line;
  if (line->kind == kSettingsSetting) s->index.emplace(std::u16string_view(line->key), line);
}

// The name of a header line, or false when the line is none.
bool HeaderName(const std::u16string& line, std::u16string* name) {
  std::u16string t = Trim(line);
  if (t.size() < 3 || t[0] != u'[') return false;
  size_t close = t.find(u']', 2);
  if (close == std::u16string::npos) return false;
  *name = t.substr(1, close - 1);
  return true;
}

template <typename F>
BOOL Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // namespace

SettingsDocument* CreateSettingsDocument() {
  auto* doc = new (std::nothrow) SettingsDocument;
  if (!doc) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return doc;
}

void FreeSettingsDocument(SettingsDocument* doc) {
  if (!doc) return;
  for (SettingsSection* s = doc->first; s;) {
    for (SettingsLine* l = s->first; l;) {
      SettingsLine* n = l->next;
      delete l;
      l = n;
    }
    SettingsSection* n = s->next;
    delete s;
    s = n;
  }
  delete doc;
}

SettingsDocument* ParseSettingsText(LPCWSTR text, size_t length) {
  if (!text || length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SettingsDocument* doc = CreateSettingsDocument();
  if (!doc) return nullptr;
  try {
    SettingsSection* current = nullptr;
    size_t pos = 0;
    while (pos < length) {
      size_t end = pos;
      while (end < length && !(text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n')) ++end;
      std::u16string line(text + pos, end - pos);
      pos = end < length ? end + 2 : length;
      std::u16string name;
      if (HeaderName(line, &name)) {
        current = AppendSection(doc, name);
        continue;
      }
      if (!current) current = AppendSection(doc, u"");
      AppendLine(current, MakeLine(line));
    }
  } catch (const std::bad_alloc&) {
    FreeSettingsDocument(doc);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return doc;
}

SettingsDocument* ParseSettingsTextBytes(LPCWSTR text, size_t byteLength) {
  return ParseSettingsText(text, byteLength / 2);
}

LPWSTR SettingsDocumentToText(const SettingsDocument* doc, size_t* byteLength) {
  if (byteLength) *byteLength = 0;
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::u16string out;
    const SettingsLine* lastWritten = nullptr;
    for (const SettingsSection* s = doc->first; s; s = s->next) {
      if (!s->name.empty()) {
        out += u'[';
        out += s->name;
        out += u"]\r\n";
      }
      for (const SettingsLine* l = s->first; l; l = l->next) {
        out += l->text;
        out += u"\r\n";
        lastWritten = l;
      }
      if (s->next && lastWritten && lastWritten->kind == kSettingsSetting) out += u"\r\n";
    }
    if (out.empty()) return nullptr;
    auto* text = new WCHAR[out.size()];
    memcpy(text, out.data(), out.size() * sizeof(WCHAR));
    if (byteLength) *byteLength = out.size() * sizeof(WCHAR);
    return text;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

SettingsSection* FindSettingsSection(const SettingsDocument* doc, LPCWSTR name) {
  if (!doc || !name) return nullptr;
  auto it = doc->index.find(std::u16string_view(name));
  return it == doc->index.end() ? nullptr : it->second;
}

SettingsLine* FindSettingsKey(const SettingsSection* section, LPCWSTR key) {
  if (!section || Empty(key)) return nullptr;
  auto it = section->index.find(std::u16string_view(key));
  return it == section->index.end() ? nullptr : it->second;
}

BOOL HasSettingsKey(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key) {
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Empty(section) || Empty(key)) return FALSE;
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  return l && !l->value.empty();
}

BOOL GetSettingsString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                       LPWSTR dest, size_t size) {
  if (!doc || Empty(section) || Empty(key) || !dest || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(dest, 0, size * sizeof(WCHAR));
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  const WCHAR* src = (l && !l->value.empty()) ? l->value.c_str() : (defaultValue ? defaultValue : u"");
  size_t n = wcsnlen(src, size - 1);
  memcpy(dest, src, n * sizeof(WCHAR));
  return TRUE;
}

BOOL SetSettingsString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!doc || Empty(section) || Empty(key) || Empty(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded([&] {
    std::unique_ptr<SettingsLine> line(MakeSettingLine(key, value));
    SettingsSection* s = FindSettingsSection(doc, section);
    if (!s) s = AppendSection(doc, section);
    SettingsLine* old = FindSettingsKey(s, key);
    SettingsLine* l = line.release();
    if (!old) {
      AppendLine(s, l);
      return TRUE;
    }
    l->prev = old->prev;
    l->next = old->next;
    if (old->prev) old->prev->next = l;
    else s->first = l;
    if (old->next) old->next->prev = l;
    else s->last = l;
    s->index.erase(std::u16string_view(old->key));
    s->index.emplace(std::u16string_view(l->key), l);
    delete old;
    return TRUE;
  });
}

std::u16string QuoteSettingsText(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    switch (c) {
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'"': case u'\'': case u'\\': out += u'\\'; out += c; break;
      default: out += c;
    }
  }
  out += u'"';
  return out;
}

BOOL SetSettingsQuotedString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded([&] { return SetSettingsString(doc, section, key, QuoteSettingsText(value).c_str()); });
}

void UnquoteSettingsValue(std::u16string_view raw, LPWSTR dest, size_t size) {
  if (raw.size() > kSettingsKeyValueMax) raw = raw.substr(0, kSettingsKeyValueMax);
  size_t whole = raw.size();
  if (!raw.empty() && raw[0] == u'"') {
    raw.remove_prefix(1);
    if (whole >= 2 && raw.back() == u'"') raw.remove_suffix(1);
  }
  memset(dest, 0, size * sizeof(WCHAR));
  size_t w = 0;
  for (size_t i = 0; i < raw.size() && w < size - 1; ++i) {
    if (raw[i] != u'\\') {
      dest[w++] = raw[i];
      continue;
    }
    if (i + 1 >= raw.size()) break;
    WCHAR n = raw[++i];
    switch (n) {
      case u'"': case u'\'': case u'\\': dest[w++] = n; break;
      case u'n': dest[w++] = u'\n'; break;
      case u'r': dest[w++] = u'\r'; break;
      default: break;
    }
  }
}

BOOL GetSettingsQuotedString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPWSTR dest, size_t size) {
  if (!dest || size == 0 || !doc || Empty(section) || Empty(key)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  if (!l || l->value.empty()) return TRUE;
  UnquoteSettingsValue(l->value, dest, size);
  return TRUE;
}

BOOL SetSettingsAnsiString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCSTR value) {
  if (!value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded([&] {
    int bytes = (int)strlen(value);
    std::u16string wide;
    if (bytes > 0) {
      int n = MultiByteToWideChar(CP_ACP, 0, value, bytes, nullptr, 0);
      if (n <= 0) return FALSE;
      wide.resize(n);
      if (MultiByteToWideChar(CP_ACP, 0, value, bytes, wide.data(), n) != n) return FALSE;
    }
    return SetSettingsQuotedString(doc, section, key, wide.c_str());
  });
}

BOOL GetSettingsAnsiString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPSTR dest, size_t bytes) {
  if (!dest || bytes == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR wide[kSettingsKeyValueMax + 1] = {};
  if (!GetSettingsQuotedString(doc, section, key, wide, kSettingsKeyValueMax + 1)) return FALSE;
  int n = WideCharToMultiByte(CP_ACP, 0, wide, (int)wcslen(wide) + 1, dest, (int)bytes, nullptr, nullptr);
  if (n <= 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

LONG SettingsValueToInt(std::u16string_view raw) {
  if (raw.size() > 63) raw = raw.substr(0, 63);
  size_t i = 0;
  while (i < raw.size() && (raw[i] == u' ' || (raw[i] >= u'\t' && raw[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < raw.size() && (raw[i] == u'+' || raw[i] == u'-')) negative = raw[i++] == u'-';
  uint32_t v = 0;
  while (i < raw.size() && raw[i] >= u'0' && raw[i] <= u'9') v = v * 10 + (uint32_t)(raw[i++] - u'0');
  return (LONG)(negative ? 0u - v : v);
}

BOOL GetSettingsInt(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LONG* value) {
  if (!value || !doc || Empty(section) || Empty(key)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  *value = (l && !l->value.empty()) ? SettingsValueToInt(l->value) : 0;
  return TRUE;
}

BOOL SetSettingsInt(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LONG value) {
  char buf[16];
  snprintf(buf, sizeof buf, "%d", (int)value);
  WCHAR wide[16] = {};
  for (size_t i = 0; buf[i]; ++i) wide[i] = (WCHAR)buf[i];
  return SetSettingsString(doc, section, key, wide);
}

SettingsDocument* ReadSettingsDocumentFile(LPCWSTR path) {
  if (Empty(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    DWORD e = GetLastError();
    CloseHandle(file);
    SetLastError(e);
    return nullptr;
  }
  if (size.QuadPart > 0x7FFFFFFF / 4) {
    CloseHandle(file);
    SetLastError(ERROR_FILE_TOO_LARGE);
    return nullptr;
  }
  std::vector<char> bytes;
  try {
    bytes.resize((size_t)size.QuadPart);
  } catch (const std::bad_alloc&) {
    CloseHandle(file);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t got = 0;
  while (got < bytes.size()) {
    DWORD n = 0;
    if (!ReadFile(file, bytes.data() + got, (DWORD)(bytes.size() - got), &n, nullptr)) {
      DWORD e = GetLastError();
      CloseHandle(file);
      SetLastError(e);
      return nullptr;
    }
    if (n == 0) {
      CloseHandle(file);
      SetLastError(ERROR_HANDLE_EOF);
      return nullptr;
    }
    got += n;
  }
  CloseHandle(file);
  size_t skip = (bytes.size() > 2 && (uint8_t)bytes[0] == 0xEF && (uint8_t)bytes[1] == 0xBB && (uint8_t)bytes[2] == 0xBF) ? 3 : 0;
  int srcLen = (int)(bytes.size() - skip);
  if (srcLen <= 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, srcLen, nullptr, 0);
  if (n <= 0) return nullptr;
  std::u16string wide;
  try {
    wide.resize(n);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, srcLen, wide.data(), n);
  size_t len = wcsnlen(wide.data(), wide.size());
  return ParseSettingsText(wide.data(), len);
}

BOOL WriteSettingsDocumentFile(const SettingsDocument* doc, LPCWSTR path) {
  if (!doc || Empty(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t byteLength = 0;
  std::unique_ptr<WCHAR[]> text(SettingsDocumentToText(doc, &byteLength));
  if (!text) {
    if (byteLength == 0) SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  size_t chars = byteLength / 2;
  // Three UTF-8 bytes at most per UTF-16 unit (a surrogate pair gives four for two units).
  std::vector<char> utf8;
  try {
    utf8.resize(3 + chars * 3);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  utf8[0] = (char)0xEF, utf8[1] = (char)0xBB, utf8[2] = (char)0xBF;
  int n = WideCharToMultiByte(CP_UTF8, 0, text.get(), (int)chars, utf8.data() + 3, (int)(utf8.size() - 3), nullptr, nullptr);
  if (n <= 0) return FALSE;
  std::u16string temp = std::u16string(path) + u".tmp~";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  size_t total = 3 + (size_t)n, done = 0;
  while (done < total) {
    DWORD w = 0;
    if (!WriteFile(file, utf8.data() + done, (DWORD)(total - done), &w, nullptr) || w == 0) {
      DWORD e = GetLastError();
      CloseHandle(file);
      DeleteFileW(temp.c_str());
      SetLastError(e ? e : ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += w;
  }
  CloseHandle(file);
  if (!MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    DWORD e = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}
