// The namespace prefixes the templates write, and the text rules applied to values.
#include <algorithm>
#include <cstring>
#include <cstdint>

#include "templateexpand.h"
#include "winnls.h"

const char* const kNamespacePlaceholders[kNsCount] = {
    "%s{NS(zvpse)}", "%s{NS(mspsk)}", "%s{NS(mspsf)}", "%s{NS(w3xsi)}", "%s{NS(w3xs)}", "%s{NS(zvpsd)}",
};

namespace {

std::u16string& Prefix(int kind) {
  // Lives to the end of the process with the library's other state.
  static std::u16string prefixes[kNsCount];
  return prefixes[kind];
}

// The UTF-8 form of each prefix, kept beside it, and whether it holds no surrogate (then UTF-8
// text can take it in place of the wide text round trip, character for character).
struct NarrowPrefix {
  std::string text;
  bool plain = true;
  // Not empty, with a colon and without '%' or '}': such a text can neither begin nor end a
  // placeholder nor lie inside one, so the placeholders of a text are replaced the same in
  // one pass as in one pass per kind.
  bool separate = false;
};
// Constant-initialised, so read without a guard on every placeholder.
NarrowPrefix g_narrowed[kNsCount];
NarrowPrefix& Narrowed(int kind) { return g_narrowed[kind]; }

void KeepNarrowed(int kind) {
  const std::u16string& wide = Prefix(kind);
  NarrowPrefix& narrow = Narrowed(kind);
  narrow.plain = std::none_of(wide.begin(), wide.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
  narrow.text = narrow.plain ? ToCodePage(CP_UTF8, wide) : std::string();
  if (narrow.text.empty() && !wide.empty()) narrow.plain = false;
  const std::string& t = narrow.text;
  narrow.separate = narrow.plain && t.find(':') != std::string::npos && t.find_first_of("%}") == std::string::npos;
}

std::u16string Widen(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// The placeholders in wide text, made once.
const std::u16string& WidePlaceholder(int kind) {
  static const std::u16string patterns[kNsCount] = {
      Widen(kNamespacePlaceholders[0]), Widen(kNamespacePlaceholders[1]), Widen(kNamespacePlaceholders[2]),
      Widen(kNamespacePlaceholders[3]), Widen(kNamespacePlaceholders[4]), Widen(kNamespacePlaceholders[5])};
  return patterns[kind];
}

// Every placeholder begins so; text without it has nothing to replace.
constexpr char16_t kWideMarker[] = u"%s{NS(";
constexpr char kMarker[] = "%s{NS(";

void ReplaceAllNarrow(std::string& text, const char* pattern, const std::string& by) {
  const size_t length = std::strlen(pattern);
  size_t at = 0;
  while ((at = text.find(pattern, at, length)) != std::string::npos) {
    text.replace(at, length, by);
    at += by.size();
  }
}

const size_t* PlaceholderLengths() {
  static const size_t lengths[kNsCount] = {
      std::strlen(kNamespacePlaceholders[0]), std::strlen(kNamespacePlaceholders[1]),
      std::strlen(kNamespacePlaceholders[2]), std::strlen(kNamespacePlaceholders[3]),
      std::strlen(kNamespacePlaceholders[4]), std::strlen(kNamespacePlaceholders[5])};
  return lengths;
}

// The kind of the placeholder at `at`, or kNsCount for none.
int PlaceholderAt(const char* at, const char* end) {
  constexpr size_t kMarkerLength = sizeof(kMarker) - 1;
  if (static_cast<size_t>(end - at) < kMarkerLength || std::memcmp(at, kMarker, kMarkerLength) != 0) return kNsCount;
  const size_t* lengths = PlaceholderLengths();
  int kind = 0;
  while (kind < kNsCount && (static_cast<size_t>(end - at) < lengths[kind] ||
                             std::memcmp(at, kNamespacePlaceholders[kind], lengths[kind]) != 0))
    ++kind;
  return kind;
}

// Whether every current prefix is replaced in one pass as in one pass per kind.
bool AllSeparate() {
  for (int i = 0; i < kNsCount; ++i)
    if (!Narrowed(i).separate) return false;
  return true;
}

// Every placeholder of the text replaced in one left-to-right pass.
std::string ReplaceInOnePass(const char* text, size_t bytes) {
  const size_t* lengths = PlaceholderLengths();
  const std::string* by[kNsCount];
  for (int i = 0; i < kNsCount; ++i) by[i] = &Narrowed(i).text;
  const char* const end = text + bytes;
  std::string out;
  out.reserve(bytes);
  const char* from = text;
  for (const char* at = from; (at = static_cast<const char*>(std::memchr(at, '%', end - at))) != nullptr;) {
    const int kind = PlaceholderAt(at, end);
    if (kind == kNsCount) {
      ++at;
      continue;
    }
    out.append(from, static_cast<size_t>(at - from));
    out += *by[kind];
    at += lengths[kind];
    from = at;
  }
  out.append(from, static_cast<size_t>(end - from));
  return out;
}

// True when no byte of the text is above 0x7F.
bool IsAscii(const char* text, size_t bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < bytes; ++i)
    if ((unsigned char)text[i] >= 0x80) return false;
  return true;
}

void ReplaceAll(std::u16string& text, const std::u16string& pattern, const std::u16string& by) {
  if (pattern.empty()) return;
  size_t at = 0;
  while ((at = text.find(pattern, at)) != std::u16string::npos) {
    text.replace(at, pattern.size(), by);
    at += by.size();
  }
}

}  // namespace

void SetNamespacePrefix(int kind, const std::u16string& prefixWithColon) {
  if (kind < 0 || kind >= kNsCount) return;
  Prefix(kind) = prefixWithColon;
  KeepNarrowed(kind);
}

const std::u16string& GetNamespacePrefix(int kind) { return Prefix(kind < 0 || kind >= kNsCount ? 0 : kind); }

void ClearNamespacePrefixes() {
  for (int i = 0; i < kNsCount; ++i) {
    Prefix(i).clear();
    KeepNarrowed(i);
  }
}

void ReplaceNamespacePlaceholders(std::u16string& text) {
  if (text.find(kWideMarker) == std::u16string::npos) return;
  for (int i = 0; i < kNsCount; ++i) ReplaceAll(text, WidePlaceholder(i), Prefix(i));
}

std::string ReplaceNamespacePlaceholdersUtf8(const char* text, size_t bytes) {
  const bool ascii = IsAscii(text, bytes);
  if (ascii && AllSeparate()) return ReplaceInOnePass(text, bytes);
  bool plain = ascii;
  for (int i = 0; i < kNsCount && plain; ++i) plain = Narrowed(i).plain;
  if (plain) {
    // ASCII text and prefixes without surrogates: the same replacements, in the same order, on
    // the UTF-8 text give what the wide text would.
    std::string out(text, bytes);
    if (out.find(kMarker) == std::string::npos) return out;
    for (int i = 0; i < kNsCount; ++i) ReplaceAllNarrow(out, kNamespacePlaceholders[i], Narrowed(i).text);
    return out;
  }
  std::u16string wide = FromCodePage(CP_UTF8, text, bytes);
  ReplaceNamespacePlaceholders(wide);
  return ToCodePage(CP_UTF8, wide);
}

size_t NamespacePlaceholderCut(const char* text, size_t bytes, size_t want) {
  if (want >= bytes || !AllSeparate() || !IsAscii(text, bytes)) return bytes;
  // A placeholder that `want` falls inside: the cut goes past its end.
  const size_t longest = *std::max_element(PlaceholderLengths(), PlaceholderLengths() + kNsCount);
  const char* end = text + bytes;
  for (size_t back = 1; back < longest && back <= want; ++back) {
    const char* at = text + want - back;
    if (*at != '%') continue;
    const int kind = PlaceholderAt(at, end);
    if (kind < kNsCount && want - back + PlaceholderLengths()[kind] > want) return want - back + PlaceholderLengths()[kind];
  }
  return want;
}

void StripNamespacePlaceholders(std::u16string& text) {
  if (text.find(kWideMarker) == std::u16string::npos) return;
  for (int i = 0; i < kNsCount; ++i) ReplaceAll(text, WidePlaceholder(i), u"");
}

void XmlEscapeText(std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        out += c;
        out += text[++i];
      }
      continue;  // a high surrogate without its pair
    }
    if (c >= 0xDC00 && c <= 0xDFFF) continue;  // a low surrogate without its pair
    if (c == 0xFFFE || c == 0xFFFF) continue;
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      // As references, so that attribute values keep them too.
      case u'\t': out += u"&#9;"; break;
      case u'\n': out += u"&#10;"; break;
      case u'\r': out += u"&#13;"; break;
      default: out += c;
    }
  }
  text.swap(out);
}

void CutAtAccelerator(std::u16string& text) {
  size_t at = text.find(u"(&");
  if (at != std::u16string::npos) text.resize(at);
}
