// Settings documents: INI-style text of named sections holding "key=value" lines, kept as linked
// nodes so that every line read (comments, keyless lines, duplicates) is written back as it was.
// Rendered to and parsed from UTF-16 text; stored in files as UTF-8 with a byte-order mark.
// Every operation answers nonzero for success and zero for failure with the reason in the
// thread's last error.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "windows.h"

constexpr size_t kSettingsSectionNameMax = 255;  // longer section names are cut
constexpr size_t kSettingsKeyValueMax = 1023;    // longer keys and values are cut for lookups

enum SettingsLineKind : int {
  kSettingsComment = 0,  // trimmed line begins with ';'
  kSettingsSetting = 1,  // a line with a non-empty key
  kSettingsKeyless = 2,  // an empty key: kept and written back, never found
};

struct SettingsLine {
  std::u16string text;  // the whole line as read or built
  SettingsLineKind kind = kSettingsKeyless;
  std::u16string key;
  std::u16string value;
  SettingsLine* prev = nullptr;
  SettingsLine* next = nullptr;
};

struct SettingsSection {
  std::u16string name;  // empty for the lines before the first header
  SettingsLine* first = nullptr;
  SettingsLine* last = nullptr;
  SettingsSection* prev = nullptr;
  SettingsSection* next = nullptr;
  // The first setting line of each key (views of the lines' own keys).
  std::unordered_map<std::u16string_view, SettingsLine*> index;
};

struct SettingsDocument {
  SettingsSection* first = nullptr;
  SettingsSection* last = nullptr;
  // The first section of each name (views of the sections' own names).
  std::unordered_map<std::u16string_view, SettingsSection*> index;
};

SettingsDocument* CreateSettingsDocument();
void FreeSettingsDocument(SettingsDocument* doc);

SettingsDocument* ParseSettingsText(LPCWSTR text, size_t length);
SettingsDocument* ParseSettingsTextBytes(LPCWSTR text, size_t byteLength);
// A new text of the whole document (not terminated), freed with delete[]; its length in bytes.
// An empty document gives a null text and 0 bytes (and succeeds).
LPWSTR SettingsDocumentToText(const SettingsDocument* doc, size_t* byteLength);

SettingsDocument* ReadSettingsDocumentFile(LPCWSTR path);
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

// Escapes a text as a quoted value ("..." with \n \r \" \' \\) and back; the reader's rules
// (a missing closing quote, unknown escapes) are those of GetSettingsQuotedString.
std::u16string QuoteSettingsText(const std::u16string& text);
