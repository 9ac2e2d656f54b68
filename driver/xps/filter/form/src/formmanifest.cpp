#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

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

HRESULT ReadFormManifest(const std::string& text, bool present, std::vector<FormManifestRecord>* records, size_t maxCount) {
  if (!records) return E_POINTER;
  records->clear();
  // Lines end in LF, optionally preceded by CR; the CR is dropped, no other character. They are
  // taken one at a time, only as many as the count line asks for.
  size_t at = 0;
  // The next line; false at the end of the text. ended: the line has its LF.
  auto nextLine = [&](std::string_view* line, bool* ended) {
    if (at >= text.size()) return false;
    size_t lf = text.find('\n', at);
    *ended = lf != std::string::npos;
    size_t stop = *ended ? lf : text.size();
    size_t end = (*ended && stop > at && text[stop - 1] == '\r') ? stop - 1 : stop;
    *line = std::string_view(text).substr(at, end - at);
    at = *ended ? lf + 1 : text.size();
    return true;
  };
  long count = 0;
  if (present) {
    std::string_view first;
    bool ended = false;
    if (nextLine(&first, &ended) && StartsWithNoCase(std::string(first.substr(0, 6)), "count=")) {
      if (!ended) return E_FAIL;  // the count line lacks its end
      count = std::strtol(std::string(first.substr(6)).c_str(), nullptr, 10);
      // A manifest lists archive entries: it cannot count more than the archive holds.
      if (count > 0 && static_cast<unsigned long>(count) > maxCount) return E_FAIL;
    } else {
      at = 0;
    }
  }
  // The form dictionary comes first: lines marked "0" go in front of the others, the one read
  // last foremost.
  std::vector<FormManifestRecord> dictionaries;
  for (long i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    std::string_view line;
    bool ended = false;
    // A count beyond the lines there are: the last line counted cannot be read.
    if (!nextLine(&line, &ended)) return E_FAIL;
    FormManifestRecord record;
    bool readable = ended && line.size() < kFormManifestLineLimit;
    if (!readable || !ParseLine(std::string(line), &record)) {
      if (last) return E_FAIL;
      continue;
    }
    if (!line.empty() && line[0] == '0') dictionaries.push_back(std::move(record));
    else records->push_back(std::move(record));
  }
  if (dictionaries.empty()) {
    FormManifestRecord dictionary;
    dictionary.name = u"form.xml";
    dictionary.kind = FormPartResourceDictionary;
    dictionary.contentType = kFormDictionaryContentType;
    dictionaries.push_back(std::move(dictionary));
  }
  records->insert(records->begin(), std::make_move_iterator(dictionaries.rbegin()), std::make_move_iterator(dictionaries.rend()));
  return S_OK;
}
