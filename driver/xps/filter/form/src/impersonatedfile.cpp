/*
 * Reads, writes and copies form files, which are a fixed-size header followed by an archive.
 * CImpersonatedFile switches the thread to the user's token around reading the form file and goes
 * back afterwards; without a token it works under the thread's current identity. CreateWithArchive
 * builds a form file from a header and a closed archive, and CopyArchiveTo takes the archive out
 * again. The free functions find a temporary folder, make a file name there and check a target
 * path.
 */
#include "impersonatedfile.h"

#include <vector>

#include "userenv.h"
#include "winfile.h"
#include "winreparse.h"
#include "winsecurity.h"
#include "winsync.h"
#include "xdexception.h"

namespace {

const HANDLE kNoToken = INVALID_HANDLE_VALUE;

// Both null and INVALID_HANDLE_VALUE count as no token.
bool ValidToken(HANDLE token) { return token && token != kNoToken; }

HRESULT ReadChunk(HANDLE file, BYTE* buffer, DWORD* read) {
  *read = 0;
  return ReadFile(file, buffer, kFormCopyChunk, read, nullptr) ? S_OK : E_FAIL;
}

// A short write counts as a failure, so callers need not compare lengths.
HRESULT WriteWhole(HANDLE file, const BYTE* buffer, DWORD length) {
  DWORD written = 0;
  if (!WriteFile(file, buffer, length, &written, nullptr) || written != length) return E_FAIL;
  return S_OK;
}

}  // namespace

CImpersonatedFile::CImpersonatedFile(std::u16string path)
    : m_handle(INVALID_HANDLE_VALUE), m_path(std::move(path)), m_token(kNoToken) {
  if (m_path.empty()) ThrowXD(E_INVALIDARG);
}

CImpersonatedFile::~CImpersonatedFile() { Close(); }

HRESULT CImpersonatedFile::GetPath(std::u16string* path) const {
  if (!path) return E_POINTER;
  *path = m_path;
  return S_OK;
}

// Succeeds without switching when there is no token. Each call is to be paired with Revert.
HRESULT CImpersonatedFile::Impersonate() {
  if (!ValidToken(m_token)) return S_OK;
  if (!ImpersonateLoggedOnUser(m_token)) return E_FAIL;
  m_impersonating = TRUE;
  return S_OK;
}

void CImpersonatedFile::Revert() {
  // Without an earlier switch this does nothing, so callers can run it on every path.
  if (m_impersonating) RevertToSelf();
}

HRESULT CImpersonatedFile::OpenForRead() {
  if (m_open) return S_OK;
  // Share mode 0 keeps others from opening the file meanwhile, and makes this fail if someone
  // already has it open.
  m_handle = CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_handle == INVALID_HANDLE_VALUE) return E_FAIL;
  m_open = TRUE;
  return S_OK;
}

// The handle is forgotten even if CloseHandle fails, so a second call, such as the destructor's,
// does nothing.
HRESULT CImpersonatedFile::Close() {
  HRESULT hr = S_OK;
  if (m_open && m_handle != INVALID_HANDLE_VALUE && !CloseHandle(m_handle)) hr = E_FAIL;
  m_handle = INVALID_HANDLE_VALUE;
  m_open = FALSE;
  return hr;
}

HRESULT CImpersonatedFile::IsFormHeader(const BYTE* header, BOOL* isForm) const {
  if (!header || !isForm) return E_POINTER;
  *isForm = ::IsFormHeader(header) ? TRUE : FALSE;
  return S_OK;
}

// Tests by opening: a file that is there but cannot be opened for reading also gives FALSE with
// S_OK. Only a failed impersonation returns an error.
HRESULT CImpersonatedFile::Exists(BOOL* exists) {
  if (!exists) return E_POINTER;
  if (m_open) {
    *exists = TRUE;
    return S_OK;
  }
  *exists = FALSE;
  HRESULT hr = Impersonate();
  if (SUCCEEDED(hr) && SUCCEEDED(OpenForRead())) {
    *exists = TRUE;
    Close();
  }
  Revert();
  return hr;
}

// The buffer must hold kFormHeaderSize bytes; a shorter file is an error. The file is closed again
// before returning.
HRESULT CImpersonatedFile::ReadHeader(BYTE* header) {
  if (!header) return E_POINTER;
  HRESULT hr = Impersonate();
  if (SUCCEEDED(hr)) hr = OpenForRead();
  if (SUCCEEDED(hr)) {
    DWORD read = 0;
    if (SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(m_handle, header, kFormHeaderSize, &read, nullptr) || read != kFormHeaderSize)
      hr = E_FAIL;
    HRESULT closed = Close();
    if (SUCCEEDED(hr)) hr = closed;
  }
  Revert();
  return hr;
}

