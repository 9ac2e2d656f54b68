/*
 * Builds a ZIP archive through minizip, one entry at a time. After Open, each entry takes
 * OpenEntry, any number of WriteData or WriteText calls and CloseEntry, or one call of
 * AddEntryFromStream, which does all of this. Close then writes the central directory, without
 * which the file cannot be read as an archive. Writes while no entry is open are dropped and still
 * return S_OK.
 */
#include "formarchivewriter.h"

#include <minizip/zip.h>

#include <cstring>
#include <vector>

#include "winfile.h"
#include "winnls.h"
#include "winprocess.h"
#include "xdexception.h"
#include "zipfilefuncs.h"

namespace {

// A character the code page lacks is replaced by the default one, not refused. An empty result
// stands for empty input or a failed conversion; callers treat it as a failure.
std::string ToAnsi(const char16_t* text, size_t length) {
  if (length == 0) return std::string();
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

CFormArchiveWriter::CFormArchiveWriter(std::u16string path) : m_path(std::move(path)) {
  if (m_path.empty()) ThrowXD(E_INVALIDARG);
}

CFormArchiveWriter::~CFormArchiveWriter() { Close(); }

HRESULT CFormArchiveWriter::GetFileName(std::u16string* path) const {
  if (!path) return E_POINTER;
  *path = m_path;
  return S_OK;
}

HRESULT CFormArchiveWriter::Open(int mode) {
  if (m_open) return S_OK;
  zlib_filefunc64_def funcs;
  FillWin32ZipFileFuncs(&funcs);
  zipFile zip = zipOpen2_64(m_path.c_str(), mode == 1 ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP, nullptr, &funcs);
  if (!zip) return E_FAIL;
  m_zip = zip;
  m_open = TRUE;
  return S_OK;
}

HRESULT CFormArchiveWriter::Close() {
  if (m_open && m_zip) zipClose(static_cast<zipFile>(m_zip), nullptr);
  m_zip = nullptr;
  m_open = FALSE;
  m_entryOpen = FALSE;
  return S_OK;
}

HRESULT CFormArchiveWriter::OpenEntry(const std::u16string& name) {
  if (name.empty()) return E_INVALIDARG;
  if (!m_open) return E_FAIL;
  // An entry left open is finished first, so its failure is returned before a new one starts.
  HRESULT hr = CloseEntry();
  if (FAILED(hr)) return hr;
  std::string ansi = ToAnsi(name.data(), name.size());
  if (ansi.empty()) return E_FAIL;
  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);  // no date, no attributes
  // Deflate at the default level as a raw stream, no extra fields, no comment, no password; the
  // 32-bit form of the call keeps ZIP64 extra fields out of the entry.
  if (zipOpenNewFileInZip3(static_cast<zipFile>(m_zip), ansi.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                           Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0) != ZIP_OK)
    return E_FAIL;
  m_entryOpen = TRUE;
  return S_OK;
}

HRESULT CFormArchiveWriter::WriteData(const void* bytes, DWORD length) {
  if (!bytes) return E_POINTER;
  if (!m_entryOpen || length == 0) return S_OK;
  if (zipWriteInFileInZip(static_cast<zipFile>(m_zip), bytes, length) != ZIP_OK) return E_FAIL;
  return S_OK;
}

HRESULT CFormArchiveWriter::WriteText(LPCWSTR text, DWORD length) {
  if (!text) return E_POINTER;
  if (!m_entryOpen || length == 0) return S_OK;
  // Each call converts on its own, so a surrogate pair must not be split between two calls.
  std::string ansi = ToAnsi(text, length);
  if (ansi.empty()) return E_FAIL;
  return WriteData(ansi.data(), static_cast<DWORD>(ansi.size()));
}

HRESULT CFormArchiveWriter::CloseEntry() {
  if (!m_entryOpen) return S_OK;
  m_entryOpen = FALSE;
  if (zipCloseFileInZip(static_cast<zipFile>(m_zip)) != ZIP_OK) return E_FAIL;
  return S_OK;
}

HRESULT CFormArchiveWriter::AddEntryFromStream(IPrintReadStream* stream, const std::u16string& name) {
  if (!stream) return E_POINTER;
  if (name.empty()) return E_INVALIDARG;
  HRESULT hr = OpenEntry(name);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> buffer(kFormCopyChunk);
  for (;;) {
    ULONG read = 0;
    BOOL end = FALSE;
    hr = stream->ReadBytes(buffer.data(), kFormCopyChunk, &read, &end);
    // Leaving early keeps the entry open; the next OpenEntry, CloseEntry or Close ends it with
    // what was written so far.
    if (FAILED(hr)) return hr;
    // Each chunk but the last must be full: 150000 bytes arrive as 65536, 65536 and 18928, the
    // last with end set. The end may also come with 0 bytes.
    if (read != kFormCopyChunk && !end) return E_FAIL;  // a short read before the end
    if (read > 0 && FAILED(WriteData(buffer.data(), read))) return E_FAIL;
    if (end) break;
  }
  return CloseEntry();
}
