// Staple and punch position availability by binding edge, orientation and paper feed.
#include "finishingavailability.h"

#include <cstdio>
#include <cstring>

#include "bindingrules.h"
#include "commonpagehook.h"
#include "dialogmodel.h"
#include "optiondisplay.h"
#include "optionrows.h"
#include "pagecontext.h"
#include "winuser.h"

namespace {

constexpr LONG kStapleControls[] = {1026, 1047};
constexpr LONG kPunchControls[] = {1029, 1050};

// The side a few orientation, feed and binding combinations rule out although the edge alone
// would allow it: {orientation, feed direction of the input paper profile, nBinding, side}.
struct ExtraMark {
  LONG orientation, feed, binding;
  const char* side;  // "Top", "Left" or "Right"
};
// A row counts when all three numbers match. Orientation 1 with feed 2 and binding 17 gives "Top",
// which with stapling on marks the row "TwoStaplesTop".
constexpr ExtraMark kExtraMarks[] = {
    {1, 2, 17, "Top"}, {1, 1, 15, "Left"}, {1, 1, 16, "Right"},
    {2, 2, 15, "Left"}, {2, 2, 16, "Right"}, {2, 1, 17, "Top"},
};
constexpr const char* kHoleKinds[] = {"TwoHoles", "ThreeHoles", "FourHoles", "StreamHoles"};

bool In(const LONG (&list)[2], LONG id) { return list[0] == id || list[1] == id; }

// The comparison stops at the size of the key field, so a key that fills it without a terminator
// still matches. Every row with the key is marked, not just the first.
void SetStop(OptionRowS288* list, const char* key) {
  for (OptionRowS288* row = list; row && row->head.key[0]; ++row)
    if (std::strncmp(row->head.key, key, sizeof row->head.key) == 0) row->head.iconShown = 1;
}

// ORs each row's unavailable flag for the edge into its stop flag. The flags are the position
// table's, copied into the rows when the lists were loaded.
void MarkByEdge(OptionRowS288* list, LONG edge) {
  // Edges outside 15 to 17 have no group in the row and would index outside it. Edge 15 reads
  // element 0, edge 16 element 4 and edge 17 element 8.
  if (edge < 15 || edge > 17) return;
  for (OptionRowS288* row = list; row && row->head.key[0]; ++row)
    if (row->finishingPositions[(edge - 15) * 4]) row->head.iconShown |= 1;
}

const ExtraMark* FindExtra(const DocDMode& doc) {
  for (const ExtraMark& mark : kExtraMarks)
    if (mark.orientation == doc.nOrientation && mark.feed == doc.InTrayPPFValue.nPPFFeedDirection &&
        mark.binding == doc.nBinding)
      return &mark;
  return nullptr;
}

// Case is ignored here, unlike in SetStop, and a key that is not in the list counts as unmarked.
bool KeyedRowMarked(const OptionRowS144* list, const char* key) {
  for (const OptionRowS144* row = list; row && row->head.key[0]; ++row)
    if (lstrcmpiA(row->head.key, key) == 0) return row->head.iconShown != 0;
  return false;
}

}  // namespace

// Control 0 asks for both lists; any other id handles the list it belongs to, or none. The result
// has bit 1 for staples and bit 2 for punch. It tells which lists were gone through, not whether a
// mark changed. Marks are raised here and never lowered.
int MarkStaplePunchPositions(FeatureRecord* record, const DocDMode& doc, LONG changedControl) {
  if (!record || record->BindingEdge == 1) return 0;  // "4Bind": nothing is marked
  const bool staple = changedControl == 0 || In(kStapleControls, changedControl);
  const bool punch = changedControl == 0 || In(kPunchControls, changedControl);
  if (!staple && !punch) return 0;
  const LONG edge = GetEffectiveBindingEdge(record, doc.nOrientation, &doc);
  const ExtraMark* extra = FindExtra(doc);
  int marked = 0;
  if (staple) {
    MarkByEdge(record->StapleList, edge);
    // The edge marks apply whether or not stapling is on, but the extra side is ruled out just
    // while it is. Punching follows the same pattern below.
    if (doc.bStaple && extra) {
      char key[32];
      std::snprintf(key, sizeof key, "TwoStaples%s", extra->side);
      SetStop(record->StapleList, key);
    }
    marked |= 1;
  }
  if (punch) {
    MarkByEdge(record->HolePunchList, edge);
    if (doc.bPunch && extra)
      for (const char* kind : kHoleKinds) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%s", kind, extra->side);
        SetStop(record->HolePunchList, key);
      }
    marked |= 2;
  }
  return marked;
}

int UpdateStaplePunchPositionNames(HWND window, const void* context, LONG changedControl) {
  // The marks are written into the shared dialog record itself, so whoever reads its lists sees
  // them.
  FeatureRecord* record = const_cast<FeatureRecord*>(DialogRecord());
  const DocDMode* doc = GetDocDMode(static_cast<const PageContext*>(context));
  if (!record || record->BindingEdge == 1 || !doc) return 1;
  // The preview is redrawn whenever a list was gone through, even if its marks came out the same.
  // The return value is 1 on every path.
  if (MarkStaplePunchPositions(record, *doc, changedControl)) InvalidatePreviewPane(window);
  return 1;
}

// Answers 1 as well when there is no record or the list has no such row.
int IsBookletOptionUnmarked() {
  const FeatureRecord* record = DialogRecord();
  return record && KeyedRowMarked(record->DoubleSidesList, "Booklet") ? 0 : 1;
}

int IsBookletNoReductionOptionUnmarked() {
  const FeatureRecord* record = DialogRecord();
  return record && KeyedRowMarked(record->DoubleSidesList, "Booklet_Noreduction") ? 0 : 1;
}

// One marked row among the three is enough for 0. A missing table or row counts as unmarked.
int HasNoPosterNupOption() {
  const OptionDisplayTable* table = FindOptionDisplayTable("Nup");
  if (!table) return 1;
  for (const char* key : {"2x2", "3x3", "4x4"}) {
    const OptionEntry* row = FindOptionTableRow(*table, key);
    if (row && row->iconShown) return 0;
  }
  return 1;
}