HRESULT CImpersonatedFile::CreateWithArchive(const BYTE* header, CFormArchiveWriter* writer, int mode) {
  if (!header || !writer) return E_POINTER;
  if (m_open) return S_OK;
  if (m_handle != INVALID_HANDLE_VALUE) return E_PENDING;
  // Created without impersonation. Mode 1 replaces an existing file; other modes fail if there is
  // one.
  m_handle = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, mode == 1 ? CREATE_ALWAYS : CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_handle == INVALID_HANDLE_VALUE) return E_FAIL;
  m_open = TRUE;
  HRESULT hr = WriteWhole(m_handle, header, kFormHeaderSize);
  std::u16string zipPath;
  if (SUCCEEDED(hr)) hr = writer->GetFileName(&zipPath);
  // An archive still being written would be copied incomplete.
  if (SUCCEEDED(hr) && writer->IsOpen()) hr = E_PENDING;
  if (SUCCEEDED(hr)) {
    HANDLE zip = CreateFileW(zipPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (zip == INVALID_HANDLE_VALUE) {
      hr = E_FAIL;
    } else {
      std::vector<BYTE> buffer(kFormCopyChunk);
      for (;;) {
        DWORD read = 0;
        hr = ReadChunk(zip, buffer.data(), &read);
        if (SUCCEEDED(hr) && read) hr = WriteWhole(m_handle, buffer.data(), read);
        // A short read marks the end. An archive of exactly two chunks takes a third read of 0
        // bytes, which writes nothing.
        if (FAILED(hr) || read < kFormCopyChunk) break;
      }
      if (!CloseHandle(zip) && SUCCEEDED(hr)) hr = E_FAIL;
    }
  }
  HRESULT closed = Close();
  // The first error wins over one from closing. A partly written file stays on disk for the caller
  // to delete, as PlaceFormFile does.
  return SUCCEEDED(hr) ? closed : hr;
}

// Copies what follows the header into target. A limit of 0 means no limit, and size may be null.
HRESULT CImpersonatedFile::CopyArchiveTo(const std::u16string& target, ULONGLONG limit, ULONGLONG* size) {
  if (target.empty()) return E_INVALIDARG;
  // The form file is the user's: it is opened as the user or not at all.
  HRESULT hr = Impersonate();
  if (SUCCEEDED(hr)) hr = OpenForRead();
  if (SUCCEEDED(hr) && SetFilePointer(m_handle, kFormHeaderSize, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) hr = E_FAIL;
  // Back to the own identity before the target is created, so only the form file is accessed as
  // the user.
  Revert();
  if (FAILED(hr)) {
    Close();
    return hr;
  }
  HANDLE out = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) hr = E_FAIL;
  std::vector<BYTE> buffer(kFormCopyChunk);
  ULONGLONG copied = 0;
  while (SUCCEEDED(hr)) {
    DWORD read = 0;
    hr = Impersonate();
    if (SUCCEEDED(hr)) hr = ReadChunk(m_handle, buffer.data(), &read);
    Revert();
    copied += read;
    // Checked before the write, so no more than limit bytes reach the target: with limit 10 and a
    // first read of 12, nothing is written.
    if (SUCCEEDED(hr) && limit && copied > limit) hr = E_FAIL;
    if (SUCCEEDED(hr) && read) hr = WriteWhole(out, buffer.data(), read);
    if (read < kFormCopyChunk) break;
  }
  if (out != INVALID_HANDLE_VALUE && !CloseHandle(out) && SUCCEEDED(hr)) hr = E_FAIL;
  // Counts bytes read, including a chunk refused for exceeding the limit.
  if (size) *size = copied;
  if (SUCCEEDED(Impersonate())) {
    Close();
    Revert();
  } else {
    // The handle must be closed even when the user's identity cannot be taken on.
    Close();
  }
  return hr;
}

HRESULT FindUserTempFolder(HANDLE token, DWORD size, std::u16string* folder) {
  if (!folder) return E_POINTER;
  // The size is in characters, and the buffer below holds 261.
  if (size >= 261) return E_FAIL;
  WCHAR expanded[261];
  for (const char16_t* templ : {u"%TMP%\\", u"%USERPROFILE%\\"}) {
    // An undefined variable is left in the text as it stands, so an unchanged result means it is
    // not set and the next template is tried.
    if (ExpandEnvironmentStringsForUserW(ValidToken(token) ? token : nullptr, templ, expanded, size) &&
        std::u16string(expanded) != templ) {
      *folder = expanded;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT MakeTempFileName(const std::u16string& folder, std::u16string* path) {
  if (!path) return E_POINTER;
  // GetTempFileNameW needs room for the file name: it takes folders of at most MAX_PATH - 14
  // characters.
  if (folder.size() > 245) return E_FAIL;
  WCHAR name[MAX_PATH + 1];
  // With 0 as the number the function picks a free name and creates an empty file, so path names
  // an existing file.
  if (!GetTempFileNameW(folder.c_str(), u"", 0, name)) return E_FAIL;
  *path = name;
  return S_OK;
}

HRESULT CheckFormFilePath(const std::u16string& path) {
  bool absolute = (!path.empty() && (path[0] == u'/' || path[0] == u'\\')) ||
                  (path.size() > 2 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/'));
  // An embedded NUL would end the path early in the Windows calls, so the extension tested would
  // not be that of the file used. Five characters is the shortest form, "/.QFM".
  if (!absolute || path.find(u'\0') != std::u16string::npos || path.size() < 5) return E_INVALIDARG;
  std::u16string ext = path.substr(path.size() - 4);
  for (auto& c : ext)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (ext != u".QFM") return E_INVALIDARG;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return S_OK;  // not there yet (the move reports a bad folder)
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return E_ACCESSDENIED;
  return S_OK;
}
