/*
 * Turns one XPS page into a form file, working as the job's user in that user's temporary folder.
 * BuildFormFromPage refuses a missing page or token, then runs a Builder, whose steps pass one
 * HRESULT along so that the first failure skips the later ones. Fonts, images and colour profiles
 * are copied into the archive first and entered in m_table; resource dictionaries and then the
 * page are rewritten with the finished table, and the manifest comes last. The user's identity is
 * dropped while a part's stream is fetched or markup is parsed, and taken again before the file
 * work goes on.
 */
#include "formarchivebuilder.h"

#include <memory>
#include <vector>

#include "comref.h"
#include "failuredetail.h"
#include "formarchivewriter.h"
#include "formfile.h"
#include "formpagerewriter.h"
#include "impersonatedfile.h"
#include "pagerewriter.h"
#include "partreference.h"
#include "winfile.h"
#include "winsecurity.h"
#include "wstr.h"
#include "xdexception.h"
#include "xpspackage.h"

namespace {

// The job user's identity for the file work; the filter's own for the pipeline's streams.
class UserIdentity {
 public:
  explicit UserIdentity(HANDLE token) : m_token(token) {}
  ~UserIdentity() { RevertToSelf(); }
  HRESULT Take() { return ImpersonateLoggedOnUser(m_token) ? S_OK : E_ACCESSDENIED; }
  void Leave() { RevertToSelf(); }

 private:
  HANDLE m_token;
};

// A resource dictionary met during collection, held by reference until all parts are in the table
// that its rewriting is given.
struct PendingDictionary {
  std::u16string archiveName;
  std::u16string uri;
  ComRef<IPartBase> part;
};

// Copies a font stream into the open entry, obfuscated with the key of its file name.
HRESULT AddObfuscatedFont(CFormArchiveWriter& writer, IPrintReadStream* stream, const std::u16string& name) {
  HRESULT hr = writer.OpenEntry(name);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> buffer(kFormCopyChunk);
  std::string key = Utf16ToUtf8(name);
  bool first = true;
  for (;;) {
    ULONG read = 0;
    BOOL end = FALSE;
    hr = stream->ReadBytes(buffer.data(), kFormCopyChunk, &read, &end);
    if (FAILED(hr)) return hr;
    // A chunk may fall short only at the end of the stream; a short read before that fails the
    // font instead of being continued.
    if (read != kFormCopyChunk && !end) return E_FAIL;
    if (first && read > 0 && !xpspkg::ObfuscateFont(key, buffer.data(), read)) return E_FAIL;
    first = false;
    if (read > 0 && FAILED(writer.WriteData(buffer.data(), read))) return E_FAIL;
    if (end) break;
  }
  return writer.CloseEntry();
}

HRESULT Uri(IPartBase* part, std::u16string* uri) {
  Bstr text;
  HRESULT hr = part->GetUri(text.Out());
  if (FAILED(hr)) return hr;
  *uri = std::u16string(text.Get() ? text.Get() : u"", text.Length());
  if (uri->empty()) return E_INVALIDARG;
  return EnsureLeadingSlash(uri);
}

class Builder {
 public:
  Builder(const FormJobData& job, HANDLE token) : m_token(token), m_job(job), m_user(token) {}
  ~Builder() {
    // Whatever was left behind is removed as the user who made it.
    if (m_writer) m_writer->Close();
    // Only a failure before PlaceFormFile leaves a path here, as Run clears it afterwards. The
    // writer is closed first so that the archive is not still open when it is deleted.
    if (!m_zipPath.empty() && SUCCEEDED(m_user.Take())) DeleteFileW(m_zipPath.c_str());
  }

