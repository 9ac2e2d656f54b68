#include <cstdlib>
#include <cstring>

#include "formfile.h"
#include "winformat.h"

const char16_t kFormDictionaryContentType[] = u"application/vnd.ms-package.xps-resourcedictionary+xml";
const char16_t kFormColorProfileContentType[] = u"application/vnd.ms-color.iccprofile";
const char16_t kFormManifestName[] = u"parts.txt";
const char16_t kFormReferencePrefix[] = u"/Resource/Form/";
const char16_t kFormBrushKey[] = u"ZVFormKey";

namespace {

std::u16string Line(long index, const std::u16string& name, int kind, const std::u16string& contentType) {
  std::u16string line = u"";
  WCHAR number[32];
  _snwprintf(number, 32, u"%ld=", index);
  line += number;
  line += name;
  _snwprintf(number, 32, u",%d,", kind);
  line += number;
  line += contentType;
  line += u"\r\n";
  return line;
}

// The manifest's own text is narrow; names and content types are ASCII in every archive the
// writer makes, and other bytes are carried over one to one.
std::u16string FromAnsi(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// One manifest line: "<index>=<name>,<kind>,<content type>". False for a line that lacks "=" or
// a comma, or whose name or content type is empty.
bool ParseLine(const std::string& line, FormManifestRecord* record) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  size_t comma1 = line.find(',', eq + 1);
  if (comma1 == std::string::npos) return false;
  size_t comma2 = line.find(',', comma1 + 1);
  if (comma2 == std::string::npos) return false;
  std::string name = line.substr(eq + 1, comma1 - eq - 1);
  std::string type = line.substr(comma2 + 1);
  if (name.empty() || type.empty()) return false;
  record->name = FromAnsi(name);
  record->kind = std::atoi(line.substr(comma1 + 1, comma2 - comma1 - 1).c_str());
  record->contentType = FromAnsi(type);
  return true;
}

}  // namespace

std::u16string FormatFormManifest(const std::u16string& dictionaryName, const std::vector<FormManifestRecord>& parts) {
  WCHAR count[48];
  _snwprintf(count, 48, u"Count=%ld\r\n", static_cast<long>(parts.size() + 1));
  std::u16string text = count;
  text += Line(0, dictionaryName, FormPartResourceDictionary, kFormDictionaryContentType);
  long index = 1;
  for (const auto& part : parts) text += Line(index++, part.name, part.kind, part.contentType);
  return text;
}

HRESULT ReadFormManifest(const std::string& text, bool present, std::vector<FormManifestRecord>* records) {
  if (!records) return E_POINTER;
  records->clear();
  // Lines end in LF, optionally preceded by CR; the CR is dropped, no other character.
  std::vector<std::string> lines;
  bool lastEnded = true;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(at));
      lastEnded = false;
      break;
    }
    size_t end = (lf > at && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back(text.substr(at, end - at));
    at = lf + 1;
  }
  long count = 0;
  size_t next = 0;
  if (present && !lines.empty()) {
    if (StartsWithNoCase(lines[0], "count=")) {
      if (lines.size() == 1 && !lastEnded) return E_FAIL;  // the count line lacks its end
      count = std::strtol(lines[0].c_str() + 6, nullptr, 10);
      next = 1;
    }
  }
  bool dictionaryListed = false;
  // A count beyond the lines there are: the lines that are there are read, and the last line
  // counted cannot be, so the manifest fails (without walking the count out line by line).
  long available = static_cast<long>(lines.size() - next);
  bool beyond = count > available;
  if (beyond) count = available;
  for (long i = 0; i < count; ++i) {
    bool last = i + 1 == count && !beyond;
    size_t index = next + static_cast<size_t>(i);
    bool readable = index < lines.size() && (index + 1 < lines.size() || lastEnded);
    FormManifestRecord record;
    if (!readable || !ParseLine(lines[index], &record)) {
      if (last) return E_FAIL;
      continue;
    }
    if (!lines[index].empty() && lines[index][0] == '0') {
      dictionaryListed = true;
      records->insert(records->begin(), record);  // the form dictionary comes first
    } else {
      records->push_back(record);
    }
  }
  if (beyond) return E_FAIL;
  if (!dictionaryListed) {
    FormManifestRecord dictionary;
    dictionary.name = u"form.xml";
    dictionary.kind = FormPartResourceDictionary;
    dictionary.contentType = kFormDictionaryContentType;
    records->insert(records->begin(), dictionary);
  }
  return S_OK;
}
