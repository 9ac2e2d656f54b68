// The information texts of the colour configuration detail dialog and the column count of a
// list view.
#include "colorconfinfo.h"

#include <vector>

#include "commctrl.h"
#include "driverdatafile.h"
#include "sectionaccess.h"
#include "winuser.h"

namespace {

std::vector<ColorConfInfoRow> g_infoText;

}  // namespace

int GetListViewColumnCount(HWND listView) {
  int count = 0;
  for (;; ++count) {
    WCHAR text[8];
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 8;
    if (!SendMessageW(listView, LVM_GETCOLUMNW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&column)))
      return count;
  }
}

int LoadColorConfInfoText(LPCWSTR dataFile) {
  g_infoText.clear();
  DriverDataFile* file = dataFile ? OpenDriverDataFileW(dataFile) : nullptr;
  if (!file) return 0;
  feature::SectionInfo section;
  if (feature::OpenSection(file, "CCD_Info_ListView", &section)) {
    // The walk stops at the section's declared count, however long its chain of nodes runs.
    g_infoText.reserve(feature::BoundedCount(file, section.descriptor.count, 0, sizeof(DriverDataListNode)));
    feature::ForEachNode(file, "CCD_Info_ListView", [&](LPCSTR key, DWORD value) {
      ColorConfInfoRow row{};
      lstrcpynA(row.key, key, sizeof row.key);
      feature::ReadNameText(file, value, row.text, 260);
      g_infoText.push_back(row);
    });
  }
  CloseDriverDataFile(file);
  return static_cast<int>(g_infoText.size());
}

void GetColorConfInfoText(LPCSTR key, LPWSTR text, int count) {
  if (!text || count <= 0) return;
  text[0] = 0;
  for (const ColorConfInfoRow& row : g_infoText)
    if (key && lstrcmpiA(row.key, key) == 0) {
      lstrcpynW(text, row.text, count < 260 ? count : 260);
      return;
    }
}