  HRESULT Run(IFixedPage* page) {
    HRESULT hr = m_user.Take();
    if (FAILED(hr)) return PostFailure(hr, u"", u"the job's user cannot be taken on to write the form file");
    std::u16string folder;
    hr = FindUserTempFolder(m_token, 246, &folder);
    if (SUCCEEDED(hr)) hr = MakeTempFileName(folder, &m_zipPath);
    if (FAILED(hr)) return PostFailure(hr, u"", u"the job's user has no temporary folder to make the form in");
    m_writer = std::make_unique<CFormArchiveWriter>(m_zipPath);
    hr = m_writer->Open(1);
    if (SUCCEEDED(hr)) hr = CollectParts(page);
    // Has to follow CollectParts, because a dictionary may refer to a part that the iterator lists
    // later.
    for (const auto& d : m_dictionaries)
      if (SUCCEEDED(hr)) hr = Rewrite(d.archiveName, d.uri, d.part.Get(), false);
    std::u16string formName;
    if (SUCCEEDED(hr)) hr = MakeFormDictionaryName(&formName);
    std::u16string pageUri;
    if (SUCCEEDED(hr)) hr = Uri(page, &pageUri);
    if (SUCCEEDED(hr)) hr = Rewrite(formName, pageUri, page, true);
    if (SUCCEEDED(hr)) hr = WriteManifest(formName);
    // Reached on failure too. On success the archive has to be closed before the writer is handed
    // to PlaceFormFile.
    m_writer->Close();
    if (FAILED(hr)) return hr;
    FormFileHeader header;
    BuildFormFileHeader(m_job.formName, m_job.paperWidth, m_job.paperLength, m_job.landscape, &header);
    hr = PlaceFormFile(header, m_writer.get(), folder, m_job.formFileName);
    m_zipPath.clear();  // deleted by the placing
    return hr;
  }

