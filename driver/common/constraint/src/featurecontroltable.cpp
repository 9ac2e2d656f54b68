// The control table as data (featurecontrols.def), with the note of where each row was settled.
#include "featureitems.h"
#include "qxvlibws_ids.h"

#define COMBO CONTROL_TYPE_COMBO
#define LIST CONTROL_TYPE_LIST
#define RADIO CONTROL_TYPE_RADIO
#define EDIT CONTROL_TYPE_EDIT
#define CHECK CONTROL_TYPE_CHECK
#define BUTTON CONTROL_TYPE_BUTTON
#define COLUMN CONTROL_TYPE_PER_PAGE_COLUMN
#define MEDIA_LIST CONTROL_TYPE_MEDIA_LIST
#define PAGES(...) {__VA_ARGS__}
#define PARTNERS(...) {__VA_ARGS__}

FeatureControlRow FeatureControlTable[FEATURE_CONTROL_ROWS + 1] = {
#define CONTROL_ROW(source, pages, control, type, feature, option, icon, partners) \
  {pages, control, type, feature, option, icon, partners, 0},
#include "featurecontrols.def"
#undef CONTROL_ROW
    {},
};

namespace {

// The sources of the rows as one run of texts, each ended by its zero, and where each starts:
// no pointer, so both stay in read-only data and the loader writes nothing into them when the
// library is loaded.
constexpr char kSourceTexts[] =
#define CONTROL_ROW(source, pages, control, type, feature, option, icon, partners) source "\0"
#include "featurecontrols.def"
#undef CONTROL_ROW
    ;
static_assert(sizeof kSourceTexts <= 0x10000, "the source starts fit in a WORD");

struct SourceStarts {
  WORD at[FEATURE_CONTROL_ROWS];
};
constexpr SourceStarts FindSourceStarts() {
  SourceStarts starts{};
  DWORD row = 0;
  for (DWORD i = 0; i + 1 < sizeof kSourceTexts && row + 1 < FEATURE_CONTROL_ROWS; ++i)
    if (!kSourceTexts[i]) starts.at[++row] = static_cast<WORD>(i + 1);
  return starts;
}
constexpr SourceStarts kSourceStarts = FindSourceStarts();

constexpr DWORD CountSources() {
  DWORD n = 0;
  for (DWORD i = 0; i + 1 < sizeof kSourceTexts; ++i) n += kSourceTexts[i] == 0;
  return n;
}
static_assert(CountSources() == FEATURE_CONTROL_ROWS,
              "the control table has its fixed number of rows");

}  // namespace

LPCSTR FeatureControlRowSource(LONG row) {
  return row >= 0 && row < FEATURE_CONTROL_ROWS ? kSourceTexts + kSourceStarts.at[row] : nullptr;
}
