/*
 * Parses settings text into a list of sections, each a list of line nodes, and offers lookups,
 * typed reads, in-place changes and rendering back to text or to a file. File bytes are decoded
 * and checked first, then share one parser with in-memory text. Nodes hold no characters of their
 * own: they point into the document's source buffer or into texts built by later sets, so both
 * live as long as the document. Each section has a hash index of its keys for lookups, while the
 * lists keep the order for writing. Failures are reported through the last error, and refusals of
 * a file's content also through a per-thread problem text.
 */
#include "settingsdocument.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "wstr.h"

namespace {

// Line nodes come in blocks that grow from 16 to 1,024 nodes: a preset of a few lines takes
// little, a large file one allocation per 1,024 lines.
constexpr size_t kFirstLineBlock = 16, kLargestLineBlock = 1024;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool Empty(LPCWSTR s) { return !s || !*s; }

// The reason noted first is kept in full and later ones are just counted. Being per thread, it has
// to be read on the thread that did the parsing.
struct Problem {
  std::string first;
  size_t more = 0;
};
thread_local Problem t_problem;

// Where a line break begins and how long it is. Texts break at CR LF only; files also at a
// lone LF or CR.
enum class Breaks { kCrLf, kAny };

// Returns 0 when no break starts at this position, which must be below length. With kCrLf a lone
// CR or LF stays part of the line's text.
size_t BreakLength(const char16_t* text, size_t length, size_t at, Breaks breaks) {
  if (text[at] == u'\r') {
    if (at + 1 < length && text[at + 1] == u'\n') return 2;
    return breaks == Breaks::kAny ? 1 : 0;
  }
  return text[at] == u'\n' && breaks == Breaks::kAny ? 1 : 0;
}

SettingsLine* NewLine(SettingsDocument* doc) {
  if (doc->lineBlocks.empty() || doc->linesInLastBlock == doc->lastBlockSize) {
    size_t size = doc->lineBlocks.empty() ? kFirstLineBlock : std::min(doc->lastBlockSize * 2, kLargestLineBlock);
    std::unique_ptr<SettingsLine[]> block(new SettingsLine[size]);
    doc->lineBlocks.push_back(std::move(block));
    doc->lastBlockSize = size;
    doc->linesInLastBlock = 0;
  }
  ++doc->lineCount;
  return &doc->lineBlocks.back()[doc->linesInLastBlock++];
}

// Fills a node over `length` characters at `chars`: its kind, and its key and value trimmed of
// blanks and tabs and cut for lookups.
void ReadLine(SettingsLine* line, const char16_t* chars, size_t length) {
  // The node keeps this pointer and copies nothing, so the characters must outlive it. The links
  // to its neighbours are left for AppendLine or SetSettingsString to set.
  line->chars = chars;
  line->length = static_cast<uint32_t>(length);
  size_t b = 0, e = length;
  while (b < e && IsBlank(chars[b])) ++b;
  while (e > b && IsBlank(chars[e - 1])) --e;
  line->keyAt = line->keyLength = line->valueAt = line->valueLength = 0;
  if (b < e && chars[b] == u';') {
    line->kind = kSettingsComment;
    return;
  }
  // The first '=' splits the line: "a = b=c" gives the key "a" and the value "b=c".
  size_t eq = b;
  while (eq < e && chars[eq] != u'=') ++eq;
  if (eq < e) {
    size_t kb = b, ke = eq, vb = eq + 1, ve = e;
    while (ke > kb && IsBlank(chars[ke - 1])) --ke;
    while (vb < ve && IsBlank(chars[vb])) ++vb;
    line->keyAt = static_cast<uint32_t>(kb);
    line->keyLength = static_cast<uint32_t>(std::min(ke - kb, kSettingsKeyValueMax));
    line->valueAt = static_cast<uint32_t>(vb);
    line->valueLength = static_cast<uint32_t>(std::min(ve - vb, kSettingsKeyValueMax));
  } else {
    // Without '=' the key starts at the line's first character and keeps its blanks, so "  abc"
    // has a key of 5 characters. The value stays empty, which lookups treat as an absent key.
    line->keyLength = static_cast<uint32_t>(std::min(length, kSettingsKeyValueMax));
  }
  // An empty line, or one such as "=5", has no key. It stays in the list and is written back, but
  // AppendLine keeps it out of the index.
  line->kind = line->keyLength ? kSettingsSetting : kSettingsKeyless;
}

// The name of a header line, or false when the line is none.
bool HeaderName(const char16_t* chars, size_t length, std::u16string_view* name) {
  size_t b = 0, e = length;
  while (b < e && IsBlank(chars[b])) ++b;
  while (e > b && IsBlank(chars[e - 1])) --e;
  // The shortest header is "[x]". The search for ']' starts after one name character, so "[]" is
  // an ordinary line. Text behind the first ']' is ignored, and blanks inside the brackets belong
  // to the name.
  if (e - b < 3 || chars[b] != u'[') return false;
  for (size_t close = b + 2; close < e; ++close) {
    if (chars[close] != u']') continue;
    *name = std::u16string_view(chars + b + 1, std::min(close - b - 1, kSettingsSectionNameMax));
    return true;
  }
  return false;
}

// The section joins the list before it enters the index, so if the index insertion throws,
// FreeSettingsDocument still finds and frees it. The index key is a view of the section's own
// name, so that name must not change afterwards.
SettingsSection* AppendSection(SettingsDocument* doc, std::u16string_view name) {
  auto* s = new SettingsSection;
  s->name.assign(name.substr(0, kSettingsSectionNameMax));
  s->prev = doc->last;
  if (doc->last) doc->last->next = s;
  else doc->first = s;
  doc->last = s;
  ++doc->sectionCount;
  doc->index.emplace(std::u16string_view(s->name), s);
  return s;
}

// Repeated keys all stay in the list and are written back, but the index keeps the first one, so
// that is the line lookups see.
void AppendLine(SettingsSection* s, SettingsLine* line) {
  line->prev = s->last;
  line->next = nullptr;
  if (s->last) s->last->next = line;
  else s->first = line;
  s->last = line;
  if (line->kind == kSettingsSetting) s->index.Add(line);
}

// Turns a failed allocation into FALSE with an error code, so that no exception leaves the setters
// wrapped in it. Calls may nest: the inner one has then already turned its own failure into FALSE.
template <typename F>
BOOL Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Line number (from 1) and section of a position of a text, for the reasons of a refusal.
std::string WhereIs(const char16_t* text, size_t length, size_t at, Breaks breaks) {
  // Scans the text again from its start, which costs nothing in normal parsing because it runs for
  // refusals alone. A header counts once its line break lies before the position, so a fault
  // within a header line is reported under the section before it.
  size_t line = 1, start = 0;
  std::u16string_view section;
  for (size_t i = 0; i < at && i < length;) {
    size_t n = BreakLength(text, length, i, breaks);
    if (!n) {
      ++i;
      continue;
    }
    std::u16string_view name;
    if (HeaderName(text + start, i - start, &name)) section = name;
    i += n;
    start = i;
    ++line;
  }
  std::string where = "line " + std::to_string(line);
  if (!section.empty()) where += " (section [" + Utf16ToUtf8(section) + "])";
  return where;
}

// Parses a text the document owns already. The counts of lines and sections are bounded by
// what a settings file holds.
SettingsDocument* ParseOwned(SettingsDocument* doc, size_t length, Breaks breaks) {
  // Takes over the document: on failure it is freed here and the caller must not touch it again.
  try {
    const char16_t* text = doc->source.get();
    SettingsSection* current = nullptr;
    size_t pos = 0;
    while (pos < length) {
      // On a last line without a break, gap stays 0 and end reaches length, which ends the outer
      // loop. For "a=1\r\n" end is 3 and gap 2, so pos becomes 5 and no extra empty line is added
      // after the final break.
      size_t end = pos, gap = 0;
      while (end < length && !(gap = BreakLength(text, length, end, breaks))) ++end;
      std::u16string_view name;
      if (HeaderName(text + pos, end - pos, &name)) {
        if (doc->sectionCount >= kMaxSettingsSections) {
          // The reason is built while the document is alive, because WhereIs reads the text it
          // owns. If building it runs out of memory, the handler below can still free the document
          // once.
          NoteSettingsProblem("more than " + std::to_string(kMaxSettingsSections) +
                              " sections, more than a settings file holds (at " +
                              WhereIs(text, length, pos, breaks) + ")");
          FreeSettingsDocument(doc);
          SetLastError(ERROR_INVALID_DATA);
          return nullptr;
        }
        current = AppendSection(doc, name);
      } else {
        if (doc->lineCount >= kMaxSettingsLines) {
          NoteSettingsProblem("more than " + std::to_string(kMaxSettingsLines) +
                              " lines, more than a settings file holds");
          FreeSettingsDocument(doc);
          SetLastError(ERROR_INVALID_DATA);
          return nullptr;
        }
        // Lines before the first header go into a section with an empty name, which is rendered
        // without a header line.
        if (!current) current = AppendSection(doc, u"");
        SettingsLine* line = NewLine(doc);
        ReadLine(line, text + pos, end - pos);
        AppendLine(current, line);
      }
      pos = end + gap;
    }
  } catch (const std::bad_alloc&) {
    FreeSettingsDocument(doc);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return doc;
}

// Strict decoders into UTF-16: false at the first sequence that is not text of the encoding,
// with its byte offset.
bool DecodeUtf8(const uint8_t* in, size_t size, char16_t* out, size_t* units, size_t* bad) {
  // The output needs room for one unit per input byte, the worst case being plain ASCII. On
  // failure units tells how much was decoded before the faulty sequence, and bad is the offset of
  // that sequence's first byte.
  size_t n = 0;
  for (size_t i = 0; i < size;) {
    uint8_t b = in[i];
    uint32_t cp;
    size_t len;
    // The range of the second byte is narrowed for some lead bytes: after E0 and F0 to refuse
    // overlong forms, after ED to refuse surrogates, and after F4 to stay within U+10FFFF. Lead
    // bytes C0 and C1 match no branch, as they could start overlong forms alone.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      out[n++] = b;
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      *bad = i, *units = n;
      return false;
    }
    if (size - i < len) {
      *bad = i, *units = n;
      return false;
    }
    for (size_t k = 1; k < len; ++k) {
      uint8_t c = in[i + k];
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
        *bad = i, *units = n;
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x10000) {
      // For F0 9F 98 80 cp is 0x1F600. Less 0x10000 that leaves 0xF600, which splits into 0xD83D
      // and 0xDE00.
      cp -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(cp);
    }
    i += len;
  }
  *units = n;
  return true;
}

// All whole units are converted before anything is checked, so the caller can still work out a
// line and section for a fault. The odd-length check comes first and therefore wins over a lone
// surrogate.
bool DecodeUtf16(const uint8_t* in, size_t size, bool bigEndian, char16_t* out, size_t* units, size_t* bad) {
  size_t n = size / 2;
  *units = n;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = in + 2 * i;
    out[i] = static_cast<char16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
  }
  if (size % 2) {
    *bad = size - 1;
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    char16_t c = out[i];
    bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    // A high surrogate is accepted just with a low one behind it, and both are skipped together. A
    // low surrogate met on its own, or a high one at the end, is refused.
    if (high && i + 1 < n && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      *bad = 2 * i;
      return false;
    }
  }
  *units = n;
  return true;
}

