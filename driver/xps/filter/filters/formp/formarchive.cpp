#include "formarchive.h"

#include <algorithm>
#include <cstring>

#include "formatdouble.h"
#include "formdictionarycheck.h"
#include "impersonatedfile.h"
#include "objbase.h"
#include "pagerewriter.h"
#include "winfile.h"
#include "winformat.h"
#include "winprocess.h"
#include "wstr.h"
#include "xdexception.h"
#include "xpspackage.h"

namespace {

const char16_t kKeyNamespace[] = u"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";
constexpr size_t kDictionaryTagLength = 10;  // "ZVForm_RD_"

bool ValidToken(HANDLE token) { return token && token != INVALID_HANDLE_VALUE; }

// The archive keeps an obfuscated font as the page had it, obfuscated with the key of its file
// name; the pipeline's font part takes the plain font and obfuscates it itself on the way out
// (under a name that ends in the same file name, so with the same key). The first 32 bytes are
// restored on their way to the part.
struct RestoringFontStream final : ComObject<IPrintWriteStream, IID_IPrintWriteStream> {
  static constexpr size_t kHead = 32;
  RestoringFontStream(IPrintWriteStream* target, std::string name) : target(target), name(std::move(name)) {}
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer || !written) return E_POINTER;
    *written = 0;
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    ULONG taken = 0;
    if (head.size() < kHead) {
      taken = static_cast<ULONG>(std::min<size_t>(kHead - head.size(), count));
      head.append(reinterpret_cast<const char*>(bytes), taken);
      if (head.size() == kHead) {
        HRESULT hr = WriteHead();
        if (FAILED(hr)) return hr;
      }
    }
    if (taken < count) {
      ULONG passed = 0;
      HRESULT hr = target->WriteBytes(bytes + taken, count - taken, &passed);
      if (FAILED(hr)) return hr;
      if (passed != count - taken) return E_FAIL;
    }
    *written = count;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override {}
  // A font shorter than the head goes out at the end.
  HRESULT Finish() { return headWritten ? S_OK : WriteHead(); }
  HRESULT WriteHead() {
    headWritten = true;
    if (head.empty()) return S_OK;
    if (!xpspkg::ObfuscateFont(name, reinterpret_cast<uint8_t*>(head.data()), head.size())) return E_FAIL;
    ULONG passed = 0;
    HRESULT hr = target->WriteBytes(head.data(), static_cast<ULONG>(head.size()), &passed);
    if (FAILED(hr)) return hr;
    return passed == head.size() ? S_OK : E_FAIL;
  }
  IPrintWriteStream* target;
  std::string name;
  std::string head;
  bool headWritten = false;
};

// One part of the form for the part cache: named under "/Resource/Form/", filled from the
// archive entry of the same name.
class FormPartSource final : public IResourcePartSource {
 public:
  FormPartSource(const FormManifestRecord& record, FormArchiveReader* reader, std::u16string prefix)
      : m_record(record), m_reader(reader), m_prefix(std::move(prefix)) {}

  HRESULT GetPartKey(std::u16string* key) override {
    WCHAR kind[16];
    _snwprintf(kind, 16, u"%d", m_record.kind);
    *key = m_prefix + u"_" + m_record.name + u"_" + kind;
    return S_OK;
  }
  HRESULT GetPartUri(std::u16string* uri) override {
    *uri = kFormReferencePrefix + m_record.name;
    return S_OK;
  }
  HRESULT FillPart(IUnknown* part, IPrintWriteStream* stream) override {
    HRESULT hr = S_OK;
    switch (m_record.kind) {
      case FormPartImage: {
        ComRef<IPartImage> image;
        hr = part->QueryInterface(IID_IPartImage, image.OutVoid());
        Bstr type(m_record.contentType.c_str());
        if (SUCCEEDED(hr)) hr = image->SetImageContent(type.Get());
        break;
      }
      case FormPartFont:
      case FormPartObfuscatedFont: {
        ComRef<IPartFont> font;
        hr = part->QueryInterface(IID_IPartFont, font.OutVoid());
        if (SUCCEEDED(hr)) hr = font->SetFontOptions(m_record.kind == FormPartObfuscatedFont ? XpsFontObfuscate : XpsFontNormal);
        break;
      }
      case FormPartResourceDictionary:
      case FormPartColorProfile:
        break;
      default:
        return S_OK;
    }
    if (FAILED(hr)) return hr;
    hr = m_reader->Open();
    if (FAILED(hr)) return hr;
    if (m_record.kind == FormPartObfuscatedFont) {
      std::u16string file = m_record.name.substr(m_record.name.rfind(u'/') + 1);
      ComRef<RestoringFontStream> restoring(new RestoringFontStream(stream, Utf16ToUtf8(file)), false);
      hr = m_reader->ExtractTo(m_record.name, restoring.Get(), kFormInflateLimit);
      if (SUCCEEDED(hr)) hr = restoring->Finish();
    } else {
      hr = m_reader->ExtractTo(m_record.name, stream, kFormInflateLimit);
    }
    m_reader->Close();
    return hr;
  }

