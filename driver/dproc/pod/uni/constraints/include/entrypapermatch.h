// The entry papers chosen for the paper sources of a document and the media they carry: which
// source's entry paper has a media type, weight or pre-punched value, as rule conditions on
// media ask it once per paper source.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// Out states of the tests: the source's entry paper was compared, the source has none chosen,
// the control stands for no source of this document.
#define ENTRY_PAPER_TESTED 0
#define ENTRY_PAPER_NONE_CHOSEN 1
#define ENTRY_PAPER_NOT_APPLICABLE 2

// Entry-paper controls of the paper sources: input tray, perfect-binding cover, front cover,
// back cover.
#define ENTRY_PAPER_INPUT 3014
#define ENTRY_PAPER_PB_COVER 3017
#define ENTRY_PAPER_FRONT_COVER 3020
#define ENTRY_PAPER_BACK_COVER 3023

// TRUE when the entry paper chosen for the source of `control` has that value. With entry
// papers off (or no document) the answer is FALSE and `state` is left as it is.
BOOL EntryPaperMatchesMediaType(const FeatureRecord* record, const DocDMode* doc, LONG control, LONG value,
                                LONG* state);
BOOL EntryPaperMatchesMediaWeight(const FeatureRecord* record, const DocDMode* doc, LONG control, LONG value,
                                  LONG* state);
BOOL EntryPaperMatchesPrePunched(const FeatureRecord* record, const DocDMode* doc, LONG control, LONG value,
                                 LONG* state);

// The paper sources whose entry paper matches a media condition ("MediaType", "MediaWeight" or
// "MediaPrePunched" compared by = or ≠ with `value`): 1 the input tray, 4 the front cover, 8
// the back cover (OR-ed). `sourceWithoutPaper` is set when a source of the document has no
// entry paper chosen, or entry papers are off, so the plain setting speaks for it.
DWORD EntryPaperSourceMask(const FeatureRecord* record, const DocDMode* doc, LPCWSTR feature, LONG op, LONG value,
                           BOOL* sourceWithoutPaper);
