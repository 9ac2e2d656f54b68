// Helpers of the job ticket generator's tests: a memory stream, a formatter that answers set
// values, fixture files and DOM documents.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "comref.h"
#include "msxml6.h"
#include "objidl.h"
#include "templateexpand.h"

namespace jobcmdtest {

// Values the test formatter answers, by placeholder NAME; a NAME in `failing` answers 0.
struct FormatterValues {
  std::map<std::string, std::string> values;
  std::map<std::string, bool> failing;
};
FormatterValues& Values();
int TestFormatter(PDEVOBJ, LPCSTR placeholder, LPSTR out, int size, int* length, BYTE* cipher, void*);

// Installs the test formatter and the usual prefixes for a test's lifetime.
struct ExpansionScope {
  ExpansionScope();
  ~ExpansionScope();
};

ComRef<IStream> MemoryStream();
std::string StreamText(IStream* stream);
// Expands a fragment text into a fresh stream: what was written, and the answer.
std::string Expand(const std::string& text, int* answer = nullptr);

std::u16string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Compile(const std::string& source);

// 0 when xmllint finds the markup well-formed with every prefix declared, else 1 (its messages
// are added to the test's failures).
int Xmllint(const std::string& markup);

ComRef<IXMLDOMDocument2> LoadDom(const std::string& markup);
std::string DomMarkup(IXMLDOMDocument2* doc);

}  // namespace jobcmdtest
