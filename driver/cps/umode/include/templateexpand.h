// The template language of the job-command rows: a key row lists the rows whose texts form one
// quoted markup fragment; the fragment carries namespace placeholders "%s{NS(...)}" and value
// placeholders "%s{HEAD(NAME),LEN,ENC,CIPHER}". Expansion writes one whole fragment to the
// ticket stream or nothing at all.
#pragma once

#include <string>

#include "jobcmdtemplates.h"
#include "objidl.h"
#include "prcomoem.h"
#include "windows.h"

// Buffer limits of one expansion.
#define JOBCMD_MAX_KEYS 50
#define JOBCMD_FRAGMENT_BYTES 2048   // concatenated fragment, terminator included
#define JOBCMD_VALUE_BYTES 2048      // one value from a formatter, terminator included
#define JOBCMD_VALUE_WCHARS 511      // one value after conversion to wide text
#define JOBCMD_OUTPUT_BYTES 4096     // expanded fragment, terminator included

// The value writer of a placeholder: gets the placeholder text from its "%" on, writes the value
// (UTF-8 or code-page text, terminated) into `out` of `size` bytes, and stores the value's length
// and cipher kind. 1 when the placeholder was understood (also with an empty value), 0 when not.
// A negative length drops the whole fragment (a secret value that cannot be sent enciphered).
typedef int (*PlaceholderFormatter)(PDEVOBJ devobj, LPCSTR placeholder, LPSTR out, int size, int* length,
                                    BYTE* cipherKind, void* context);
// The formatter the expansion calls; null restores the built-in one, which knows no setting
// names and gives every value placeholder an empty value.
void SetPlaceholderFormatter(PlaceholderFormatter formatter);
PlaceholderFormatter GetPlaceholderFormatter();

// The six namespace placeholders in replacement order, and the current prefixes (with colon).
enum JobCmdNamespace { kNsZvpse = 0, kNsMspsk, kNsMspsf, kNsW3xsi, kNsW3xs, kNsZvpsd, kNsCount };
extern const char* const kNamespacePlaceholders[kNsCount];  // "%s{NS(zvpse)}", ...
void SetNamespacePrefix(int kind, const std::u16string& prefixWithColon);
const std::u16string& GetNamespacePrefix(int kind);
void ClearNamespacePrefixes();

// Text of a code page (CP_UTF8, CP_ACP) as wide text and back, as the platform's conversions
// give it; empty when it cannot be converted.
std::u16string FromCodePage(UINT codePage, const char* text, size_t bytes);
std::string ToCodePage(UINT codePage, const std::u16string& text);

void ReplaceNamespacePlaceholders(std::u16string& text);
// The same over UTF-8 text: what converting it to wide text, replacing and converting back gives.
std::string ReplaceNamespacePlaceholdersUtf8(const char* text, size_t bytes);
// A length of the text's head whose replacement is the head of the whole text's replacement: the
// first point at or after `want` outside every placeholder when the text is ASCII and each
// current prefix is replaced alike in one pass; `bytes` otherwise.
size_t NamespacePlaceholderCut(const char* text, size_t bytes, size_t want);
void StripNamespacePlaceholders(std::u16string& text);
// Escapes "&", "<", ">", '"' and "'", writes TAB, LF and CR as character references (which an
// attribute value keeps) and drops what XML 1.0 does not allow in a document (the other controls,
// unpaired surrogates, U+FFFE and U+FFFF), so a value can neither end an attribute nor make the
// markup ill-formed, and reads back as it was written.
void XmlEscapeText(std::u16string& text);
void CutAtAccelerator(std::u16string& text);

// Copies the body of a quoted text, resolving escapes; answers the characters written (at most
// capacity - 1; dest terminated). `bodyEnd` (may be null) receives the index in source just past
// the body's closing quote (the source length when it has none).
int UnquoteTemplateText(LPCSTR source, LPSTR dest, int capacity, size_t* bodyEnd = nullptr);
// The same body one character at a time, over `length` characters of source (its whole text,
// or a head of it: then a character that needs what lies past the head is not given and
// Truncated() says so).
class TemplateBodyReader {
 public:
  TemplateBodyReader(LPCSTR source, size_t length, bool whole);
  // The next character of the body; false at its end or where the head runs out.
  bool Next(char* out) {
    if (done_) return false;
    if (i_ >= length_) {
      Past(i_ + 1);
      done_ = true;
      return false;
    }
    const char c = source_[i_];
    if (c == '"') {
      ++i_;
      done_ = true;
      return false;
    }
    if (c == '\\') return NextEscaped(out);
    ++i_;
    *out = c;
    return true;
  }
  // True when the reading stopped because the head ran out.
  bool Truncated() const { return truncated_; }
  // The index in source just past the body's closing quote (the length when it has none).
  size_t End() const { return i_ > length_ ? length_ : i_; }

 private:
  // A head gives a character only when everything it reads lies inside the head: true (and the
  // reading ends) when `need` characters are more than the head holds.
  bool Past(size_t need) {
    if (whole_ || need <= length_) return false;
    done_ = truncated_ = true;
    return true;
  }
  bool NextEscaped(char* out);

  LPCSTR source_;
  size_t length_;
  size_t i_ = 0;
  bool whole_;
  bool done_ = false;
  bool truncated_ = false;
};
// Writes one value for a formatter: UTF-8 (from the code page) or a plain copy, terminated
// when shorter than size, every pair of backslashes turned into CR LF. Answers 1.
int WriteValueText(LPCSTR text, BOOL utf8, LPSTR dest, int size);

// Expands one fragment text and writes it to the stream. 0 for a null text or a fragment that
// fails, 1 otherwise (also for a dropped or empty fragment).
int ExpandTemplateText(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket, LPCSTR text, IStream* stream,
                       void* context);
// Expands the fragment of one key of a group; false only when the working buffer is missing.
bool ExpandJobCommand(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket, JobCommandRow* rows, LPCSTR key,
                      IStream* stream, void* context);

// The recording seam of ExpandJobCommand: called with the group's rows and the key before each
// expansion (also for a key the rows lack). Null stops recording. The tests and the tracing of
// qxvjobcmd use it; the library itself installs none.
typedef void (*ExpandRecorder)(const JobCommandRow* rows, LPCSTR key, void* context, void* user);
void SetExpandRecorder(ExpandRecorder recorder, void* user);

// The fragment of a key row as ExpandJobCommand joins it (before namespace replacement).
std::string JoinKeyRow(const JobCommandRow* rows, LPCSTR key);
