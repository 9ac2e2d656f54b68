// The control groups of the pages My Tab can host, and the places of those controls on a page
// that is shown on its own: the page's context menu finds the group under the mouse from them.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "entrypapers.h"
#include "featurerecord.h"
#include "mytabservices.h"
#include "winuser.h"

namespace {

// The hostable pages by their template ids; a page's position is its index in the sheet's
// group-rectangle arrays.
constexpr int kHostedPages[kMyTabHostedPages] = {200, 201, 202, 205, 203, 204, 206};

// For each page: its template id, its groups (the leader first, each ended by -1), the page
// ended by -2; the list ends with 0.
constexpr int kMyTabControlList[] = {
    200, 1063, 1211, 1020, 1023, -1, 1001, 1000, -1, 1036, 1141, 1040, 3340, 3338, 3339, -1, 3352, 3353, 3351, -1,
    2500, 2600, -1, 3299, 3300, -1, 1178, 1115, 1227, 1228, 1033, 1206, 1067, -1, 1005, 1003, 1108, -1, 1136, 1138,
    1140, 1285, -1, 2170, 2504, -1, 1064, 1011, 1012, 1126, 2260, -1, 1014, 1111, 1203, -1, 1018, 2242, 1145, 3051, -1,
    1193, 1195, -1, 1008, 1006, 1110, 1108, -1, 3102, 3014, 3070, -1, -2,
    201, 1779, 1112, 1025, 1124, 1125, -1, 1296, 2210, 1031, -1, 1289, -1, 1290, 2279, -1, 1294, 2211, 1035, 1147, -1,
    1204, 3145, -1, 1065, 1286, 1113, -1, 1230, 2209, -1, 1128, -1, 1049, 1046, 2223, -1, 1288, 1052, 2224, -1, 1291,
    2212, 1212, -1, 2306, 3454, 2307, -1, -2,
    202, 1026, 2197, 1047, -1, 1780, 2200, -1, 1029, 2198, 1050, -1, 1037, 2199, 1053, -1, 1781, 2201, -1, 1044, 2202,
    -1, 1182, 2203, 1021, 1184, 1185, 1186, -1, 1177, 2204, 1179, -1, 1142, 2205, 1144, -1, 2117, 2206, 2118, -1, 3355,
    3354, -1, 1183, 2207, -1, 1055, 2208, -1, 2304, 2303, 2305, -1, -2,
    203, 1148, 1305, 1217, 1308, 1311, 1151, 3101, 3020, 3071, 3306, 3307, 3308, -1, 1150, 1314, 1152, 1315, 1316,
    1153, 3100, 3023, 3072, 3309, 3310, 3311, -1, 1159, 1222, 1215, 2214, -1, 1216, 1325, 2277, 2289, 2290, 2291, 2292,
    -1, 1157, 1328, 2278, 2293, 2294, 2295, 2296, -1, 1214, 1154, 1320, 1321, 1322, 1155, -1, -2,
    204, 1208, 2216, 1280, 2215, 1255, -1, 3103, 3105, 3104, 1326, 3106, 3107, -1, 1276, 2533, -1, 1205, 1219, 1326,
    1279, -1, 1164, 1166, 2191, -1, 2629, 2630, 2113, 2192, 2114, 2193, 2115, -1, 1202, 2116, 1162, 2194, -1, 2338,
    2339, 2340, -1, 2632, 2631, 2633, -1, -2,
    205, 1832, 2280, 1833, -1, 2355, 2356, 2354, -1, 1295, -1, 2344, 2345, 2343, -1, 2352, 3285, 2353, 2351, -1, 3341,
    3342, -1, 1165, 1013, -1, 1304, 1307, -1, 1299, 1300, 2544, -1, 1009, 1167, -1, 2350, 2349, -1, 1310, 1168, -1,
    1298, 2213, -1, 1301, -1, -2,
    206, 2263, 2264, -1, 2261, 2262, -1, 1218, 1880, 2501, -1, 2527, 2528, -1, 2592, 2591, -1, 2597, 2596, 2598, -1,
    1865, -1, -2,
    0};

// The first entry of a page's groups in the list, or null.
const int* PageGroups(int templateId) {
  for (const int* p = kMyTabControlList; *p;) {
    if (*p == templateId) return p + 1;
    while (*p != -2) ++p;
    ++p;
  }
  return nullptr;
}

MyTabGroupRect** Slot(const PageContext* context, int templateId) {
  SheetUiState* ui = GetSheetUiState(context);
  const int index = GetHostedPageIndex(templateId);
  return ui && index >= 0 ? &ui->pMyTabGroupRects[index] : nullptr;
}

// The control list as this model offers it: with a date/time stamp dialog other than type 3 the
// date/time group loses its first member (2629 stands alone and is refused); without device entry
// paper names each cover group keeps its paper-profile run and the cover paper controls form a
// group of their own. The static list itself is never changed, so sheets of two models in one
// process each see their own.
std::vector<int> AdjustedControlList(const FeatureRecord* record) {
  std::vector<int> list(std::begin(kMyTabControlList), std::end(kMyTabControlList));
  const auto find = [&list](std::initializer_list<int> run) {
    for (size_t i = 0; i + run.size() <= list.size(); ++i)
      if (std::equal(run.begin(), run.end(), list.begin() + static_cast<long>(i))) return static_cast<long>(i);
    return -1L;
  };
  if (!record || record->DateTimePage_DlgType != 3) {
    const long at = find({2629, 2630});
    if (at >= 0) list[static_cast<size_t>(at) + 1] = -1;
  }
  if (!IsEntryPaperNameMode(record)) {
    struct Run {
      std::initializer_list<int> from, to;
    } runs[] = {{{3101, 3020, 3071, 3306, 3307, 3308}, {3306, 3307, 3308, -1, 3101, 3020}},
                {{3100, 3023, 3072, 3309, 3310, 3311}, {3309, 3310, 3311, -1, 3100, 3023}}};
    for (const Run& r : runs) {
      const long at = find(r.from);
      if (at < 0) continue;
      list.erase(list.begin() + at, list.begin() + at + static_cast<long>(r.from.size()));
      list.insert(list.begin() + at, r.to.begin(), r.to.end());
    }
  }
  return list;
}

}  // namespace

