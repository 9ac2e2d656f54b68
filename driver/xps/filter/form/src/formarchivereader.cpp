/*
 * Finds entries of a ZIP archive by name and returns their content in two ways. ExtractTo,
 * ReadBytes and ReadText go through OpenEntry, which checks the directory's figures and opens the
 * entry raw, then Drain, which inflates it and compares size and CRC. The other way is Locate,
 * OpenCurrent, Read and CloseCurrent, where minizip inflates and CloseCurrent reports a CRC
 * mismatch. Both move the same minizip cursor, so at most one entry is open and a lookup closes
 * the one before it.
 */
#include "formarchivereader.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <vector>

#include "formarchivewriter.h"
#include "winnls.h"
#include "wstr.h"
#include "xpspackage.h"
#include "zipfilefuncs.h"

namespace {

unzFile Zip(void* p) { return static_cast<unzFile>(p); }

// Names reach minizip in the ANSI code page, as the writer stored them; a name that does not
// convert cannot be in the archive.
bool ToAnsi(const std::u16string& name, std::string* out) {
  // Without this flag a character the code page lacks would become "?" and the lookup could hit a
  // different entry.
  BOOL substituted = FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, "?", &substituted);
  if (bytes <= 0 || substituted) return false;
  out->assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), out->data(), bytes, "?", &substituted);
  return !substituted;
}

}  // namespace

FormArchiveReader::FormArchiveReader(std::u16string path) : m_path(std::move(path)) {}

FormArchiveReader::~FormArchiveReader() { Close(); }

HRESULT FormArchiveReader::Open() {
  if (m_open) return S_OK;
  zlib_filefunc64_def funcs;
  FillWin32ZipFileFuncs(&funcs);
  // minizip passes the path on to the open callback as an untyped pointer, which lets UTF-16
  // through; its default file functions would read it as narrow text.
  m_zip = unzOpen2_64(m_path.c_str(), &funcs);
  if (!m_zip) return E_FAIL;
  m_open = TRUE;
  return S_OK;
}

HRESULT FormArchiveReader::Close() {
  if (m_open) {
    // The entry goes first, since it can no longer be closed once its archive handle is gone.
    CloseCurrent();
    unzClose(Zip(m_zip));
  }
  m_zip = nullptr;
  m_open = FALSE;
  return S_OK;
}

HRESULT FormArchiveReader::Locate(const std::u16string& name, BOOL* found) {
  if (!found) return E_POINTER;
  *found = FALSE;
  if (name.empty()) return E_INVALIDARG;
  if (!m_open) return E_FAIL;
  // Looking up a name moves the cursor, so an entry still open is given up here and its CRC result
  // is dropped.
  CloseCurrent();
  std::string ansi;
  // c_str() ends at the first NUL, so a name such as "a", NUL, "b" would find the entry "a"; it
  // counts as not found instead.
  if (!ToAnsi(name, &ansi) || ansi.find('\0') != std::string::npos) return S_OK;
  *found = unzLocateFile(Zip(m_zip), ansi.c_str(), 2) == UNZ_OK ? TRUE : FALSE;  // 2: any case
  return S_OK;
}

