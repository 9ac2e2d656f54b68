/*
 * Puts a finished form file at its target path. PlaceFormFile joins header and archive in a
 * temporary file and then moves that over the target, so a failure while joining leaves an
 * existing target untouched. The archive writer must be closed beforehand, or the join fails.
 */
#include <string>

#include "failuredetail.h"
#include "impersonatedfile.h"
#include "winbase.h"
#include "winfile.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

// CheckFormFilePath gives E_INVALIDARG for a badly formed path and another code for an unsuitable
// existing object, which selects the message.
HRESULT RefuseTarget(HRESULT hr, const std::u16string& target) {
  if (hr == E_INVALIDARG)
    return PostFailure(hr, u"", u"the form file name \"" + target + u"\" is not a full path ending in .QFM");
  return PostFailure(hr, u"", u"the form file name \"" + target + u"\" names a link, a folder or something else than a file");
}

HRESULT MoveFailed(DWORD error, const std::u16string& target) {
  std::u16string why = error == ERROR_ACCESS_DENIED     ? u"the job's user may not write it"
                       : error == ERROR_PATH_NOT_FOUND  ? u"its folder does not exist"
                       : error == ERROR_DISK_FULL       ? u"the disk is full"
                                                        : u"error " + Utf8ToUtf16(std::to_string(error));
  return PostFailure(E_FAIL, u"", u"the form file " + target + u" cannot be written: " + why);
}

}  // namespace

HRESULT PlaceFormFile(const FormFileHeader& header, CFormArchiveWriter* writer, const std::u16string& folder,
                      const std::u16string& target) {
  if (!writer) return E_POINTER;
  // Fetched first because the archive has to be deleted below even when a later step fails.
  std::u16string zipPath;
  HRESULT hr = writer->GetFileName(&zipPath);
  if (FAILED(hr)) return hr;
  hr = CheckFormFilePath(target);
  if (FAILED(hr)) RefuseTarget(hr, target);
  std::u16string joined;
  if (SUCCEEDED(hr)) hr = MakeTempFileName(folder, &joined);
  if (SUCCEEDED(hr)) {
    hr = XDBoundary([&] {
      // Mode 1 overwrites, which is needed here: MakeTempFileName has already created the file.
      // The block ends the file object's life before the move.
      CImpersonatedFile file(joined);
      return file.CreateWithArchive(reinterpret_cast<const BYTE*>(&header), writer, 1);
    });
  }
  // The archive goes on success and failure alike, but not while the writer still has it open.
  if (!writer->IsOpen()) DeleteFileW(zipPath.c_str());
  // The target is checked again just before the move: a link put there meanwhile is refused
  // too (the move itself replaces a link rather than following it).
  if (SUCCEEDED(hr)) {
    hr = CheckFormFilePath(target);
    if (FAILED(hr)) RefuseTarget(hr, target);
  }
  if (SUCCEEDED(hr) &&
      !MoveFileExW(joined.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
    hr = MoveFailed(GetLastError(), target);
  // An empty name means that no temporary file was made. After a successful move there is nothing
  // left to delete.
  if (FAILED(hr) && !joined.empty()) DeleteFileW(joined.c_str());
  return hr;
}