 private:
  const FormManifestRecord& m_record;
  FormArchiveReader* m_reader;
  std::u16string m_prefix;
};

}  // namespace

void FormCanvasSize(const FormFileHeader& header, double pageWidth, double pageHeight, double* width, double* height) {
  double w = static_cast<double>(header.paperWidth) * 10.0 * 96.0 / 2540.0;
  double h = static_cast<double>(header.paperLength) * 10.0 * 96.0 / 2540.0;
  if (header.orientation == kFormOrientationLandscape) std::swap(w, h);
  *width = std::max(0.0, std::min(pageWidth, w));
  *height = std::max(0.0, std::min(pageHeight, h));
}

std::u16string FormBrushCanvasMarkup(const std::u16string& dictionaryName, double width, double height) {
  std::u16string w = FormatDouble6(width), h = FormatDouble6(height);
  std::u16string markup = u"<Canvas xmlns:x=\"" + std::u16string(kKeyNamespace) + u"\"><Canvas.Resources><ResourceDictionary Source=\"";
  AppendAttributeValue(&markup, kFormReferencePrefix + dictionaryName);
  markup += u"\"/></Canvas.Resources><Path Data=\"M 0,0 L 0," + h + u" " + w + u"," + h + u" " + w + u",0 z\" Fill=\"{StaticResource " +
            kFormBrushKey + u"}\"/></Canvas>";
  return markup;
}

HRESULT FormDictionaryContent(const std::u16string& dictionary, std::u16string* content) {
  if (!content) return E_POINTER;
  size_t open = dictionary.find(u"<Canvas>");
  size_t close = dictionary.rfind(u"</Canvas>");
  if (open == std::u16string::npos || close == std::u16string::npos || close < open + 8) return E_FAIL;
  *content = dictionary.substr(open + 8, close - open - 8);
  return S_OK;
}

FormArchive::FormArchive(const FormArchiveDescription& description, std::u16string temporaryFolder, HANDLE token,
                         std::u16string namePrefix)
    : m_description(description), m_temporaryFolder(std::move(temporaryFolder)), m_token(token), m_namePrefix(std::move(namePrefix)) {
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, m_document.OutVoid());
  if (FAILED(hr)) ThrowXD(hr);
  CheckFormFile();
}

FormArchive::~FormArchive() {
  m_reader.reset();
  if (!m_temporaryPath.empty()) DeleteFileW(m_temporaryPath.c_str());
}

void FormArchive::CheckFormFile() {
  // The form file is the user's: without the user's token it is not read at all.
  if (!ValidToken(m_token) || m_description.formFileName.empty()) {
    m_valid = false;
    return;
  }
  HRESULT hr = XDBoundary([&]() -> HRESULT {
    CImpersonatedFile file(m_description.formFileName);
    file.SetToken(m_token);
    // The path rule of the form-create side: a full ".QFM" path naming a regular file, opened
    // as the user.
    HRESULT r = file.Impersonate();
    if (SUCCEEDED(r)) r = CheckFormFilePath(m_description.formFileName);
    file.Revert();
    if (FAILED(r)) return r;
    BOOL exists = FALSE, isForm = FALSE;
    r = file.Exists(&exists);
    if (FAILED(r) || !exists) return E_FAIL;
    r = file.ReadHeader(reinterpret_cast<BYTE*>(&m_header));
    if (SUCCEEDED(r)) r = file.IsFormHeader(reinterpret_cast<const BYTE*>(&m_header), &isForm);
    if (FAILED(r) || !isForm) return E_FAIL;
    return S_OK;
  });
  if (FAILED(hr)) m_valid = false;
}