// The size the archive's directory declares for the entry last located, not a measured one.
HRESULT FormArchiveReader::CurrentSize(ULONGLONG* size) {
  if (!size) return E_POINTER;
  if (!m_open) return E_FAIL;
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(Zip(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return E_FAIL;
  *size = info.uncompressed_size;
  return S_OK;
}

HRESULT FormArchiveReader::OpenCurrent() {
  if (!m_open) return E_FAIL;
  if (m_entryOpen) return S_OK;
  if (unzOpenCurrentFile(Zip(m_zip)) != UNZ_OK) return E_FAIL;
  m_entryOpen = TRUE;
  return S_OK;
}

HRESULT FormArchiveReader::CloseCurrent() {
  if (!m_entryOpen) return S_OK;
  // Cleared before the call, so that a failed close is not tried again on the same entry.
  m_entryOpen = FALSE;
  // UNZ_CRCERROR: the whole entry was read and its CRC does not match.
  return unzCloseCurrentFile(Zip(m_zip)) == UNZ_OK ? S_OK : E_FAIL;
}

HRESULT FormArchiveReader::Read(void* buffer, DWORD size, DWORD* count) {
  if (!count) return E_POINTER;
  *count = 0;
  // No open entry looks like the end of one: S_OK with a count of 0.
  if (!m_entryOpen) return S_OK;
  if (!buffer) return E_POINTER;
  int got = unzReadCurrentFile(Zip(m_zip), buffer, size);
  if (got < 0) return E_FAIL;
  *count = static_cast<DWORD>(got);
  return S_OK;
}

// Every check here uses directory figures only, so a refused entry costs no inflating. A name that
// is not found is E_INVALIDARG; an entry declaring exactly limit bytes still passes.
HRESULT FormArchiveReader::OpenEntry(const std::u16string& name, ULONGLONG limit, ULONGLONG* declared) {
  if (name.empty()) return E_INVALIDARG;
  BOOL found = FALSE;
  HRESULT hr = Locate(name, &found);
  if (FAILED(hr)) return hr;
  if (!found) return E_INVALIDARG;
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(Zip(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return E_FAIL;
  *declared = info.uncompressed_size;
  if (*declared > limit) return E_FAIL;  // more than the form may inflate to
  // Stored and deflated are the two methods Drain can turn back into content.
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return E_FAIL;
  // The package layer's bound on the ratio: an entry that claims to inflate far beyond its
  // stored bytes is refused before any of it is inflated (and it cannot inflate beyond what it
  // declares).
  if (xpspkg::CompressionRatioExceeded(info.uncompressed_size, info.compressed_size)) return E_FAIL;
  // Kept for Drain, which has no other source for the method and the expected CRC, so it must
  // follow before another entry is opened.
  m_method = static_cast<int>(info.compression_method);
  m_crc = info.crc;
  // The entry's bytes as they are stored: they are inflated here, so that the end of the
  // stream, its size and its CRC are all checked.
  int method = 0, level = 0;
  if (unzOpenCurrentFile2(Zip(m_zip), &method, &level, 1) != UNZ_OK) return E_FAIL;
  m_entryOpen = TRUE;
  return S_OK;
}

// Passes the content of the entry OpenEntry opened to sink in pieces of at most 64 KB and closes
// the entry. The size and CRC verdict comes after the last piece, so on a failure sink may already
// have taken part of the content.
template <class Sink>
HRESULT FormArchiveReader::Drain(ULONGLONG declared, Sink sink) {
  std::vector<BYTE> input(kFormCopyChunk), output(kFormCopyChunk);
  ULONGLONG total = 0;
  uLong crc = crc32(0, nullptr, 0);
  bool ended = false;
  HRESULT hr = S_OK;
  z_stream z{};
  bool inflating = m_method == Z_DEFLATED;
  // Negative window bits select a deflate stream without the zlib header and trailer, the form in
  // which ZIP entries hold it.
  if (inflating && inflateInit2(&z, -MAX_WBITS) != Z_OK) hr = E_OUTOFMEMORY;
  auto emit = [&](const BYTE* bytes, DWORD count) -> HRESULT {
    // With 100000 bytes declared, a first piece of 65536 goes on; a second of 40000 makes the
    // total 105536, and it fails before sink sees it.
    total += count;
    // An entry that inflates beyond what it declares is cut off here, before its bytes go on.
    if (total > declared) return E_FAIL;
    crc = crc32(crc, bytes, count);
    return sink(bytes, count);
  };
  while (SUCCEEDED(hr) && !ended) {
    int got = unzReadCurrentFile(Zip(m_zip), input.data(), kFormCopyChunk);
    if (got < 0) {
      hr = E_FAIL;
      break;
    }
    if (!inflating) {
      // For a stored entry the end of the bytes is the only end mark; whether enough came is
      // decided by the total below.
      if (got == 0) break;
      hr = emit(input.data(), static_cast<DWORD>(got));
      continue;
    }
    if (got == 0) break;  // the stored bytes ended before the deflate stream did
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(got);
    // A full output buffer can mean that inflate still holds output although all input is used up,
    // so the loop also goes on when avail_out is 0.
    while (SUCCEEDED(hr) && (z.avail_in > 0 || z.avail_out == 0)) {
      z.next_out = output.data();
      z.avail_out = kFormCopyChunk;
      int status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        hr = E_FAIL;
        break;
      }
      DWORD produced = kFormCopyChunk - z.avail_out;
      if (produced) hr = emit(output.data(), produced);
      if (status == Z_STREAM_END) {
        ended = true;
        break;
      }
      // No progress without more input: the outer loop fetches the next chunk.
      if (status == Z_BUF_ERROR && produced == 0) break;
    }
  }
  if (inflating) inflateEnd(&z);
  if (SUCCEEDED(hr) && inflating && !ended) hr = E_FAIL;  // truncated
  // minizip makes no CRC comparison for an entry opened raw, so this is where damaged content is
  // noticed. Too few bytes fail here as well; too many were stopped in emit.
  if (SUCCEEDED(hr) && (total != declared || crc != m_crc)) hr = E_FAIL;
  CloseCurrent();
  return hr;
}

HRESULT FormArchiveReader::ExtractTo(const std::u16string& name, IPrintWriteStream* stream, ULONGLONG limit) {
  if (!stream) return E_POINTER;
  ULONGLONG declared = 0;
  HRESULT hr = OpenEntry(name, limit, &declared);
  if (FAILED(hr)) {
    CloseCurrent();
    return hr;
  }
  return Drain(declared, [&](const BYTE* bytes, DWORD count) -> HRESULT {
    ULONG written = 0;
    HRESULT w = stream->WriteBytes(bytes, count, &written);
    if (FAILED(w)) return w;
    // A short write would leave a gap in the part, so it counts as a failure even when the stream
    // reports success.
    return written == count ? S_OK : E_FAIL;
  });
}

HRESULT FormArchiveReader::ReadBytes(const std::u16string& name, std::string* bytes, ULONGLONG limit) {
  if (!bytes) return E_POINTER;
  bytes->clear();
  ULONGLONG declared = 0;
  HRESULT hr = OpenEntry(name, limit, &declared);
  if (FAILED(hr)) {
    CloseCurrent();
    return hr;
  }
  try {
    // OpenEntry has already held declared to limit, so the caller's limit also bounds this
    // allocation.
    bytes->reserve(static_cast<size_t>(declared));
    return Drain(declared, [&](const BYTE* b, DWORD count) -> HRESULT {
      bytes->append(reinterpret_cast<const char*>(b), count);
      return S_OK;
    });
  } catch (const std::bad_alloc&) {
    // An exception skips the close at the end of Drain, so the entry is closed here.
    CloseCurrent();
    bytes->clear();
    return E_OUTOFMEMORY;
  }
}

HRESULT FormArchiveReader::ReadText(const std::u16string& name, std::u16string* text, ULONGLONG limit) {
  if (!text) return E_POINTER;
  text->clear();
  std::string bytes;
  HRESULT hr = ReadBytes(name, &bytes, limit);
  if (FAILED(hr)) return hr;
  // A UTF-8 byte order mark is not part of the text. An entry of just these 3 bytes gives an empty
  // text and S_OK, like an entry of no bytes.
  size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bytes.size() == skip) return S_OK;
  // The whole entry at once, so that no sequence is split between two reads.
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip, static_cast<int>(bytes.size() - skip),
                                  nullptr, 0);
  // Malformed UTF-8 ends here: with MB_ERR_INVALID_CHARS the sizing call returns 0 instead of
  // putting in replacement characters.
  if (units <= 0) return E_FAIL;
  text->assign(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip, static_cast<int>(bytes.size() - skip), text->data(),
                      units);
  return S_OK;
}

HRESULT FormArchiveReader::EntryCount(ULONGLONG* count) {
  if (!count) return E_POINTER;
  if (!m_open) return E_FAIL;
  unz_global_info64 info;
  if (unzGetGlobalInfo64(Zip(m_zip), &info) != UNZ_OK) return E_FAIL;
  *count = info.number_entry;
  return S_OK;
}

// Goes through Locate, so it closes an open entry and leaves the cursor on the named one.
HRESULT FormArchiveReader::EntrySize(const std::u16string& name, ULONGLONG* size) {
  if (!size) return E_POINTER;
  BOOL found = FALSE;
  HRESULT hr = Locate(name, &found);
  if (FAILED(hr)) return hr;
  if (!found) return E_INVALIDARG;
  return CurrentSize(size);
}
