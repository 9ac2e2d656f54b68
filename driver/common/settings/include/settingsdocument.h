// Settings documents: INI-style text of named sections holding "key=value" lines, kept as linked
// nodes so that every line read (comments, keyless lines, duplicates) is written back as it was.
// Rendered to and parsed from UTF-16 text; stored in files as UTF-8 with a byte-order mark.
// Every operation answers nonzero for success and zero for failure with the reason in the
// thread's last error; a file or value that is refused also leaves the reason in words
// (SettingsProblem).
//
// A parsed document keeps the text it was read from once: its lines are views into that text,
// with their key and value as positions inside the line, so reading costs the text and one
// small node per line, whatever the lines hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "windows.h"

constexpr size_t kSettingsSectionNameMax = 255;  // longer section names are cut
constexpr size_t kSettingsKeyValueMax = 1023;    // longer keys and values are cut for lookups

// The most a settings file holds. At the readers' bounds (ten inter-sheet lists of 1,000
// entries, 1,000 forms and watermarks of each kind, 2,000 order entries, 509 custom papers),
// with every text at its longest and in characters of three UTF-8 bytes, a file holds about
// 34 MB in 450,000 lines; a larger file, or one of more lines or sections, is refused before
// its text is parsed.
constexpr size_t kMaxSettingsFileBytes = size_t(48) << 20;
constexpr size_t kMaxSettingsLines = 1000000;
constexpr size_t kMaxSettingsSections = 4096;

enum SettingsLineKind : int {
  kSettingsComment = 0,  // trimmed line begins with ';'
  kSettingsSetting = 1,  // a line with a non-empty key
  kSettingsKeyless = 2,  // an empty key: kept and written back, never found
};

struct SettingsLine {
  const char16_t* chars = nullptr;  // the line's text, in the document's text or a setter's own
  uint32_t length = 0;
  uint32_t keyAt = 0, keyLength = 0;
  uint32_t valueAt = 0, valueLength = 0;
  SettingsLineKind kind = kSettingsKeyless;
  SettingsLine* prev = nullptr;
  SettingsLine* next = nullptr;

  std::u16string_view Text() const { return {chars, length}; }
  std::u16string_view Key() const { return {chars + keyAt, keyLength}; }
  std::u16string_view Value() const { return {chars + valueAt, valueLength}; }
};

// The first setting line of each key of a section: open addressing over the lines' own keys.
class SettingsKeyIndex {
 public:
  SettingsLine* Find(std::u16string_view key) const;
  // Adds the line unless a line of its key is indexed already.
  void Add(SettingsLine* line);
  // Puts `now` (a line of the same key) where `was` was indexed.
  void Replace(const SettingsLine* was, SettingsLine* now);

 private:
  std::vector<SettingsLine*> slots_;
  size_t used_ = 0;
};

struct SettingsSection {
  std::u16string name;  // empty for the lines before the first header
  SettingsLine* first = nullptr;
  SettingsLine* last = nullptr;
  SettingsSection* prev = nullptr;
  SettingsSection* next = nullptr;
  SettingsKeyIndex index;
};

struct SettingsDocument {
  SettingsSection* first = nullptr;
  SettingsSection* last = nullptr;
  // The first section of each name (views of the sections' own names).
  std::unordered_map<std::u16string_view, SettingsSection*> index;

  // What the nodes live in: the parsed text, the texts setters built, the line nodes in blocks.
  std::unique_ptr<char16_t[]> source;
  std::vector<std::unique_ptr<char16_t[]>> builtTexts;
  std::vector<std::unique_ptr<SettingsLine[]>> lineBlocks;
  size_t lastBlockSize = 0;
  size_t linesInLastBlock = 0;
  size_t lineCount = 0;
  size_t sectionCount = 0;
};

SettingsDocument* CreateSettingsDocument();
void FreeSettingsDocument(SettingsDocument* doc);

// Lines end at each CR LF pair; a lone CR or LF is part of its line.
SettingsDocument* ParseSettingsText(LPCWSTR text, size_t length);
SettingsDocument* ParseSettingsTextBytes(LPCWSTR text, size_t byteLength);
// A new text of the whole document (not terminated), freed with delete[]; its length in bytes.
// An empty document gives a null text and 0 bytes (and succeeds).
LPWSTR SettingsDocumentToText(const SettingsDocument* doc, size_t* byteLength);

// Reads a settings file: UTF-8 with or without its byte-order mark, or UTF-16 (either byte
// order) with its mark; lines ending in CR LF, LF or CR. A file that is empty, larger than a
// settings file holds, not text of its encoding, holding a NUL character or ending inside a line
// (cut short) is refused whole: null, ERROR_INVALID_DATA (ERROR_FILE_TOO_LARGE for the size),
// and the reason with its line in SettingsProblem.
SettingsDocument* ReadSettingsDocumentFile(LPCWSTR path);
// The same over the bytes of a file.
SettingsDocument* ParseSettingsFileBytes(const void* bytes, size_t size);
// Writes the document beside the target under a temporary name and renames it over the target
// once whole, so a failure leaves the old file as it was. An empty document is refused
// (ERROR_INVALID_DATA).
BOOL WriteSettingsDocumentFile(const SettingsDocument* doc, LPCWSTR path);

SettingsSection* FindSettingsSection(const SettingsDocument* doc, LPCWSTR name);
SettingsLine* FindSettingsKey(const SettingsSection* section, LPCWSTR key);
BOOL HasSettingsKey(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key);

BOOL GetSettingsString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                       LPWSTR dest, size_t size);
BOOL SetSettingsString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value);
BOOL GetSettingsQuotedString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPWSTR dest, size_t size);
BOOL SetSettingsQuotedString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value);
BOOL GetSettingsAnsiString(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPSTR dest, size_t bytes);
BOOL SetSettingsAnsiString(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LPCSTR value);
BOOL GetSettingsInt(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LONG* value);
BOOL SetSettingsInt(SettingsDocument* doc, LPCWSTR section, LPCWSTR key, LONG value);

// The value forms on their own: the decimal reading of GetSettingsInt and the unescaping of
// GetSettingsQuotedString (destination zeroed, at most size - 1 characters).
LONG SettingsValueToInt(std::u16string_view raw);
void UnquoteSettingsValue(std::u16string_view raw, LPWSTR dest, size_t size);
// The decimal reading of GetSettingsInt without its cut to 32 bits: false when the digits name a
// number beyond what 64 bits hold (*value then saturated).
bool ParseSettingsInteger(std::u16string_view raw, int64_t* value);

// Escapes a text as a quoted value ("..." with \n \r \" \' \\) and back; the reader's rules
// (a missing closing quote, unknown escapes) are those of GetSettingsQuotedString.
std::u16string QuoteSettingsText(const std::u16string& text);

// Why the last refused settings file or value of this thread was refused, in words: the first
// reason since ClearSettingsProblem, with the number of further ones. Empty when none.
std::string SettingsProblem();
void ClearSettingsProblem();
// Records a reason (kept when it is the first since the last clear, else counted).
void NoteSettingsProblem(const std::string& text);
