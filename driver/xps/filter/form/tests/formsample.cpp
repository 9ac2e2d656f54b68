// Writes one form file the way the form-create filter lays it out, for the tests' own reader:
//   qxv_form_sample <folder> <form file> <form name> <width 0.01 mm> <length 0.01 mm> <landscape 0|1>
// The archive holds an image, an obfuscated font, a resource dictionary, the form dictionary
// and "parts.txt" in that order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakeparts.h"
#include "formarchivewriter.h"
#include "formfile.h"
#include "impersonatedfile.h"
#include "wstr.h"

#include "filterclassids.h"
#include "filterentry.h"

// The framework linked in wants a class id and a filter; none is served here.
const CLSID g_FilterClassId = CLSID_FormPrintFilter;
IPrintPipelineFilter* CreateFilterObject() { return nullptr; }

namespace {
// The bytes are taken by value and moved into an in-memory read stream, so the entry goes through
// the writer's stream path, whereas WriteUtf8 opens, fills and closes its entry itself.
HRESULT AddFromBytes(CFormArchiveWriter& writer, const std::u16string& name, std::string bytes) {
  ComRef<fakeparts::ReadStream> stream(new fakeparts::ReadStream(), false);
  stream->data = std::move(bytes);
  return writer.AddEntryFromStream(stream.Get(), name);
}

HRESULT WriteUtf8(CFormArchiveWriter& writer, const std::u16string& name, const std::u16string& text) {
  HRESULT hr = writer.OpenEntry(name);
  std::string utf8 = Utf16ToUtf8(text);
  // WriteData is given a byte count, so the length must be that of the converted UTF-8 text and
  // not of the UTF-16 text.
  if (SUCCEEDED(hr)) hr = writer.WriteData(utf8.data(), static_cast<DWORD>(utf8.size()));
  if (SUCCEEDED(hr)) hr = writer.CloseEntry();
  return hr;
}
}  // namespace

int main(int argc, char** argv) {
  // Seven means the program name plus six arguments. Exit codes: 2 for wrong usage, 3 when no
  // temporary name can be made, 1 for a failure in a later step, 0 for success.
  if (argc != 7) {
    std::fprintf(stderr, "usage: qxv_form_sample folder form name width length landscape\n");
    return 2;
  }
  std::u16string folder = Utf8ToUtf16(argv[1]) + u"/";
  std::u16string zipPath;
  // The archive is built under a temporary name in the target folder; PlaceFormFile gets the final
  // name once the contents are complete.
  if (FAILED(MakeTempFileName(folder, &zipPath))) return 3;
  CFormArchiveWriter writer(zipPath);
  std::vector<FormManifestRecord> parts;
  std::u16string image, font, dictionary, form;
  // From here hr carries the first failure down to the check before the output: a step guarded by
  // SUCCEEDED is skipped once one has failed.
  HRESULT hr = writer.Open(1);
  if (SUCCEEDED(hr)) hr = MakeFormPartArchiveName(u"/Documents/1/Resources/Images/1.png", FormPartImage, &image);
  // The eight bytes are the PNG signature and the rest is filler, 70008 bytes in all, so the entry
  // cannot be decoded as a picture.
  if (SUCCEEDED(hr)) hr = AddFromBytes(writer, image, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(70000, 'p'));
  if (SUCCEEDED(hr)) hr = MakeFormPartArchiveName(u"/Resources/0A1B2C3D-0000-1111-2222-333344445555.odttf", FormPartObfuscatedFont, &font);
  if (SUCCEEDED(hr)) hr = AddFromBytes(writer, font, std::string(1000, 'f'));
  if (SUCCEEDED(hr)) hr = MakeFormPartArchiveName(u"/Documents/1/Resources/dict.dict", FormPartResourceDictionary, &dictionary);
  if (SUCCEEDED(hr))
    hr = WriteUtf8(writer, dictionary, u"<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\"/>");
  if (SUCCEEDED(hr)) hr = MakeFormDictionaryName(&form);
  if (SUCCEEDED(hr))
    hr = WriteUtf8(writer, form, u"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + FormDictionaryHead(816, 1056) +
                                     u"<Path Fill=\"#FF000000\" Data=\"M 0,0 L 10,0 L 10,10 Z\"/>" + kFormDictionaryTail);
  parts.push_back({image, FormPartImage, u"image/png"});
  parts.push_back({font, FormPartObfuscatedFont, u"application/vnd.ms-package.obfuscated-opentype"});
  parts.push_back({dictionary, FormPartResourceDictionary, kFormDictionaryContentType});
  // The manifest needs the finished archive names of the form and its parts, which is why it is
  // the last entry written.
  std::u16string manifest = FormatFormManifest(form, parts);
  if (SUCCEEDED(hr)) hr = writer.OpenEntry(kFormManifestName);
  if (SUCCEEDED(hr)) hr = writer.WriteText(manifest.c_str(), static_cast<DWORD>(manifest.size()));
  writer.Close();
  FormFileHeader header;
  // The size arguments reach the header alone; the dictionary above has its own fixed size. Text
  // that is not a number becomes 0 through atol, and just the first character of the last argument
  // decides landscape.
  BuildFormFileHeader(Utf8ToUtf16(argv[3]), std::atol(argv[4]), std::atol(argv[5]), argv[6][0] == '1', &header);
  if (SUCCEEDED(hr)) hr = PlaceFormFile(header, &writer, folder, Utf8ToUtf16(argv[2]));
  if (FAILED(hr)) {
    std::fprintf(stderr, "failed: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  // Standard output carries four lines in a fixed order (image, font, dictionary, form), while
  // messages go to stderr, so a caller can read the names by position.
  std::printf("%s\n%s\n%s\n%s\n", Utf16ToUtf8(image).c_str(), Utf16ToUtf8(font).c_str(), Utf16ToUtf8(dictionary).c_str(),
              Utf16ToUtf8(form).c_str());
  return 0;
}