HRESULT FormArchive::LoadParts() {
  HRESULT hr = MakeTempFileName(m_temporaryFolder, &m_temporaryPath);
  if (FAILED(hr)) {
    m_temporaryPath.clear();
    return hr;
  }
  ULONGLONG archiveSize = 0;
  hr = XDBoundary([&] {
    CImpersonatedFile file(m_description.formFileName);
    file.SetToken(m_token);
    return file.CopyArchiveTo(m_temporaryPath, kFormInflateLimit, &archiveSize);
  });
  if (FAILED(hr)) return hr;
  m_reader = std::make_unique<FormArchiveReader>(m_temporaryPath);
  hr = m_reader->Open();
  if (FAILED(hr)) return hr;
  ULONGLONG entries = 0;
  hr = m_reader->EntryCount(&entries);
  if (FAILED(hr)) return hr;
  // The manifest: absent, the archive is a form of one dictionary, "form.xml". It lists the
  // archive's entries, a line of at most 64 KiB each: one that claims more than that for the
  // entries there are is not read at all.
  BOOL present = FALSE;
  std::string manifest;
  hr = m_reader->Locate(kFormManifestName, &present);
  ULONGLONG manifestLimit = std::min<ULONGLONG>(kFormInflateLimit, (entries + 1) * kFormManifestLineLimit);
  if (SUCCEEDED(hr) && present) hr = m_reader->ReadBytes(kFormManifestName, &manifest, manifestLimit);
  if (SUCCEEDED(hr)) hr = ReadFormManifest(manifest, present != FALSE, &m_parts, static_cast<size_t>(entries));
  // Only names of the writer's pattern become part names; every entry must be there, and all of
  // them together within the bound on what a form inflates to and within the package layer's
  // ratio to the archive's size (entries that share their stored bytes add up past it).
  if (SUCCEEDED(hr)) hr = CheckFormManifest(m_parts);
  ULONGLONG total = manifest.size();
  for (size_t i = 0; SUCCEEDED(hr) && i < m_parts.size(); ++i) {
    ULONGLONG size = 0;
    hr = m_reader->EntrySize(m_parts[i].name, &size);
    if (SUCCEEDED(hr) && size > kFormInflateLimit - total) hr = E_FAIL;
    if (SUCCEEDED(hr)) total += size;
  }
  if (SUCCEEDED(hr) && xpspkg::CompressionRatioExceeded(total, archiveSize)) hr = E_FAIL;
  // Every dictionary is checked once, here, before any part of the form reaches a page.
  FormArchiveNames names;
  for (const FormManifestRecord& r : m_parts) names.insert(FoldFormArchiveName(r.name));
  for (size_t i = 0; SUCCEEDED(hr) && i < m_parts.size(); ++i) {
    if (m_parts[i].kind != FormPartResourceDictionary) continue;
    std::string markup;
    hr = m_reader->ReadBytes(m_parts[i].name, &markup, kFormInflateLimit);
    std::u16string why;
    if (SUCCEEDED(hr)) hr = CheckFormDictionary(markup, i == 0, names, &why);
    if (FAILED(hr)) m_problem = m_parts[i].name + u": " + (why.empty() ? u"the dictionary cannot be read" : why);
  }
  m_reader->Close();
  if (FAILED(hr)) return E_FAIL;
  m_inline = std::count_if(m_parts.begin(), m_parts.end(), [](const FormManifestRecord& r) {
               return r.kind == FormPartResourceDictionary;
             }) > 1;
  return S_OK;
}

