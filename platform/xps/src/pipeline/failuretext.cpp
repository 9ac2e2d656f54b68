// The words of a failed job: what the host says when a filter gave an HRESULT and no reason.
#include <cstdio>

#include "xpspipeline.h"

namespace xpshost {
namespace {

struct FailureText {
  // Unsigned, because codes such as 0x80004005 do not fit the signed HRESULT without a narrowing
  // conversion, which brace initialization rejects.
  uint32_t hr;
  const char* text;
};

// The results filters and the layers under them answer, in words a user can act on.
constexpr FailureText kFailureTexts[] = {
    {0x8007003Fu, "the job was cancelled"},
    {0x8007000Eu, "out of memory"},
    {0x80004005u, "the filter could not process it"},
    {0x80070057u, "it holds a value the filter cannot use"},
    {0x80004003u, "internal error of the filter (a missing object)"},
    {0x8000FFFFu, "internal error of the filter (an unexpected call)"},
    {0x80070005u, "access is denied"},
    {0x8007000Du, "the package's data is damaged"},
    {0x80070002u, "a file the job needs is not there"},
    {0x800700DFu, "it is too large to be held in memory"},
    {0x800707E0u, "the colour profile it names is not there"},
    {0x80040003u, "the PrintTicket is not a valid PrintTicket"},
    {0x80040005u, "the part's own PrintTicket is not a valid PrintTicket"},
    {0xC00CE501u, "the markup is not well-formed"},
    {0xC00CE502u, "the markup carries a document type declaration, which is not allowed"},
    {0xC00CE503u, "the markup is empty"},
    {0x88982F05u, "the image is too large"},
    {0x88982F07u, "the image is of an unknown format"},
    {0x88982F50u, "the image is of a format that cannot be decoded"},
    {0x88982F60u, "the image data is damaged"},
    {0x88982F62u, "the image has no frame"},
    {0x88982F80u, "the image's pixel format is not supported"},
};

}  // namespace

// Compares the whole code, so a result with the same facility but another number gets the general
// sentence.
std::string FailureDescription(HRESULT hr) {
  for (const auto& t : kFailureTexts)
    if (t.hr == static_cast<uint32_t>(hr)) return t.text;
  return "the job failed";
}

// Builds the line from the outside in, leaving out what is empty. For file "a.xps", part
// "/1.fpage", filter "Scale" and hr 0x8007000E without a reason it gives "a.xps: part /1.fpage:
// out of memory (reported by filter Scale) [0x8007000E]".
std::string JobResult::Message(const std::string& file) const {
  std::string m = file;
  if (!part.empty()) m += ": part " + part;
  // A job ended on purpose shows no code and does not look one up: without a reason it gets its
  // own fixed sentence.
  if (endedByFilter) {
    m += ": " + (reason.empty() ? std::string("the job was ended by a filter") : reason);
    if (!filter.empty()) m += " (filter " + filter + ")";
    return m;
  }
  // "0x", eight digits and the terminator take 11 of the 16 characters.
  char code[16];
  snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  m += ": " + (reason.empty() ? FailureDescription(hr) : reason);
  if (!filter.empty()) m += " (reported by filter " + filter + ")";
  m += " [" + std::string(code) + "]";
  return m;
}

}  // namespace xpshost