// The line of a byte offset of the raw file, counting CR LF, LF and CR as breaks.
size_t RawLineOf(const uint8_t* in, size_t at) {
  // Works on the raw bytes because the text from the faulty sequence on was not decoded. A CR LF
  // pair is counted once, at its LF.
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) {
    if (in[i] == '\n') ++line;
    else if (in[i] == '\r' && !(i + 1 < at && in[i + 1] == '\n')) ++line;
  }
  return line;
}

// The error code is set last, after the text has been stored, so that nothing done for the text
// can replace it. The null result lets callers return the call directly.
SettingsDocument* Refuse(DWORD error, const std::string& reason) {
  NoteSettingsProblem(reason);
  SetLastError(error);
  return nullptr;
}

SettingsDocument* RefuseSize(uint64_t size) {
  return Refuse(ERROR_FILE_TOO_LARGE, "the file holds " + std::to_string(size) + " bytes, more than the " +
                                          std::to_string(kMaxSettingsFileBytes >> 20) + " MiB a settings file holds");
}

}  // namespace

// Probes slot by slot from the key's hash. The table size is a power of two, so the mask works as
// a modulo, and Add keeps at least half the slots empty, so the loop always meets an empty slot or
// the key. The comparison is exact, case included.
SettingsLine* SettingsKeyIndex::Find(std::u16string_view key) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::u16string_view>()(key) & mask;; i = (i + 1) & mask) {
    SettingsLine* line = slots_[i];
    if (!line) return nullptr;
    if (line->Key() == key) return line;
  }
}

