// A ZIP archive written entry by entry, every entry deflated at the default level as a raw stream
// (window bits -15, memory level 8) with no date, extra field or comment and its name in the
// ANSI code page. The file is opened through the Win32-shaped file functions, so a thread that
// impersonates the job's user creates it as that user.
#pragma once

#include <string>

#include "filterpipeline.h"
#include "winerror.h"
#include "wintypes.h"

class CFormArchiveWriter {
 public:
  // An empty path throws CXDException E_INVALIDARG.
  explicit CFormArchiveWriter(std::u16string path);
  virtual ~CFormArchiveWriter();
  CFormArchiveWriter(const CFormArchiveWriter&) = delete;
  CFormArchiveWriter& operator=(const CFormArchiveWriter&) = delete;

  virtual HRESULT GetFileName(std::u16string* path) const;
  virtual BOOL IsOpen() const { return m_open; }
  // Mode 1 creates a new file; any other mode adds to an existing archive. S_OK when open.
  virtual HRESULT Open(int mode);
  // Closes the archive (and an entry still open) without a global comment; always S_OK.
  virtual HRESULT Close();
  // A whole stream as a new entry, read in 64 KB chunks.
  virtual HRESULT AddEntryFromStream(IPrintReadStream* stream, const std::u16string& name);
  virtual HRESULT OpenEntry(const std::u16string& name);
  // The text converted to the ANSI code page.
  virtual HRESULT WriteText(LPCWSTR text, DWORD length);
  virtual HRESULT WriteData(const void* bytes, DWORD length);
  virtual HRESULT CloseEntry();

 private:
  void* m_zip = nullptr;
  BOOL m_open = FALSE;
  std::u16string m_path;
  BOOL m_entryOpen = FALSE;
};

constexpr DWORD kFormCopyChunk = 65536;