 private:
  HRESULT CollectParts(IFixedPage* page) {
    ComRef<IXpsPartIterator> parts;
    HRESULT hr = page->GetXpsPartIterator(parts.Out());
    if (FAILED(hr)) return hr;
    for (parts->Reset(); !parts->IsDone(); parts->Next()) {
      Bstr name;
      ComRef<IUnknown> part;
      hr = parts->Current(name.Out(), part.Out());
      if (FAILED(hr)) return hr;
      if (!name.Get() || !name.Length() || !part) return E_INVALIDARG;
      ComRef<IPartFont> font;
      ComRef<IPartImage> image;
      ComRef<IPartResourceDictionary> dictionary;
      ComRef<IPartColorProfile> profile;
      int kind = FormPartOther;
      std::u16string contentType;
      ComRef<IPartBase> base;
      Bstr type;
      if (SUCCEEDED(part.As(font, IID_IPartFont)) && font) {
        XpsFontRestriction restriction = XpsFontInstallable;
        hr = font->GetFontProperties(type.Out(), &restriction);
        if (FAILED(hr)) return hr;
        contentType.assign(type.Get() ? type.Get() : u"", type.Length());
        kind = contentType == u"application/vnd.ms-package.obfuscated-opentype" ? FormPartObfuscatedFont : FormPartFont;
        base = ComRef<IPartBase>(font.Get());
      } else if (SUCCEEDED(part.As(image, IID_IPartImage)) && image) {
        hr = image->GetImageProperties(type.Out());
        if (FAILED(hr)) return hr;
        contentType.assign(type.Get() ? type.Get() : u"", type.Length());
        kind = FormPartImage;
        base = ComRef<IPartBase>(image.Get());
      } else if (SUCCEEDED(part.As(dictionary, IID_IPartResourceDictionary)) && dictionary) {
        kind = FormPartResourceDictionary;
        contentType = kFormDictionaryContentType;
        base = ComRef<IPartBase>(dictionary.Get());
      } else if (SUCCEEDED(part.As(profile, IID_IPartColorProfile)) && profile) {
        kind = FormPartColorProfile;
        contentType = kFormColorProfileContentType;
        base = ComRef<IPartBase>(profile.Get());
      }
      if (kind == FormPartOther) continue;
      std::u16string uri(name.Get(), name.Length()), archiveName;
      hr = EnsureLeadingSlash(&uri);
      if (SUCCEEDED(hr)) hr = MakeFormPartArchiveName(uri, static_cast<FormPartKind>(kind), &archiveName);
      if (FAILED(hr)) return hr;
      if (m_table.Records().count(uri)) continue;  // listed twice: stored once
      m_table.Insert(uri, archiveName, kind, contentType);
      // Keeps the iterator's order for the manifest; a dictionary takes its place here although
      // its entry is written later.
      m_order.push_back(uri);
      if (kind == FormPartResourceDictionary) {
        m_dictionaries.push_back({archiveName, uri, base});
        continue;
      }
      m_user.Leave();
      ComRef<IPrintReadStream> stream;
      hr = base->GetStream(stream.Out());
      // Taken back before hr is looked at, so that a failed GetStream also returns to the user's
      // identity; if both fail, the stream's error is the one reported.
      HRESULT taken = m_user.Take();
      if (FAILED(hr)) return hr;
      if (FAILED(taken)) return taken;
      if (!m_writer->IsOpen()) return E_PENDING;
      hr = kind == FormPartObfuscatedFont ? AddObfuscatedFont(*m_writer, stream.Get(), archiveName)
                                          : m_writer->AddEntryFromStream(stream.Get(), archiveName);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // The entry is opened as the user, then the markup is parsed under the filter's own identity
  // while the rewriter holds the writer with that entry open. The flag is true for the page itself
  // and false for a dictionary. On failure the entry is not closed here; Run goes on to close the
  // writer.
  HRESULT Rewrite(const std::u16string& entry, const std::u16string& uri, IPartBase* part, bool page) {
    HRESULT hr = m_writer->OpenEntry(entry);
    if (FAILED(hr)) return hr;
    m_user.Leave();
    ComRef<IPrintReadStream> stream;
    hr = part->GetStream(stream.Out());
    if (SUCCEEDED(hr)) {
      ComRef<CFormMarkupRewriter> rewriter(
          new CFormMarkupRewriter(m_writer.get(), &m_table, uri, page, m_job.removeWhiteBackground, m_job.version12), false);
      hr = ParseMarkup(stream.Get(), rewriter.Get());
    }
    HRESULT taken = m_user.Take();
    if (FAILED(hr)) return hr;
    if (FAILED(taken)) return taken;
    return m_writer->CloseEntry();
  }

  // Lists the collected parts; the page is not among them and is named by formName alone. The at()
  // lookup relies on CollectParts entering each URI in m_table and m_order together.
  HRESULT WriteManifest(const std::u16string& formName) {
    std::vector<FormManifestRecord> records;
    for (const auto& uri : m_order) {
      const auto& r = m_table.Records().at(uri);
      records.push_back({r.archiveName, r.kind, r.contentType});
    }
    std::u16string text = FormatFormManifest(formName, records);
    HRESULT hr = m_writer->OpenEntry(kFormManifestName);
    if (SUCCEEDED(hr)) hr = m_writer->WriteText(text.c_str(), static_cast<DWORD>(text.size()));
    if (SUCCEEDED(hr)) hr = m_writer->CloseEntry();
    return hr;
  }

  HANDLE m_token;
  const FormJobData& m_job;
  // Declared before m_writer, so destroyed after it: the revert in its destructor comes once the
  // writer is gone.
  UserIdentity m_user;
  std::unique_ptr<CFormArchiveWriter> m_writer;
  std::u16string m_zipPath;
  FormPartTable m_table;
  std::vector<std::u16string> m_order;
  std::vector<PendingDictionary> m_dictionaries;
};

}  // namespace

HRESULT BuildFormFromPage(const FormJobData& job, HANDLE token, IFixedPage* page) {
  if (!page) return E_POINTER;
  // The form file is the user's: without the user's identity nothing is written.
  if (!token || token == INVALID_HANDLE_VALUE)
    return PostFailure(E_ACCESSDENIED, u"", u"the job carries no user token, so the form file cannot be written as its user");
  // The Builder lives inside the callback, so its destructor has dealt with the temporary file
  // before the final RevertToSelf.
  HRESULT hr = XDBoundary([&] {
    Builder builder(job, token);
    return builder.Run(page);
  });
  RevertToSelf();
  return hr;
}
