/*
 * Runs template fragments through the expander with a formatter whose answers the test sets, and
 * supplies the streams, fixture files and DOM documents that the tests compare. The formatter and
 * the namespace prefixes are process-wide settings, so a test first creates an ExpansionScope,
 * then fills Values(), then expands. Failures inside the helpers are reported as failures of the
 * running test.
 */
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qdt_binary.h"
#include "qxvtesttool.h"
#include "ticketaccess.h"
#include "wstr.h"

namespace jobcmdtest {

FormatterValues& Values() {
  static FormatterValues v;
  return v;
}

int TestFormatter(PDEVOBJ, LPCSTR placeholder, LPSTR out, int size, int* length, BYTE* cipher, void*) {
  std::string text(placeholder);
  size_t open = text.find('('), close = text.find(')');
  std::string name = open == std::string::npos || close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
  // Indexing adds an empty value for an unknown name, so a NAME that was not set answers an empty
  // text with success.
  const std::string& value = Values().values[name];
  // One byte is kept for the terminator, so size must be at least 1. With size 4, "abcdef" gives
  // "abc" and a length of 3.
  size_t n = value.size() < (size_t)size - 1 ? value.size() : (size_t)size - 1;
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  *length = (int)n;
  *cipher = 0;
  // The text and length are filled in even when the answer is 0, which lets cases tell a failure
  // with a value from one without.
  return Values().failing[name] ? 0 : 1;
}

ExpansionScope::ExpansionScope() {
  Values() = FormatterValues();
  SetPlaceholderFormatter(TestFormatter);
  SetNamespacePrefix(kNsMspsk, u"psk:");
  SetNamespacePrefix(kNsMspsf, u"psf:");
  SetNamespacePrefix(kNsW3xsi, u"xsi:");
  SetNamespacePrefix(kNsW3xs, u"xsd:");
  SetNamespacePrefix(kNsZvpsd, u"zvdm:");
  SetNamespacePrefix(kNsZvpse, u"zv:");
}

// Scopes must not be nested: the inner one's end would take the formatter and prefixes from the
// outer one.
ExpansionScope::~ExpansionScope() {
  SetPlaceholderFormatter(nullptr);
  ClearNamespacePrefixes();
}

ComRef<IStream> MemoryStream() {
  ComRef<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  return stream;
}

std::string StreamText(IStream* stream) {
  std::string text;
  EXPECT_TRUE(ReadStreamText(stream, (size_t)-1, &text));
  return text;
}

std::string Expand(const std::string& text, int* answer) {
  ComRef<IStream> stream = MemoryStream();
  int a = ExpandTemplateText(nullptr, 0, nullptr, text.c_str(), stream.Get(), nullptr);
  if (answer) *answer = a;
  return StreamText(stream.Get());
}

std::u16string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::path p = dir / name;
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return Utf8ToUtf16(p.string());
}

std::vector<uint8_t> Compile(const std::string& source) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({source}, &out, &error)) << error;
  return out;
}

int Xmllint(const std::string& markup) {
  const std::string problems = XmllintProblems(markup);
  if (!problems.empty()) ADD_FAILURE() << problems;
  return problems.empty() ? 0 : 1;
}

ComRef<IXMLDOMDocument2> LoadDom(const std::string& markup) {
  // Runs once in the process, on the first caller's thread.
  static bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_TRUE(com);
  ComRef<IXMLDOMDocument2> doc;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc.OutVoid()), S_OK);
  std::u16string wide = Utf8ToUtf16(markup);
  Bstr text(wide.c_str(), UINT(wide.size()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK) << markup.substr(0, 300);
  return doc;
}

std::string DomMarkup(IXMLDOMDocument2* doc) {
  Bstr xml;
  EXPECT_EQ(doc->get_xml(xml.Out()), S_OK);
  // The length comes from the BSTR, and a null one gives an empty text.
  return Utf16ToUtf8(std::u16string_view(xml.Get() ? xml.Get() : u"", xml.Length()));
}

}  // namespace jobcmdtest
