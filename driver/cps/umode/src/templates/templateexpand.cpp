// Expansion of job-command fragments: the key row, the unquoting of the body, the placeholders
// and the limits. A fragment that fails at any step writes nothing.
#include "templateexpand.h"

#include <cstring>
#include <vector>

#include "winnls.h"

namespace {

// Turns rows of job-command templates into the text written to a stream. ExpandJobCommand joins
// the rows a key lists, puts in the namespace prefixes and passes the result to
// ExpandTemplateText, which unquotes the body, asks the current formatter for each placeholder's
// value and writes the output in one piece at the end. The formatter and the recorder are
// process-wide settings; until a formatter is set, values come out empty. The code page helpers
// and WriteValueText also serve single values outside that path.
int EmptyValueFormatter(PDEVOBJ, LPCSTR, LPSTR out, int size, int* length, BYTE* cipherKind, void*) {
  if (out && size > 0) out[0] = 0;
  if (length) *length = 0;
  if (cipherKind) *cipherKind = 0;
  return 1;
}

struct Recorder {
  ExpandRecorder recorder = nullptr;
  void* user = nullptr;
};
Recorder& CurrentRecorder() {
  static Recorder recorder;
  return recorder;
}

PlaceholderFormatter& CurrentFormatter() {
  static PlaceholderFormatter formatter = EmptyValueFormatter;
  return formatter;
}


int HexHalf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// The first call only measures, the second converts. Empty input and a failed conversion both give
// an empty string, so callers cannot tell them apart.
std::u16string FromCodePage(UINT codePage, const char* text, size_t bytes) {
  if (bytes == 0) return {};
  int n = MultiByteToWideChar(codePage, 0, text, (int)bytes, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out((size_t)n, u'\0');
  MultiByteToWideChar(codePage, 0, text, (int)bytes, out.data(), n);
  return out;
}

std::string ToCodePage(UINT codePage, const std::u16string& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
  return out;
}

// Null brings back the formatter that gives empty values, so the stored pointer can be called
// without a check.
void SetPlaceholderFormatter(PlaceholderFormatter formatter) {
  CurrentFormatter() = formatter ? formatter : EmptyValueFormatter;
}

PlaceholderFormatter GetPlaceholderFormatter() { return CurrentFormatter(); }

void SetExpandRecorder(ExpandRecorder recorder, void* user) {
  CurrentRecorder().recorder = recorder;
  CurrentRecorder().user = recorder ? user : nullptr;
}

TemplateBodyReader::TemplateBodyReader(LPCSTR source, size_t length, bool whole)
    : source_(source), length_(length), whole_(whole) {
  // An opening quote is not part of the body, so reading starts behind it.
  if (length_ > 0 && source_[0] == '"') i_ = 1;
}

bool TemplateBodyReader::NextEscaped(char* out) {
  if (i_ + 1 >= length_) {
    if (Past(i_ + 2)) return false;
    i_ = length_;
    done_ = true;
    return false;  // a backslash at the very end ends the copy
  }
  const char e = source_[i_ + 1];
  if (e == 'x') {
    // "\xHH" always takes four characters; a missing digit counts as 0.
    if (Past(i_ + 4)) return false;
    // A character that is no hex digit also counts as 0: "\x4G" gives 4 * 16 + 0 = 0x40.
    char hi = i_ + 2 < length_ ? source_[i_ + 2] : '0';
    char lo = i_ + 3 < length_ ? source_[i_ + 3] : '0';
    *out = (char)(HexHalf(hi) * 16 + HexHalf(lo));
    i_ += 4;
  } else {
    *out = e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    // Any escape but "\n", "\r" and "\x" stands for the character itself, so an escaped quote or
    // backslash stays in the body.
    i_ += 2;
  }
  return true;
}

int UnquoteTemplateText(LPCSTR source, LPSTR dest, int capacity, size_t* bodyEnd) {
  if (!dest || capacity <= 0) return 0;
  dest[0] = 0;
  if (!source) {
    if (bodyEnd) *bodyEnd = 0;
    return 0;
  }
  TemplateBodyReader reader(source, std::strlen(source), true);
  int n = 0;
  // Reading goes on after dest is full, so that bodyEnd marks the end of the body in the source
  // and not the point where the copy was cut.
  for (char c; reader.Next(&c);)
    if (n < capacity - 1) dest[n++] = c;
  dest[n] = 0;
  if (bodyEnd) *bodyEnd = reader.End();
  return n;
}

int WriteValueText(LPCSTR text, BOOL utf8, LPSTR dest, int size) {
  if (!dest || size <= 0) return 1;
  if (!text) text = "";
  std::string value;
  if (utf8) {
    size_t n = strnlen(text, 511);
    value = ToCodePage(CP_UTF8, FromCodePage(CP_ACP, text, n));
  } else {
    value.assign(text, strnlen(text, (size_t)size));
  }
  size_t length = value.size() < (size_t)size ? value.size() : (size_t)size;
  std::memcpy(dest, value.data(), length);
  // A value that fills the whole size gets no terminating zero; callers that need one must keep a
  // spare byte.
  if (length < (size_t)size) dest[length] = 0;
  // Every pair of backslashes is a line break in the device's commands.
  for (size_t i = 0; i + 1 < length; ++i) {
    if (dest[i] == '\\' && dest[i + 1] == '\\') {
      dest[i] = '\r';
      dest[i + 1] = '\n';
      // Skips the second half of the pair, so three backslashes give one line break and one
      // backslash.
      ++i;
    }
  }
  return 1;
}

int ExpandTemplateText(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket, LPCSTR text, IStream* stream,
                       void* context) {
  (void)formatterArg;
  (void)ticket;
  if (!text) return 0;
  if (!text[0]) return 1;
  std::vector<char> body(JOBCMD_FRAGMENT_BYTES, 0);
  size_t bodyEnd = 0;
  int bodyLength = UnquoteTemplateText(text, body.data(), JOBCMD_FRAGMENT_BYTES, &bodyEnd);
  // Options follow the body, so the search starts behind it and a slash inside the body is not
  // taken for one.
  const char* slash = std::strchr(text + bodyEnd, '/');
  bool omitIfEmpty = slash && StartsWith(slash, "/OMIT");

  std::string output;
  bool expanded = false;
  size_t pos = 0;  // the body before pos is already in the output
  const char* b = body.data();
  for (;;) {
    const char* percent = std::strchr(b + pos, '%');
    // The first '%' that does not begin "%s{" ends the search, and the rest of the body is copied
    // as it stands.
    if (!percent || !StartsWith(percent, "%s{")) break;
    output.append(b + pos, percent);
    const char* close = std::strchr(percent, '}');
    if (!close) return 0;

    std::vector<char> value(JOBCMD_VALUE_BYTES, 0);
    int ok = 1;
    // Prefixes were put in before this call, so a namespace placeholder still present here gets an
    // empty value without asking the formatter.
    if (!StartsWith(percent, "%s{NS(")) {
      int length = 0;
      BYTE cipher = 0;
      ok = CurrentFormatter()(devobj, percent, value.data(), JOBCMD_VALUE_BYTES, &length, &cipher, context);
      value[JOBCMD_VALUE_BYTES - 1] = 0;
      if (length < 0) return 0;  // a secret that could not be enciphered whole: no fragment
    }
    size_t rawLength = std::strlen(value.data());
    std::u16string wide = FromCodePage(CP_UTF8, value.data(), rawLength);
    // An overlong value is dropped whole, not cut. It then passes as empty, but rawLength still
    // holds its size, so "/OMIT" does not apply.
    if (wide.size() > JOBCMD_VALUE_WCHARS) wide.clear();
    // A value is text: a namespace placeholder a user's name or a document's title holds stays as
    // it was written. The formatters resolve the placeholders of the data files' texts themselves.
    XmlEscapeText(wide);
    std::string escaped = ToCodePage(CP_UTF8, wide);
    if (escaped.size() > JOBCMD_VALUE_BYTES - 1) return 0;

    // A formatter failure with an empty value is accepted, except for the job id, which must not
    // be empty. With a non-empty value the failure drops the fragment.
    if (escaped.empty()) {
      if (StartsWith(percent, "%s{UI(DriverJobId_XPS)")) return 0;
    } else if (!ok) {
      return 0;
    }
    // Counts as success although nothing is written, not even the text before the placeholder.
    if (omitIfEmpty && rawLength == 0) return 1;
    if (output.size() + escaped.size() > JOBCMD_OUTPUT_BYTES - 1) return 0;
    output += escaped;
    expanded = true;
    pos = (size_t)(close - b) + 1;
  }
  if (!expanded) {
    // The length comes from the unquoting, not from strlen, so a zero byte written as "\x00"
    // reaches the stream.
    if (stream && bodyLength > 0) stream->Write(b, (ULONG)bodyLength, nullptr);
    return 1;
  }
  output.append(b + pos, b + bodyLength);
  if (output.size() > JOBCMD_OUTPUT_BYTES - 1) return 0;
  if (stream && !output.empty()) stream->Write(output.data(), (ULONG)output.size(), nullptr);
  return 1;
}

// The text of the key's row is itself a comma list of row keys, whose texts are joined in order.
// For "A,,B" that is A's text and then B's; the empty item does not count towards JOBCMD_MAX_KEYS.
std::string JoinKeyRow(const JobCommandRow* rows, LPCSTR key) {
  std::string list = JobCommandRowText(rows, key);
  std::string joined;
  int keys = 0;
  size_t start = 0;
  while (start <= list.size() && keys < JOBCMD_MAX_KEYS) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) {
      ++keys;
      joined += JobCommandRowText(rows, item.c_str());
      if (joined.size() > JOBCMD_FRAGMENT_BYTES - 1) joined.resize(JOBCMD_FRAGMENT_BYTES - 1);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return joined;
}

bool ExpandJobCommand(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket, JobCommandRow* rows, LPCSTR key,
                      IStream* stream, void* context) {
  // Runs before the expansion, so a fragment that later fails and writes nothing is recorded too.
  if (CurrentRecorder().recorder) CurrentRecorder().recorder(rows, key, context, CurrentRecorder().user);
  std::string joined = JoinKeyRow(rows, key);
  // Must come before the values are filled in, or a placeholder typed into a document title would
  // be replaced as well.
  std::string text = ReplaceNamespacePlaceholdersUtf8(joined.data(), joined.size());
  ExpandTemplateText(devobj, formatterArg, ticket, text.c_str(), stream, context);
  return true;
}

int LookUpBeginPageText(const JobCommandTable* beginPage, LPSTR dest, LPCWSTR group, LPCSTR key) {
  std::string name = group ? ToCodePage(CP_UTF8, std::u16string(group)) : std::string();
  const JobCommandGroup* g = FindJobCommandGroup(beginPage, name.c_str());
  const char* text = nullptr;
  if (g && g->rows && key) {
    const JobCommandRow& row = g->rows[FindJobCommandRow(g->rows, key)];
    if (row.key[0]) text = row.text;
  }
  // Covers a missing group, a missing row and a row without text alike.
  if (!text) text = key && std::strcmp(key, "Weight") == 0 ? "Undefined" : "None";
  // dest must hold 128 bytes, and a text that long leaves it without a terminating zero.
  return WriteValueText(text, FALSE, dest, 128);
}