// A key that is already present is left alone, so the first line of a key wins.
void SettingsKeyIndex::Add(SettingsLine* line) {
  if (Find(line->Key())) return;
  // Eight slots hold four keys: for the fifth, (4 + 1) * 2 = 10 exceeds 8 and the table grows to
  // 16. The old entries are added again because their slots depend on the mask, and used_ restarts
  // at 0 since those calls count them anew.
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<SettingsLine*> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 8 : old.size() * 2, nullptr);
    used_ = 0;
    for (SettingsLine* l : old)
      if (l) Add(l);
  }
  size_t mask = slots_.size() - 1;
  size_t i = std::hash<std::u16string_view>()(line->Key()) & mask;
  while (slots_[i]) i = (i + 1) & mask;
  slots_[i] = line;
  ++used_;
}

// Both lines must have the same key, because the slot is kept and a different key would not be
// found from its own hash. Slots are compared by pointer, so a line that was not the indexed one
// changes nothing.
void SettingsKeyIndex::Replace(const SettingsLine* was, SettingsLine* now) {
  if (slots_.empty()) return;
  size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::u16string_view>()(was->Key()) & mask; slots_[i]; i = (i + 1) & mask) {
    if (slots_[i] == was) {
      slots_[i] = now;
      return;
    }
  }
}

