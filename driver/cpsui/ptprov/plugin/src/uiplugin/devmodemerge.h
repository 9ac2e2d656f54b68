// The private device mode as the driver core sizes, defaults, converts and merges it: the body of
// the user-interface object's DevMode, and the paper lookups it uses.
#pragma once

#include "prcomoem.h"
#include "privatedevmode.h"

#include <vector>

HRESULT RunOemDevMode(DWORD mode, POEMDMPARAM p);

// Whether a paper id names a paper the printer offers (a usable spooler form, a custom paper of
// the printer's list, or a row of the model's paper table).
bool IsPaperSizeKnown(HANDLE printer, SHORT id, bool anyForms);
// A paper id for a public DEVMODE whose own id is not known.
SHORT MatchPaperSize(HANDLE printer, const DEVMODEW& devMode);
// The printer's "DevOption" printer data in a zeroed block of its full size; false (the block
// zeroed) when it cannot be read.
bool ReadDevOption(HANDLE printer, std::vector<BYTE>* out);
// Whether a spooler form may be offered as a user paper (sizes in micrometres).
bool IsFormUsable(const FORM_INFO_1W& form);

// Recomputes the paper-dependent sizes of a private block from its paper codes after the codes
// were set from elsewhere (a ticket): the document paper's size (the user size for the custom
// paper, the model's row otherwise), the output paper's size when it follows the document paper
// or names a paper of its own, and the server paper of a spooler form. Sizes the block carries
// for itself (forms, the printer's custom papers) are kept.
void RecomputePaperFields(DocDMode* block);

// Merges a public two-sided kind (pubIn's dmDuplex) into the block as the device-mode merge
// does, and publishes the block's kind in pubOut.
void MergePublicDuplex(const DEVMODEW& pubIn, DEVMODEW* pubOut, DocDMode* out);
// After a ticket was read into both: a dmDuplex other than the one the block (`before`)
// published is merged into the block, unless it is one-sided and the block keeps a booklet;
// otherwise the block's duplex, booklet and binding are published in dmDuplex. Either way the
// two then agree. TRUE when either changed.
BOOL AgreeOnDuplex(DEVMODEW* devMode, DocDMode* block, const DocDMode& before);
