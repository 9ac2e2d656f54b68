#include "impersonatedfile.h"
#include "winfile.h"
#include "xdexception.h"

HRESULT PlaceFormFile(const FormFileHeader& header, CFormArchiveWriter* writer, const std::u16string& folder,
                      const std::u16string& target) {
  if (!writer) return E_POINTER;
  std::u16string zipPath;
  HRESULT hr = writer->GetFileName(&zipPath);
  if (FAILED(hr)) return hr;
  hr = CheckFormFileTarget(target);
  std::u16string joined;
  if (SUCCEEDED(hr)) hr = MakeTempFileName(folder, &joined);
  if (SUCCEEDED(hr)) {
    hr = XDBoundary([&] {
      CImpersonatedFile file(joined);
      return file.CreateWithArchive(reinterpret_cast<const BYTE*>(&header), writer, 1);
    });
  }
  if (!writer->IsOpen()) DeleteFileW(zipPath.c_str());
  // The target is checked again just before the move: a link put there meanwhile is refused
  // too (the move itself replaces a link rather than following it).
  if (SUCCEEDED(hr)) hr = CheckFormFileTarget(target);
  if (SUCCEEDED(hr) &&
      !MoveFileExW(joined.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
    hr = E_FAIL;
  if (FAILED(hr) && !joined.empty()) DeleteFileW(joined.c_str());
  return hr;
}