std::string SettingsProblem() {
  if (t_problem.first.empty()) return {};
  if (!t_problem.more) return t_problem.first;
  return t_problem.first + " (and " + std::to_string(t_problem.more) + " more)";
}

void ClearSettingsProblem() { t_problem = Problem{}; }

void NoteSettingsProblem(const std::string& text) {
  if (t_problem.first.empty()) t_problem.first = text;
  else ++t_problem.more;
}

SettingsDocument* CreateSettingsDocument() {
  auto* doc = new (std::nothrow) SettingsDocument;
  if (!doc) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return doc;
}

// Sections are held by raw pointers and so are deleted one by one, with the next pointer read
// before its owner goes.
void FreeSettingsDocument(SettingsDocument* doc) {
  if (!doc) return;
  for (SettingsSection* s = doc->first; s;) {
    SettingsSection* n = s->next;
    delete s;
    s = n;
  }
  delete doc;  // the lines and their texts with it
}

// The length is in UTF-16 units and no terminator is needed. The text is copied because the nodes
// point into it, so the caller may drop its own buffer afterwards. The result is released with
// FreeSettingsDocument.
SettingsDocument* ParseSettingsText(LPCWSTR text, size_t length) {
  if (!text || length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SettingsDocument* doc = CreateSettingsDocument();
  if (!doc) return nullptr;
  doc->source.reset(new (std::nothrow) char16_t[length]);
  if (!doc->source) {
    FreeSettingsDocument(doc);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  memcpy(doc->source.get(), text, length * sizeof(char16_t));
  return ParseOwned(doc, length, Breaks::kCrLf);
}

// An odd last byte is dropped by the division, so a length of 1 counts as empty and is refused.
SettingsDocument* ParseSettingsTextBytes(LPCWSTR text, size_t byteLength) {
  return ParseSettingsText(text, byteLength / 2);
}

// The result is not NUL-terminated: its extent is given by byteLength alone. The caller owns it
// and releases it with delete[].
LPWSTR SettingsDocumentToText(const SettingsDocument* doc, size_t* byteLength) {
  if (byteLength) *byteLength = 0;
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Two passes over the nodes: the length, then the text written once into its buffer.
  auto render = [doc](char16_t* out) {
    size_t n = 0;
    auto put = [&](std::u16string_view t) {
      if (out) memcpy(out + n, t.data(), t.size() * sizeof(char16_t));
      n += t.size();
    };
    const SettingsLine* lastWritten = nullptr;
    for (const SettingsSection* s = doc->first; s; s = s->next) {
      if (!s->name.empty()) {
        put(u"[");
        put(s->name);
        put(u"]\r\n");
      }
      for (const SettingsLine* l = s->first; l; l = l->next) {
        put(l->Text());
        put(u"\r\n");
        lastWritten = l;
      }
      // Puts an empty line between sections when the last line written was a setting. "[A]",
      // "x=1", "[B]" thus renders as 5 + 5 + 2 + 5 = 17 units, or 34 bytes. Parsed again, that
      // empty line is a keyless node ending its section, so no second one is added.
      if (s->next && lastWritten && lastWritten->kind == kSettingsSetting) put(u"\r\n");
    }
    return n;
  };
  size_t chars = render(nullptr);
  // A document without sections renders to nothing. That gives null with a byteLength of 0, and no
  // error code is set here.
  if (!chars) return nullptr;
  auto* text = new (std::nothrow) WCHAR[chars];
  if (!text) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  render(text);
  if (byteLength) *byteLength = chars * sizeof(WCHAR);
  return text;
}

SettingsSection* FindSettingsSection(const SettingsDocument* doc, LPCWSTR name) {
  if (!doc || !name) return nullptr;
  auto it = doc->index.find(std::u16string_view(name));
  return it == doc->index.end() ? nullptr : it->second;
}

SettingsLine* FindSettingsKey(const SettingsSection* section, LPCWSTR key) {
  if (!section || Empty(key)) return nullptr;
  return section->index.Find(std::u16string_view(key));
}

// A key with an empty value counts as absent, the same rule the getters follow.
BOOL HasSettingsKey(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key) {
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Empty(section) || Empty(key)) return FALSE;
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  return l && l->valueLength;
}

BOOL GetSettingsString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                       LPWSTR dest, size_t size) {
  if (!doc || Empty(section) || Empty(key) || !dest || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Clearing the whole buffer also terminates the result, as at most size - 1 characters are
  // copied: with a size of 4, "abcdef" arrives as "abc". A cut value and a missing key both return
  // TRUE.
  memset(dest, 0, size * sizeof(WCHAR));
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  std::u16string_view src = (l && l->valueLength) ? l->Value() : std::u16string_view(defaultValue ? defaultValue : u"");
  size_t n = std::min(src.size(), size - 1);
  memcpy(dest, src.data(), n * sizeof(WCHAR));
  return TRUE;
}

BOOL SetSettingsString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!doc || Empty(section) || Empty(key) || Empty(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded([&] {
    size_t keyLength = wcslen(key), valueLength = wcslen(value), length = keyLength + 1 + valueLength;
    std::unique_ptr<char16_t[]> text(new char16_t[length]);
    memcpy(text.get(), key, keyLength * sizeof(char16_t));
    text[keyLength] = u'=';
    memcpy(text.get() + keyLength + 1, value, valueLength * sizeof(char16_t));
    SettingsSection* s = FindSettingsSection(doc, section);
    if (!s) s = AppendSection(doc, section);
    // The document takes the text before a node points into it. The vector may move its pointers
    // later, but the characters stay in place.
    doc->builtTexts.push_back(std::move(text));
    SettingsLine* l = NewLine(doc);
    ReadLine(l, doc->builtTexts.back().get(), length);
    SettingsLine* old = FindSettingsKey(s, key);
    // The new line is read back like a parsed one, so its key may differ from the argument, for
    // instance when that has leading blanks. It replaces the old line just when both keys are
    // equal, as the index's Replace requires; otherwise it is appended.
    if (!old || l->kind != kSettingsSetting || l->Key() != old->Key()) {
      AppendLine(s, l);
      return TRUE;
    }
    // The new line takes the old one's place; the old node stays unlinked in its block.
    l->prev = old->prev;
    l->next = old->next;
    if (old->prev) old->prev->next = l;
    else s->first = l;
    if (old->next) old->next->prev = l;
    else s->last = l;
    s->index.Replace(old, l);
    old->prev = old->next = nullptr;
    return TRUE;
  });
}

// Line breaks are escaped because a raw one would split the setting in two when the text is parsed
// again. Empty text becomes a pair of quotes, which lets it pass SetSettingsString, where an empty
// value is refused.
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

// The quotes are optional and escapes are resolved either way. The size must be at least 1, since
// size - 1 is the limit for the characters written.
void UnquoteSettingsValue(std::u16string_view raw, LPWSTR dest, size_t size) {
  if (raw.size() > kSettingsKeyValueMax) raw = raw.substr(0, kSettingsKeyValueMax);
  size_t whole = raw.size();
  if (!raw.empty() && raw[0] == u'"') {
    raw.remove_prefix(1);
    // The length taken before the opening quote was removed guards back(): a value of one lone
    // quote is empty by now.
    if (whole >= 2 && raw.back() == u'"') raw.remove_suffix(1);
  }
  memset(dest, 0, size * sizeof(WCHAR));
  size_t w = 0;
  for (size_t i = 0; i < raw.size() && w < size - 1; ++i) {
    if (raw[i] != u'\\') {
      dest[w++] = raw[i];
      continue;
    }
    // A backslash at the very end is dropped. An unknown escape loses both characters, so "a\tb"
    // written with a backslash and a t reads as "ab".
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
  // A missing or empty key returns TRUE and leaves dest as it was, so callers must fill it with
  // their default first.
  if (!l || !l->valueLength) return TRUE;
  UnquoteSettingsValue(l->Value(), dest, size);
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
      // The first call measures and the second converts. The byte count excludes the terminator,
      // so none ends up inside the string. Empty input skips both, since a result of 0 would look
      // like a failure.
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
  // The count includes the terminator, so even an empty string converts to one byte and dest ends
  // up terminated. A dest that is too small makes the call fail instead of cutting the text.
  int n = WideCharToMultiByte(CP_ACP, 0, wide, (int)wcslen(wide) + 1, dest, (int)bytes, nullptr, nullptr);
  if (n <= 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

namespace {

// The digits of a decimal value as GetSettingsInt reads them (at most 63 characters, leading
// white space, a sign, digits up to the first other character): their magnitude saturated at
// 2^63 and whether that was reached.
uint64_t DecimalMagnitude(std::u16string_view raw, bool* negative, bool* overflow) {
  if (raw.size() > 63) raw = raw.substr(0, 63);
  size_t i = 0;
  while (i < raw.size() && (raw[i] == u' ' || (raw[i] >= u'\t' && raw[i] <= u'\r'))) ++i;
  *negative = false;
  *overflow = false;
  if (i < raw.size() && (raw[i] == u'+' || raw[i] == u'-')) *negative = raw[i++] == u'-';
  constexpr uint64_t kLimit = uint64_t(1) << 63;
  uint64_t v = 0;
  for (; i < raw.size() && raw[i] >= u'0' && raw[i] <= u'9'; ++i) {
    unsigned d = raw[i] - u'0';
    // Tests whether v * 10 + d would pass 2^63 without computing it. From v = 922337203685477580 a
    // digit 8 gives exactly 2^63 and is accepted, while a 9 sets overflow. Once saturated, v fails
    // this test for each further digit and stays at the limit.
    if (v > (kLimit - d) / 10) {
      *overflow = true;
      v = kLimit;
      continue;
    }
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

// Values beyond 32 bits wrap: "4294967297" reads as 1 and "4294967295" as -1. Unsigned arithmetic
// keeps that well defined. Reading stops at the first other character, so "12abc" is 12 and "abc"
// is 0.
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

// Unlike SettingsValueToInt, this clamps to the 64-bit range and returns false when it had to.
// -2^63 itself is valid, and is returned as INT64_MIN because its magnitude cannot be negated as
// an int64_t. Text without digits gives 0 and true.
bool ParseSettingsInteger(std::u16string_view raw, int64_t* value) {
  bool negative, overflow;
  uint64_t v = DecimalMagnitude(raw, &negative, &overflow);
  constexpr uint64_t kLimit = uint64_t(1) << 63;
  if (!negative && v >= kLimit) {
    *value = INT64_MAX;
    return false;
  }
  *value = negative ? (v >= kLimit ? INT64_MIN : -(int64_t)v) : (int64_t)v;
  return !overflow;
}

BOOL GetSettingsInt(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LONG* value) {
  if (!value || !doc || Empty(section) || Empty(key)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SettingsLine* l = FindSettingsKey(FindSettingsSection(doc, section), key);
  *value = (l && l->valueLength) ? SettingsValueToInt(l->Value()) : 0;
  return TRUE;
}

BOOL SetSettingsInt(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LONG value) {
  // The longest value, "-2147483648", takes 11 characters and a terminator.
  char buf[16];
  snprintf(buf, sizeof buf, "%d", (int)value);
  WCHAR wide[16] = {};
  for (size_t i = 0; buf[i]; ++i) wide[i] = (WCHAR)buf[i];
  return SetSettingsString(doc, section, key, wide);
}

SettingsDocument* ParseSettingsFileBytes(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (size > kMaxSettingsFileBytes) return RefuseSize(size);
  enum { kUtf8, kUtf16Le, kUtf16Be } encoding = kUtf8;
  size_t skip = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
  else if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) encoding = kUtf16Le, skip = 2;
  else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) encoding = kUtf16Be, skip = 2;
  // This also catches a file that is nothing but a byte-order mark, so at least one byte is left
  // to decode.
  if (size == skip) return Refuse(ERROR_INVALID_DATA, "the file is empty");
  SettingsDocument* doc = CreateSettingsDocument();
  if (!doc) return nullptr;
  size_t units = 0, bad = 0;
  bool ok;
  try {
    // A UTF-16 unit per byte at most (UTF-8), or per two bytes (UTF-16).
    doc->source.reset(new char16_t[encoding == kUtf8 ? size - skip : (size - skip) / 2 + 1]);
    ok = encoding == kUtf8 ? DecodeUtf8(bytes + skip, size - skip, doc->source.get(), &units, &bad)
                           : DecodeUtf16(bytes + skip, size - skip, encoding == kUtf16Be, doc->source.get(), &units, &bad);
  } catch (const std::bad_alloc&) {
    FreeSettingsDocument(doc);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const char16_t* text = doc->source.get();
  // The first fault of the text: a NUL before the first sequence that is not text of the
  // encoding, or that sequence.
  size_t sound = ok || encoding == kUtf8 ? units : bad / 2;
  for (size_t i = 0; i < sound; ++i) {
    if (text[i]) continue;
    std::string reason = WhereIs(text, units, i, Breaks::kAny) + " holds a NUL character";
    // If a quarter or more of the first 64 units are NUL, the file is probably UTF-16 without its
    // mark, as Latin text in that form has a zero in every other byte.
    size_t zeros = 0, probe = std::min<size_t>(units, 64);
    for (size_t k = 0; k < probe; ++k) zeros += !text[k];
    if (encoding == kUtf8 && zeros * 4 >= probe) reason += " (a UTF-16 file needs its byte-order mark)";
    FreeSettingsDocument(doc);
    return Refuse(ERROR_INVALID_DATA, reason);
  }
  if (!ok) {
    std::string reason;
    if (encoding == kUtf8) {
      char byte[8];
      snprintf(byte, sizeof byte, "0x%02X", bytes[skip + bad]);
      // The decoders count from behind the byte-order mark, so skip is added to give offsets
      // within the file.
      reason = "line " + std::to_string(RawLineOf(bytes + skip, bad)) + " is not UTF-8 text (byte " + byte +
               " at offset " + std::to_string(skip + bad) + " of the file)";
    } else {
      reason = WhereIs(text, units, bad / 2, Breaks::kAny) + " is not UTF-16 text (" +
               ((size - skip) % 2 ? std::string("the file has an odd number of bytes")
                                  : "a lone surrogate at offset " + std::to_string(skip + bad)) + ")";
    }
    FreeSettingsDocument(doc);
    return Refuse(ERROR_INVALID_DATA, reason);
  }
  // The last line must end in a break, so "a=1\r\nb=2" is refused. At least one unit exists here:
  // the input was not empty, and a decode that failed on its first sequence has already returned.
  if (text[units - 1] != u'\n' && text[units - 1] != u'\r') {
    size_t start = units;
    while (start > 0 && text[start - 1] != u'\n' && text[start - 1] != u'\r') --start;
    std::u16string_view last(text + start, std::min<size_t>(units - start, 40));
    std::string reason = "the file ends inside " + WhereIs(text, units, start, Breaks::kAny) + " (\"" + Utf16ToUtf8(last) +
                         "\") without a line break: it is cut short";
    FreeSettingsDocument(doc);
    return Refuse(ERROR_INVALID_DATA, reason);
  }
  return ParseOwned(doc, units, Breaks::kAny);
}

SettingsDocument* ReadSettingsDocumentFile(LPCWSTR path) {
  if (Empty(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The code is saved first and set again at the end, because the calls in between may change
    // it.
    DWORD e = GetLastError();
    NoteSettingsProblem("the file cannot be opened (error " + std::to_string(e) + ")");
    SetLastError(e);
    return nullptr;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    DWORD e = GetLastError();
    CloseHandle(file);
    SetLastError(e);
    return nullptr;
  }
  if (size.QuadPart > (LONGLONG)kMaxSettingsFileBytes) {
    CloseHandle(file);
    return RefuseSize((uint64_t)size.QuadPart);
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[(size_t)size.QuadPart + 1]);
  if (!bytes) {
    CloseHandle(file);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t got = 0, want = (size_t)size.QuadPart;
  // ReadFile may deliver less than asked for, so reading goes on until the measured size is
  // reached. A successful read of 0 bytes means the file ended early, and the whole read fails.
  while (got < want) {
    DWORD n = 0;
    if (!ReadFile(file, bytes.get() + got, (DWORD)(want - got), &n, nullptr)) {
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
  return ParseSettingsFileBytes(bytes.get(), got);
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
  text.reset();
  // The text goes to a file beside the target, which then replaces it in one move. A failed write
  // thus leaves the existing file as it was, and staying in the same directory lets the move be a
  // rename.
  std::u16string temp = std::u16string(path) + u".tmp~";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  size_t total = 3 + (size_t)n, done = 0;
  while (done < total) {
    DWORD w = 0;
    // A write that succeeds with 0 bytes counts as a failure, as the loop would otherwise never
    // end.
    if (!WriteFile(file, utf8.data() + done, (DWORD)(total - done), &w, nullptr) || w == 0) {
      DWORD e = GetLastError();
      CloseHandle(file);
      DeleteFileW(temp.c_str());
      SetLastError(e ? e : ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += w;
  }
  // The handle was opened without sharing, so it must be closed before the file can be moved.
  CloseHandle(file);
  if (!MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
    DWORD e = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}
