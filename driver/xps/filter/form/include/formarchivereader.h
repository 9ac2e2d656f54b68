// Reading the archive of an overlay form file (its ZIP part, copied out into a file of its own):
// entries looked up by name without regard to case, copied into a part's write stream or read
// as UTF-8 text. Every entry is inflated through a cap: it must inflate to exactly the size
// its directory record declares, that size must fit the bound the caller gives and keep to the
// package layer's compression ratio, so that a damaged or hostile archive costs no more memory
// or disk than it admits to, and admits to no more than its stored bytes can honestly hold.
#pragma once

#include <string>

#include "filterpipeline.h"
#include "winerror.h"
#include "wintypes.h"

// The bound on everything one form may inflate to (the parts and the manifest together).
constexpr ULONGLONG kFormInflateLimit = 256ull * 1024 * 1024;

class FormArchiveReader {
 public:
  explicit FormArchiveReader(std::u16string path);
  ~FormArchiveReader();
  FormArchiveReader(const FormArchiveReader&) = delete;
  FormArchiveReader& operator=(const FormArchiveReader&) = delete;

  // S_OK when open; E_FAIL when the file is not a ZIP archive that can be read.
  HRESULT Open();
  HRESULT Close();
  // E_INVALIDARG for an empty name, E_FAIL when not open; found: the entry exists (names compared
  // without regard to case) and became the current entry.
  HRESULT Locate(const std::u16string& name, BOOL* found);
  // The uncompressed size the current entry declares.
  HRESULT CurrentSize(ULONGLONG* size);
  HRESULT OpenCurrent();
  HRESULT CloseCurrent();
  // Reads from the current entry; nothing (S_OK, count 0) while no entry is open.
  HRESULT Read(void* buffer, DWORD size, DWORD* count);

  // Copies the entry in 64 KB chunks into the stream. E_POINTER for a null stream, E_INVALIDARG
  // for an empty or unknown name; E_FAIL when the entry declares more than limit bytes, inflates
  // to more or fewer bytes than it declares, fails its CRC, or the stream does not take a chunk
  // whole. On failure the stream holds a truncated copy: the caller must not use it.
  HRESULT ExtractTo(const std::u16string& name, IPrintWriteStream* stream, ULONGLONG limit);
  // The entry decoded whole from UTF-8 (a leading byte-order mark dropped); the same checks, and
  // E_FAIL for bytes that are not UTF-8.
  HRESULT ReadText(const std::u16string& name, std::u16string* text, ULONGLONG limit);
  // The entry's bytes as they are (for the narrow manifest text); the same checks.
  HRESULT ReadBytes(const std::u16string& name, std::string* bytes, ULONGLONG limit);
  // The uncompressed size an entry declares; E_INVALIDARG for an unknown name.
  HRESULT EntrySize(const std::u16string& name, ULONGLONG* size);
  // The number of entries the archive's directory holds.
  HRESULT EntryCount(ULONGLONG* count);

  const std::u16string& GetPath() const { return m_path; }

 private:
  // Locates the entry, checks its declared size against limit and opens its stored bytes.
  HRESULT OpenEntry(const std::u16string& name, ULONGLONG limit, ULONGLONG* declared);
  // Inflates the entry opened by OpenEntry through sink(bytes, count): at most declared bytes,
  // and E_FAIL unless the stream ends with exactly that many and their CRC matches.
  template <class Sink>
  HRESULT Drain(ULONGLONG declared, Sink sink);

  std::u16string m_path;
  void* m_zip = nullptr;
  BOOL m_open = FALSE;
  BOOL m_entryOpen = FALSE;
  int m_method = 0;      // of the entry opened by OpenEntry
  unsigned long m_crc = 0;
};
