// Finishing against the paper profile of the input tray: the fixed tables of staple and punch
// settings that a profile's feed direction forbids, and the checks built on them.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"

struct ProfileFinishingRow {
  BYTE orientation;     // orientation class (nOrientation)
  SHORT feedDirection;  // the profile's feed direction; -1 ends a table
  BYTE on;              // bStaple or bPunch
  BYTE mode;            // nStapleMode or nPunchNum
  BYTE binding;         // nBinding
  LONG values[3];       // the third is the replacement position or punch number
  LONG message;
};

const ProfileFinishingRow* ProfileStapleTable();  // 6 rows and the end row
const ProfileFinishingRow* ProfilePunchTable();   // 24 rows and the end row

// The first row matching all five fields of the block, null when none.
const ProfileFinishingRow* MatchProfileStaple(const DocDMode& doc);
const ProfileFinishingRow* MatchProfilePunch(const DocDMode& doc);

BOOL IsPaperProfileTraySet(const FeatureRecord* record, const DocDMode& doc);
BOOL CheckProfileFinishing(const DocDMode& doc, const FeatureRecord* record, LONG* stapleMessage,
                           LONG* punchMessage, LONG* foldMessage);
BOOL CheckPaperProfileOutPaper(const DocDMode& doc, const FeatureRecord* record, LONG* message, LONG* message2);
BOOL GetProfileStapleValues(const DocDMode& doc, LONG* a, LONG* b, LONG* c);
BOOL GetProfilePunchValues(const DocDMode& doc, LONG* a, LONG* b, LONG* c);
BOOL CheckProfileFold(const DocDMode& doc, LONG* message, LONG* value);
BOOL CheckProfileCenterStaple(const DocDMode& doc, LONG* message);
BOOL IsProfileStapleAllowed(const FeatureRecord* record, const DocDMode& doc);
BOOL IsProfilePunchAllowed(const FeatureRecord* record, const DocDMode& doc);

// What output paper 2359 (paper profile) asks of the finishing settings.
struct Paper2359Finishing {
  LONG stapleMessage = 0, punchMessage = 0, foldMessage = 0, centreStapleMessage = 0, secondMessage = 0;
  LONG newStaplePosition = 0, newPunchNumber = 0, newFoldingMode = 0;
};
BOOL CheckPaper2359Finishing(const DocDMode& doc, const FeatureRecord* record, Paper2359Finishing* out);
