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

const char* const kRowSources[] = {
#define CONTROL_ROW(source, pages, control, type, feature, option, icon, partners) source,
#include "featurecontrols.def"
#undef CONTROL_ROW
};
static_assert(sizeof(kRowSources) / sizeof(kRowSources[0]) == FEATURE_CONTROL_ROWS,
              "the control table has its fixed number of rows");

}  // namespace

LPCSTR FeatureControlRowSource(LONG row) {
  return row >= 0 && row < FEATURE_CONTROL_ROWS ? kRowSources[row] : nullptr;
}