int32_t* BuildMyTabControlList(const PageContext* context, int* idCount) {
  const std::vector<int> list = AdjustedControlList(DialogRecord());
  std::vector<int32_t> out;
  int ids = 0;
  for (size_t i = 0; i < list.size() && list[i] != 0;) {
    const int page = list[i++];
    bool pageOpen = false;
    while (i < list.size() && list[i] != -2) {
      const size_t groupStart = i;
      while (i < list.size() && list[i] != -1 && list[i] != -2) ++i;
      const bool offered = i > groupStart && IsMyTabControlEnabled(context, list[groupStart]);
      if (offered) {
        if (!pageOpen) out.push_back(page), pageOpen = true;
        out.insert(out.end(), list.begin() + static_cast<long>(groupStart), list.begin() + static_cast<long>(i));
        out.push_back(-1);
        ids += static_cast<int>(i - groupStart);
      }
      if (i < list.size() && list[i] == -1) ++i;
    }
    ++i;  // the page's -2
    if (pageOpen) out.push_back(-2);
  }
  out.push_back(0);
  auto* block = static_cast<int32_t*>(LocalAlloc(LPTR, out.size() * sizeof(int32_t)));
  if (block) std::memcpy(block, out.data(), out.size() * sizeof(int32_t));
  if (idCount) *idCount = block ? ids : 0;
  return block;
}

BOOL IsMyTabLeaderOffered(const int32_t* available, int32_t leader) {
  if (!available || leader <= 0) return FALSE;
  bool atGroupStart = false;
  for (const int32_t* p = available; *p; ++p) {
    if (*p == -2) continue;
    if (*p == -1) {
      atGroupStart = true;
      continue;
    }
    // A page's template id opens its first group.
    if (p == available || p[-1] == -2) {
      atGroupStart = true;
      continue;
    }
    if (atGroupStart && *p == leader) return TRUE;
    atGroupStart = false;
  }
  return FALSE;
}

int GetHostedPageIndex(int templateId) {
  for (int i = 0; i < kMyTabHostedPages; ++i)
    if (kHostedPages[i] == templateId) return i;
  return -1;
}

int GetMyTabGroupLeader(int templateId, int controlId) {
  const int* p = PageGroups(templateId);
  for (int leader = p ? *p : 0; p && *p != -2; ++p) {
    if (*p == -1) {
      leader = p[1];
      continue;
    }
    if (*p == controlId) return leader;
  }
  return 0;
}

void CollectMyTabGroupRects(HWND window, const PageContext* context, int templateId) {
  // The rectangles serve the My Tab page's context menu over a page shown on its own: none are
  // kept without a My Tab page or on a hosted page.
  if (!IsMyTabPageOpen(window) || IsPageHostedOnMyTab(context)) return;
  MyTabGroupRect** slot = Slot(context, templateId);
  const int* groups = PageGroups(templateId);
  if (!slot || !groups) return;
  FreeMyTabGroupRects(window, context, templateId);
  int count = 0;
  for (const int* p = groups; *p != -2; ++p)
    if (*p > 0) ++count;
  auto* rows = static_cast<MyTabGroupRect*>(LocalAlloc(LPTR, sizeof(MyTabGroupRect) * (count + 1)));
  if (!rows) return;
  int n = 0;
  for (const int* p = groups; *p != -2; ++p) {
    if (*p <= 0 || !IsMyTabControlEnabled(context, *p) || !GetDlgItem(window, *p)) continue;
    rows[n].controlId = *p;
    GetDlgItemClientRect(window, *p, &rows[n].rect);
    ++n;
  }
  *slot = rows;
}

void FreeMyTabGroupRects(HWND window, const PageContext* context, int templateId) {
  MyTabGroupRect** slot = Slot(context, templateId);
  if (!slot || !*slot) return;
  LocalFree(*slot);
  *slot = nullptr;
  (void)window;
}

int FindMyTabGroupControlAt(const PageContext* context, int templateId, POINT client) {
  MyTabGroupRect** slot = Slot(context, templateId);
  for (const MyTabGroupRect* row = slot ? *slot : nullptr; row && row->controlId; ++row)
    if (PtInRect(&row->rect, client)) return row->controlId;
  return 0;
}