HRESULT FormArchive::Load() {
  if (m_loaded) return m_valid ? S_OK : E_FAIL;
  m_loaded = true;
  if (!m_valid) return E_FAIL;
  HRESULT hr = XDBoundary([&] { return LoadParts(); });
  if (FAILED(hr)) {
    // The pages print without the form; why is left in the trace for whoever looks.
    std::u16string note = u"QXVFLFMP: the form " + m_description.formFileName + u" is not printed" +
                          (m_problem.empty() ? u"" : u": " + m_problem) + u"\n";
    OutputDebugStringW(note.c_str());
    m_valid = false;
    m_reader.reset();
    if (!m_temporaryPath.empty()) DeleteFileW(m_temporaryPath.c_str());
    m_temporaryPath.clear();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT FormArchive::AttachParts(IXpsDocumentConsumer* consumer, IFixedPage* page, CFontPartCache* cache) {
  if (!consumer || !page || !cache) return E_POINTER;
  HRESULT hr = Load();
  if (FAILED(hr)) return E_FAIL;
  std::vector<std::u16string> attached;
  hr = XDBoundary([&]() -> HRESULT {
    for (const FormManifestRecord& record : m_parts) {
      if (m_inline && record.kind == FormPartResourceDictionary &&
          record.name.compare(0, kDictionaryTagLength, u"ZVForm_RD_") == 0)
        continue;  // its content goes onto the page itself
      FormPartSource source(record, m_reader.get(), m_namePrefix);
      HRESULT r;
      switch (record.kind) {
        case FormPartImage: r = cache->AddImagePart(consumer, page, &source); break;
        case FormPartFont:
        case FormPartObfuscatedFont: r = cache->AddFontPart(consumer, page, &source); break;
        case FormPartResourceDictionary: r = cache->AddResourceDictionaryPart(consumer, page, &source); break;
        case FormPartColorProfile: r = cache->AddColorProfilePart(consumer, page, &source); break;
        default: r = S_OK; continue;
      }
      if (FAILED(r)) return r;
      attached.push_back(kFormReferencePrefix + record.name);
    }
    return S_OK;
  });
  if (FAILED(hr)) {
    // A damaged entry: the form is not printed, here or on any later page, and this page keeps
    // only its own parts.
    m_valid = false;
    for (auto it = attached.rbegin(); it != attached.rend(); ++it) page->DeleteResource(it->c_str());
    return E_FAIL;
  }
  return S_OK;
}

void FormArchive::DetachParts(IFixedPage* page) {
  if (!page) return;
  for (auto it = m_parts.rbegin(); it != m_parts.rend(); ++it) page->DeleteResource((kFormReferencePrefix + it->name).c_str());
}

HRESULT FormArchive::InlineContent(std::u16string* content) {
  if (m_haveInlineContent) {
    *content = m_inlineContent;
    return S_OK;
  }
  std::u16string dictionary;
  HRESULT hr = m_reader->Open();
  if (SUCCEEDED(hr)) hr = m_reader->ReadText(m_parts.front().name, &dictionary, kFormInflateLimit);
  m_reader->Close();
  if (SUCCEEDED(hr)) hr = FormDictionaryContent(dictionary, &m_inlineContent);
  if (FAILED(hr)) {
    m_valid = false;  // the dictionary cannot be read: the form cannot be drawn
    return E_FAIL;
  }
  m_haveInlineContent = true;
  *content = m_inlineContent;
  return S_OK;
}

HRESULT FormArchive::MakeCanvas(double pageWidth, double pageHeight, std::u16string* markup) {
  if (!markup) return E_POINTER;
  HRESULT hr = Load();
  if (FAILED(hr)) return E_FAIL;
  return XDBoundary([&]() -> HRESULT {
    double width = 0, height = 0;
    FormCanvasSize(m_header, pageWidth, pageHeight, &width, &height);
    std::u16string text;
    if (m_inline) {
      std::u16string content;
      HRESULT r = InlineContent(&content);
      if (FAILED(r)) return r;
      text = u"<Canvas xmlns:x=\"" + std::u16string(kKeyNamespace) + u"\">" + content + u"</Canvas>";
    } else {
      text = FormBrushCanvasMarkup(m_parts.front().name, width, height);
    }
    // Parsed before it goes into a page, so that only well-formed markup is inserted.
    Bstr source(text.c_str(), static_cast<UINT>(text.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    HRESULT r = m_document->loadXML(source.Get(), &ok);
    if (FAILED(r) || ok != VARIANT_TRUE) return E_FAIL;
    m_canvas.Reset();
    r = m_document->get_documentElement(m_canvas.Out());
    if (FAILED(r) || !m_canvas) return E_FAIL;
    Bstr xml;
    r = m_canvas->get_xml(xml.Out());
    if (FAILED(r)) return r;
    markup->assign(xml.Get() ? xml.Get() : u"", xml.Length());
    return S_OK;
  });
}
