// The namespace prefixes the templates write, and the text rules applied to values.
#include <cstring>

#include "templateexpand.h"

// Fills or removes the namespace placeholders in template text and prepares values for XML. One
// index selects both a placeholder and its prefix, so the order of this array must match the kNs
// constants. The prefixes are shared by the whole process and must be set before a text is
// replaced; a prefix that is still empty simply makes its placeholder vanish.
const char* const kNamespacePlaceholders[kNsCount] = {
    "%s{NS(zvpse)}", "%s{NS(mspsk)}", "%s{NS(mspsf)}", "%s{NS(w3xsi)}", "%s{NS(w3xs)}", "%s{NS(zvpsd)}",
};

namespace {

std::u16string& Prefix(int kind) {
  // Lives to the end of the process with the library's other state.
  static std::u16string prefixes[kNsCount];
  return prefixes[kind];
}

std::u16string Widen(const char* s) { return std::u16string(s, s + std::strlen(s)); }

void ReplaceAll(std::u16string& text, const std::u16string& pattern, const std::u16string& by) {
  if (pattern.empty()) return;
  size_t at = 0;
  while ((at = text.find(pattern, at)) != std::u16string::npos) {
    text.replace(at, pattern.size(), by);
    // Skipping the inserted text keeps a replacement that contains the pattern from being replaced
    // again without end.
    at += by.size();
  }
}

}  // namespace

void SetNamespacePrefix(int kind, const std::u16string& prefixWithColon) {
  if (kind >= 0 && kind < kNsCount) Prefix(kind) = prefixWithColon;
}

// An unknown kind reads the prefix of kind 0, whereas setting one is ignored.
const std::u16string& GetNamespacePrefix(int kind) { return Prefix(kind < 0 || kind >= kNsCount ? 0 : kind); }

void ClearNamespacePrefixes() {
  for (int i = 0; i < kNsCount; ++i) Prefix(i).clear();
}

void ReplaceNamespacePlaceholders(std::u16string& text) {
  for (int i = 0; i < kNsCount; ++i) ReplaceAll(text, Widen(kNamespacePlaceholders[i]), Prefix(i));
}

void StripNamespacePlaceholders(std::u16string& text) {
  for (int i = 0; i < kNsCount; ++i) ReplaceAll(text, Widen(kNamespacePlaceholders[i]), u"");
}

// Drops the characters that XML 1.0 does not allow and escapes the rest, so a<b becomes a&lt;b.
// Running it twice would escape the ampersands again.
void XmlEscapeText(std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        out += c;
        // The pair is copied whole, and the extra step keeps its second half from being taken for
        // a lone surrogate.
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

// Cuts from the first "(&" to the end: "Print(&P)..." becomes "Print".
void CutAtAccelerator(std::u16string& text) {
  size_t at = text.find(u"(&");
  if (at != std::u16string::npos) text.resize(at);
}
