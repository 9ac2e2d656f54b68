// The Basic page (page id 100, My Tab code 200): document and output paper, zoom, orientation,
// tray and media type, entry paper or paper profile and feed direction, copies and collation,
// job offset, output method, authentication, the model's two paper options and full bleed.
#pragma once

#include "exportdecl.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "windows.h"

// The enabling pass, also run by My Tab for the page's hosted controls.
void RefreshBasicPageControls(HWND window, PageContext* context);
// After a preset was applied on a document sheet: uncollated copies cannot interleave OHP sheets,
// so bOHP is cleared (with the change notifications, the enabling pass and the preview).
void ClearOhpInterleaveForUncollatedCopies(HWND window, PageContext* context);
// The paper fields an apply hands on: sizPaper and rcMargin of the document paper, sizOutPaper
// of the output paper, and the public paper length and width. Nothing when the sheet has no
// output paper list.
void UpdatePaperFieldsForApply(PageContext* context);

// ---- the page's rules, for its callers and tests ----

// The inch size that follows an accepted user-paper dialog: the millimetre sizes (tenths) and
// the user-paper limits in the model's inch unit (thousandths with "MFP" figures, else
// hundredths), each dimension held between the limits. `inch` holds the stored inch values and
// receives the new ones.
void RecomputeUserPaperInchSize(const FeatureRecord* record, const LONG mm[2], LONG inch[2]);
// Whether choosing an output method opens the user-setting dialog: secure print without its ID
// (or with an empty password unless "PopupUserSettingDlg" is on), the box methods without a box
// number, the hard-disk methods always.
BOOL OutputMethodNeedsUserSetting(const FeatureRecord* record, const DocDMode* doc, const DevOption* dev,
                                  LONG method, BOOL passwordEmpty);
// Whether the OHP rule asks before a change: OHP interleaving is on, the current tray's media is
// an "OHP" or "OHP2" media and the job would print more than one uncollated copy.
BOOL OhpInterleaveNeedsQuestion(const FeatureRecord* record, const DocDMode* doc);
// The output paper size of UpdatePaperFieldsForApply (tenths of a millimetre) for the document
// paper size `paper`: FALSE when the output paper is a form the list does not hold.
BOOL ComputeOutputPaperSize(const FeatureRecord* record, const PageContext* context, const DocDMode* doc,
                            const LONG paper[2], LONG out[2]);

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocPaper1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
