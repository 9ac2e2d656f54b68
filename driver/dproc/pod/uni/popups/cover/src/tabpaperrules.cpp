// The tab paper dialog's rules.
#include "tabpaperrules.h"

#include "dlgutils.h"
#include "winformat.h"

namespace {

// Works out the limits, picture choices and output papers that follow from a tab paper's size and
// number of tabs, without keeping any state. An element's bEntrySet tells which of the list's two
// tab papers it uses, and WantedOutputPaper gives the output paper to match.
// TabPaperOutputConflicts reports mismatches, and FitTabElementsOutputPapers then sets the wanted
// papers.
const TabPaperSetting& TabOf(const PerPageEntryList& list, const PerPageEntry& e) {
  return *reinterpret_cast<const TabPaperSetting*>(list.byTabSetting[e.bEntrySet == 2 ? 1 : 0]);
}

// The output paper a tab paper wants, 0 for none.
int16_t WantedOutputPaper(int32_t paperSize) { return paperSize == 9 ? 2500 : paperSize == 1 ? 2499 : 0; }

}  // namespace

LONG MaxTabPaperGap(int32_t paperSize, int32_t tabs) {
  if (tabs < 10 || tabs > 15) return 20;
  // From 10 to 15 tabs the limit falls by 1 for each tab: 12 tabs give 20 - 2 = 18, and 17 on
  // paper size 1.
  const LONG other = 20 - (tabs - 10);
  return paperSize == 1 ? other - 1 : other;
}

int TabPaperSheetBitmap(int32_t tabs) {
  switch (tabs) {
    case 1: return 11140;
    case 2: return 463;
    case 3: return 466;
    case 4: return 467;
    case 5: return 468;
    default: return 464;
  }
}

int LayoutTabPaperCaptions(int32_t tabs, TabPaperPictureText places[5]) {
  if (!places || tabs < 1) return 0;
  const int step = tabs == 2 ? 50 : tabs == 3 ? 30 : tabs == 4 ? 22 : 18;
  const int count = tabs > 5 ? 5 : tabs;
  for (int i = 0; i < count; ++i) {
    TabPaperPictureText& p = places[i];
    p.text[0] = 0;
    p.x = 57;
    p.y = 37 + i * step;
    p.alignToFirst = FALSE;
    int position = i + 1;
    if (tabs > 5) {
      if (i == 2) continue;  // the place between the first and the last tabs
      // The last two places show the last two tabs: with 12 tabs, i = 3 gives "11/12" and i = 4
      // gives "12/12".
      if (i >= 3) position = tabs - (4 - i);
      // Marks the captions with a two-digit position, which are wider than the first one; with 10
      // tabs that is only "10/10".
      p.alignToFirst = (tabs > 10 && i >= 3) || (tabs == 10 && i >= 4);
    }
    const QxvFormatArg args[] = {QxvArg(position), QxvArg(static_cast<int>(tabs))};
    QxvCheckedFormatW(p.text, 16, u"%d/%d", args, 2);
  }
  return count;
}

LONG TabPaperOutputConflicts(const PerPageEntryList& list) {
  LONG mask = 0;
  for (uint32_t i = 0; i < list.nCount; ++i) {
    const PerPageEntry& e = list.pEntries[i];
    if (e.bEntrySet != 1 && e.bEntrySet != 2) continue;
    const int16_t wanted = WantedOutputPaper(TabOf(list, e).nPaperSize);
    // A wanted paper of 0 makes no demand. The bit added is the element's own bEntrySet, so both
    // tab papers in conflict give 3.
    if (wanted && e.nTabOutPaperSize != wanted) mask |= e.bEntrySet;
  }
  return mask;
}

void FitTabElementsOutputPapers(PerPageEntryList* list) {
  if (!list) return;
  for (uint32_t i = 0; i < list->nCount; ++i) {
    PerPageEntry& e = list->pEntries[i];
    if (!e.bEntrySet) continue;
    if (const int16_t wanted = WantedOutputPaper(TabOf(*list, e).nPaperSize)) e.nTabOutPaperSize = wanted;
  }
}
