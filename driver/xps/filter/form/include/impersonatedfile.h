// A file opened, read, written and copied while the calling thread impersonates the job's user,
// so that the kernel checks every access against that user and the files the user makes are the
// user's. The token is borrowed, never closed here.
#pragma once

#include <string>

#include "formarchivewriter.h"
#include "formfile.h"
#include "winerror.h"
#include "wintypes.h"

class CImpersonatedFile {
 public:
  // An empty path throws CXDException E_INVALIDARG.
  explicit CImpersonatedFile(std::u16string path);
  virtual ~CImpersonatedFile();
  CImpersonatedFile(const CImpersonatedFile&) = delete;
  CImpersonatedFile& operator=(const CImpersonatedFile&) = delete;

  virtual BOOL IsOpen() const { return m_open; }
  virtual HRESULT GetPath(std::u16string* path) const;
  // The header, then the closed archive appended in 64 KB chunks. Mode 1 replaces a file of
  // that name, any other mode requires a new one.
  virtual HRESULT CreateWithArchive(const BYTE* header, CFormArchiveWriter* writer, int mode);
  virtual HRESULT IsFormHeader(const BYTE* header, BOOL* isForm) const;
  // Exactly the 224 header bytes.
  virtual HRESULT ReadHeader(BYTE* header);
  virtual HRESULT Exists(BOOL* exists);

  void SetToken(HANDLE token) { m_token = token; }
  HANDLE Token() const { return m_token; }
  // With a token, impersonates it (E_FAIL when that fails); without one, nothing.
  HRESULT Impersonate();
  void Revert();
  HRESULT OpenForRead();
  HRESULT Close();
  // Bytes 224 to the end into a new file at target (made under the caller's own account), the
  // form file read as the user. A form file that cannot be opened as the user is not read at
  // all. limit (0: none): an archive of more bytes than that is E_FAIL, copied no further.
  // copied, when given, receives the archive's size.
  HRESULT CopyArchiveTo(const std::u16string& target, ULONGLONG limit = 0, ULONGLONG* copied = nullptr);

 private:
  HANDLE m_handle;
  std::u16string m_path;
  BOOL m_open = FALSE;
  HANDLE m_token;
  BOOL m_impersonating = FALSE;
};

// The user's temporary folder: "%TMP%\" expanded for the token, else "%USERPROFILE%\". Only for
// size below 261; E_FAIL when neither expands.
HRESULT FindUserTempFolder(HANDLE token, DWORD size, std::u16string* folder);
// A new empty file with a unique name in folder (at most 245 characters).
HRESULT MakeTempFileName(const std::u16string& folder, std::u16string* path);

// The form file name a job may write or read (the same rule on both sides): an absolute path
// ending in ".QFM" (any case) whose last component is not a symbolic link, a folder, a FIFO, a
// socket or a device, only a regular file (or, for writing, nothing yet). Call it while
// impersonating the job's user. E_ACCESSDENIED for a link or a file of another kind,
// E_INVALIDARG for a name of the wrong shape.
HRESULT CheckFormFilePath(const std::u16string& path);

// Puts a finished form in place, on the calling thread's identity (the job's user): header and
// closed archive are joined in a new temporary file of folder, the archive file is deleted and
// the joined file moved to target, replacing a form file there. The target is checked first
// (CheckFormFilePath); on any failure the temporary files are deleted and the target is left
// as it was.
HRESULT PlaceFormFile(const FormFileHeader& header, CFormArchiveWriter* writer, const std::u16string& folder,
                      const std::u16string& target);
