// The process-wide info-icon and hint tables as data: the icon control ids in table order with
// their bitmap pairs, and the hint ids.
#include <cstring>

#include "infoicons.h"

namespace {

const LONG kIconIds[INFO_ICON_ROWS] = {
    1115, 1110, 1108, 1111, 2242, 1140, 1195, 1196, 2536, 2537, 1112, 1125, 1113, 2211, 2212, 2279, 3145, 1407, 1608,
    1399, 3357, 3457, 3454, 3382, 3458, 1425, 3161, 3162, 3163, 3164, 3390, 3383, 3391, 1891, 3455, 3456, 1217, 1151,
    1152, 1153, 2277, 2278, 3463, 2214, 1154, 1155, 2216, 2547, 2215, 2217, 2218, 2219, 2368, 2220, 2280, 2221, 2281,
    2282, 1120, 2222, 1219, 1197, 1192, 1643, 3259, 3260, 1117, 1119, 1297, 2213, 1167, 2257, 2259, 1168, 2343, 2349,
    2351, 2354, 3159, 3160, 2346, 3342, 3345, 3347, 3159, 3348, 1503, 1402, 1403, 1601, 1505, 1508, 1400, 1401, 1594,
    1510, 1512, 1515, 1518, 1587, 1521, 1482, 1527, 1629, 1486, 1530, 1529, 1640, 1464, 1881, 2501, 1548, 1927, 1929,
    2194, 2192, 2193, 2191, 2195, 2196, 2603, 2630, 3261, 3176, 3179, 3187, 3198, 3202, 3205, 3208, 3213, 3221, 2340,
    2197, 2198, 2199, 2203, 2204, 2205, 2206, 2210, 2200, 2201, 2202, 2207, 2208, 2303, 2209, 1995, 2223, 2224, 2226,
    2230, 2231, 2232, 2233, 2236, 2260, 2264, 2262, 2528, 2591, 2596, 2271, 2518, 2519, 2520, 2521, 2317, 3461, 2315,
    3070, 3071, 3072, 3073, 3340, 3351, 3308, 3311, 2502, 2503, 2513, 2514, 2515, 2504, 2523, 2522, 2532, 2533, 2534,
    2535, 2584, 2586, 2587, 2545, 2546, 2538, 2539, 2540, 2541, 2542, 2543, 2544, 2558, 2563, 2571, 2572, 3105, 2600,
    1950, 3283, 3286, 3289, 2631, 2638, 2643, 2665, 2667, 3462, 3300, 3354, 3394, 3407, 3409, 3417, 3431, 3432, 3433,
    3434, 3435, 3436, 3437, 3438, 3439, 3440, 3441, 3442, 3443, 3446};

// Icons drawn with bitmaps 202/203 (both rows of 3159 included).
const LONG kPair202[] = {
    2536, 2537, 2279, 3357, 3457, 2217, 2218, 2222, 1219, 1197, 1192, 3159, 3342, 3345, 3347, 3348, 2501, 1548, 1927,
    2194, 2192, 2193, 2191, 2195, 2196, 2603, 2630, 3261, 3176, 3179, 3202, 3205, 3208, 2340, 2200, 2201, 2202, 2207,
    2208, 2303, 1995, 2236, 2260, 2264, 2262, 2528, 2591, 2271, 2518, 2519, 2521, 2317, 3461, 2315, 3070, 3071, 3072,
    3073, 3340, 3351, 3308, 3311, 2503, 2523, 2532, 2533, 2534, 2535, 2584, 2586, 2587, 2545, 2538, 3286, 3289, 3354};
const LONG kPair403[] = {1929, 2546};
const LONG kPair405[] = {2226, 2231, 2232, 2233};

template <size_t N>
bool In(const LONG (&list)[N], LONG id) {
  for (LONG v : list)
    if (v == id) return true;
  return false;
}

const LONG kHintIds[HINT_ROWS] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 100,  101,  110,  2288, 104,  196,
                                  161, 156, 157, 199, 132, 2171, 163, 137, 2297, 139, 153,  143,  127,  126,  2524,
                                  158, 160, 159, 210, 168, 187,  3154, 3155, 151, 226, 3312, 3002, 3376, 3377};

InfoIconEntry g_icons[INFO_ICON_ROWS + 1];
HintMessageEntry g_hints[HINT_ROWS + 1];

struct TableInit {
  TableInit() {
    for (int i = 0; i < INFO_ICON_ROWS; ++i) {
      InfoIconEntry& e = g_icons[i];
      e.controlId = kIconIds[i];
      if (In(kPair202, e.controlId)) {
        e.imageId = 202, e.maskId = 203;
      } else if (In(kPair403, e.controlId)) {
        e.imageId = 403, e.maskId = 404;
      } else if (In(kPair405, e.controlId)) {
        e.imageId = 405, e.maskId = 406;
      } else {
        e.imageId = 198, e.maskId = 199;
      }
    }
    for (int i = 0; i < HINT_ROWS; ++i) g_hints[i].id = kHintIds[i];
  }
} g_init;

}  // namespace

InfoIconEntry* GetInfoIconTable() { return g_icons; }
HintMessageEntry* GetHintMessageTable() { return g_hints; }

InfoIconEntry* FindInfoIconRow(InfoIconEntry* table, LONG controlId) {
  if (!table) return nullptr;
  for (InfoIconEntry* e = table; e->controlId; ++e)
    if (e->controlId == controlId) return e;
  return nullptr;
}

void AllocateHintMessageBlocks() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (!h->messages) h->messages = GlobalAlloc(GHND, HINT_MESSAGES * sizeof(LONG));
    if (!h->imageRecord) h->imageRecord = GlobalAlloc(GHND, sizeof(HintImageRecord));
  }
}

void FreeHintMessageBlocks() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (h->messages) GlobalFree(h->messages);
    if (h->imageRecord) GlobalFree(h->imageRecord);
    h->messages = h->imageRecord = nullptr;
    h->active = h->count = 0;
  }
}

void ResetHintMessages() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) h->active = h->count = 0;
}

void AddHintMessage(LONG hintId, LONG entry) {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (h->id != hintId) continue;
    LONG* list = h->messages ? static_cast<LONG*>(GlobalLock(h->messages)) : nullptr;
    if (!list) return;
    bool known = false;
    for (LONG i = 0; i < h->count; ++i)
      if (list[i] == entry) known = true;
    if (!known && h->count < HINT_MESSAGES) list[h->count++] = entry;
    h->active = 1;
    GlobalUnlock(h->messages);
    return;
  }
}

void ResetInfoIconFlags(HWND dialog, InfoIconEntry* table) {
  for (InfoIconEntry* e = table; e && e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    e->shown = 0;
    e->headerFlags = 0;
    e->text[0] = 0;
  }
}
