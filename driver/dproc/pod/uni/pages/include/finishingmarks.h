// The finishing marks of the page picture: booklet page marks, the binding-edge mark, punch and
// staple marks, the binding arrow of double-sided output and the booklet's fold symbol. Each
// adds its bitmaps to the plan; none changes the document block.
#pragma once

#include "featurerecord.h"
#include "pictureplan.h"
#include "privatedevmode.h"
#include "windows.h"

// The punch value the picture draws for the edge: the punch list's replacement for that edge
// when the row of nPunchNum holds one, else nPunchNum itself.
LONG GetPicturePunchNumber(const DocDMode& doc, const FeatureRecord* record, LONG edge);

// S is the sheet's bitmap rectangle, P its paper rectangle; landscape is the sheet's flag.
void PlanBookletPageMarks(const DocDMode& doc, const FeatureRecord* record, const RECT& S, int landscape,
                          const PictureSizes& sizes, PicturePlan* plan);
void PlanBindingMark(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                     const PictureSizes& sizes, PicturePlan* plan);
void PlanPunchMarks(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                    const PictureSizes& sizes, PicturePlan* plan);
void PlanStapleMarks(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                     const PictureSizes& sizes, PicturePlan* plan);
void PlanBindingArrow(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                      const PictureSizes& sizes, PicturePlan* plan);
void PlanBookletFoldSymbol(const DocDMode& doc, const FeatureRecord* record, const RECT& S, int landscape,
                           const PictureSizes& sizes, PicturePlan* plan);
