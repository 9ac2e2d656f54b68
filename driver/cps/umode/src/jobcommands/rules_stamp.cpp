// Group rules of what the device prints onto the pages: date and time stamps, page numbers, the
// numbering stamp, crop marks, copy protection and its stamps, header and footer, the watermark.
#include <cstring>

#include "grouprules.h"

namespace {

using rules::Pick;
using rules::ValueKey;

// The job-command set of the model: 1 is the first set, for which many groups write nothing.
bool CommandSet1(const JobCommandCall& c) { return c.Switches().ZVPJLVer == 1; }
// Several rules branch on this value. Type 3 opens the DPE date, time and page number groups even
// on the first command set, which otherwise skips most of them.
LONG DialogType(const JobCommandCall& c) { return c.Switches().DateTimePage_DlgType; }

// The order is the meaning: setting value 1 is the first entry and 9 the last, so entries must not
// be moved. The closing null ends the walk in PrefixedKeys; PositionKey never reaches it, since 9
// maps to index 8.
const char* const kPositions[] = {"TopLeft", "Top",        "TopRight", "Left",        "Center",
                                  "Right",   "BottomLeft", "Bottom",   "BottomRight", nullptr};
// Values run from 1 to 9; anything else falls back to TopLeft. For example, "DPE_PageNum" with 8
// reads index 7 and gives "DPE_PageNumBottom".
std::string PositionKey(const char* prefix, LONG value) {
  return std::string(prefix) + kPositions[value >= 1 && value <= 9 ? value - 1 : 0];
}
// Black is missing on purpose of the lookup: it is the fallback in ColorKey, so ColorKeys has to
// add it separately.
const ValueKey kColors[] = {{2, "Red"}, {3, "Green"}, {4, "Blue"}, {5, "Yellow"}, {6, "Magenta"}, {7, "Cyan"},
                            {0, nullptr}};
// Value 4 with the prefix "DPE_DateTime" gives "DPE_DateTimeBlue"; a value outside 2 to 7, such as
// 1, gives "DPE_DateTimeBlack".
std::string ColorKey(const char* prefix, LONG value) { return std::string(prefix) + Pick(kColors, value, "Black"); }
// Appends to the list without clearing it, and needs a null pointer at the end of the suffixes to
// stop.
void PrefixedKeys(const char* prefix, const char* const* suffixes, std::vector<std::string>* keys) {
  for (const char* const* s = suffixes; *s; ++s) keys->push_back(std::string(prefix) + *s);
}
// Lists the keys PositionKey can build for a group. The key prefix is the group name without
// "Position", so each row pairs the two; a group that has no row adds nothing.
void PositionKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR group, std::vector<std::string>* keys) {
  static const char* const kPrefixes[][2] = {{"DPE_DateTimePosition", "DPE_DateTime"},
                                             {"DPE_PageNumPosition", "DPE_PageNum"},
                                             {"DPE_NumberingPosition", "DPE_Numbering"}};
  for (const auto& p : kPrefixes)
    if (std::strcmp(group, p[0]) == 0) PrefixedKeys(p[1], kPositions, keys);
}
// Counterpart of ColorKey for listing. HFE_TextColor keeps its full group name as prefix, giving
// "HFE_TextColorRed", while the other two drop "Color" from theirs.
void ColorKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR group, std::vector<std::string>* keys) {
  static const char* const kPrefixes[][2] = {{"DPE_DateTimeColor", "DPE_DateTime"},
                                             {"DPE_PageNumColor", "DPE_PageNum"},
                                             {"HFE_TextColor", "HFE_TextColor"}};
  for (const auto& p : kPrefixes)
    if (std::strcmp(group, p[0]) == 0) {
      for (const ValueKey* k = kColors; k->key; ++k) keys->push_back(std::string(p[1]) + k->key);
      // The fallback colour is not in kColors, so the loop above cannot supply it. Without this
      // line the list would lack a key that ColorKey does write.
      keys->push_back(std::string(p[1]) + "Black");
    }
}

// Date and time.
const char* DateCheck(const DocDMode* d) {
  // The on/off flag is tested first, so the page choice counts only while the date is on. A page
  // choice of 2 means the front cover; any other value means all pages.
  if (!d->DateTimePageNo_bDateTime) return "DateStampNone";
  return d->DateTimePageNo_nDT_PagetoPrint == 2 ? "DateStampFrntCvr" : "DateStampAllPages";
}
// Works only on the first command set, the reverse of most DPE and HFE rules here. Once past that
// test it writes exactly one key, "DateStampNone" included.
void DateStamp(JobCommandCall& c) {
  if (!CommandSet1(c)) return;
  // With HeaderFooterNumber the date also depends on the header and footer being on. With only
  // HeaderFooterNumber_Number the date setting decides alone, and with neither switch the stamp is
  // reported as none.
  if (c.Switches().HeaderFooterNumber) c.Key(c.doc->bHeadFooter ? DateCheck(c.doc) : "DateStampNone");
  else if (c.Switches().HeaderFooterNumber_Number) c.Key(DateCheck(c.doc));
  else c.Key("DateStampNone");
}
// The keys DateStamp can write, fallback included. A key added to a rule must be added to its list
// too; the same holds for the other key lists below.
const char* const kDateStampKeys[] = {"DateStampNone", "DateStampFrntCvr", "DateStampAllPages", nullptr};

// Silent only when the first command set meets a dialog type other than 3. In the remaining cases
// it writes a key even for a date that is off.
void DpeDateTime(JobCommandCall& c) {
  if (DialogType(c) != 3 && CommandSet1(c)) return;
  c.Key(c.doc->DateTimePageNo_bDateTime ? "DPE_DateTimeON" : "DPE_DateTimeOFF");
}
const char* const kDpeDateTimeKeys[] = {"DPE_DateTimeON", "DPE_DateTimeOFF", nullptr};

// YYMMDD has no row because it is the fallback for values outside 1 to 4, so it appears only in
// the rule and in the key list.
const ValueKey kDateFormats[] = {{1, "DateFormat_MDDYYYY"}, {2, "DateFormat_MMDDYY"}, {3, "DateFormat_DDMYYYY"},
                                 {4, "DateFormat_DDMMYY"},  {0, nullptr}};
// Does not look at the command set or dialog type: the format goes out whenever the date is on.
void DateFormat(JobCommandCall& c) {
  if (c.doc->DateTimePageNo_bDateTime)
    c.Key(Pick(kDateFormats, c.doc->DPE_DateTime_wDateFormat, "DateFormat_YYMMDD"));
}
const char* const kDateFormatKeys[] = {"DateFormat_MDDYYYY", "DateFormat_MMDDYY", "DateFormat_DDMYYYY",
                                       "DateFormat_DDMMYY",  "DateFormat_YYMMDD", nullptr};

const ValueKey kTimeFormats[] = {{1, "TimeFormat_HMMI"}, {2, "TimeFormat_HHMM"}, {0, nullptr}};
void TimeFormat(JobCommandCall& c) {
  if (!c.doc->DateTimePageNo_bDateTime) return;
  // The time can be off while the date is on. This flag is tested first, so the format number is
  // read only when a time is to be printed.
  if (c.doc->DPE_DateTime_bTimeFormat == 0) c.Key("TimeFormatOFF");
  else c.Key(Pick(kTimeFormats, c.doc->DPE_DateTime_wTimeFormat, ""));
}
const char* const kTimeFormatKeys[] = {"TimeFormatOFF", "TimeFormat_HMMI", "TimeFormat_HHMM", nullptr};

// Needs both the model's switch and the date turned on. Font value 2 selects Ming; any other value
// selects Gothic.
void DateTimeFont(JobCommandCall& c) {
  if (c.Switches().DateTimeFont && c.doc->DateTimePageNo_bDateTime)
    c.Key(c.doc->DateTimePageNo_nDT_Font == 2 ? "DateTimeFont_Ming" : "DateTimeFont_Gothic");
}
const char* const kDateTimeFontKeys[] = {"DateTimeFont_Ming", "DateTimeFont_Gothic", nullptr};

// Value 3 gives 12pt. Values outside 2 to 4 give 8pt, which is the fallback in the rule below and
// so has no row here.
const ValueKey kDateTimeSizes[] = {{2, "DateTimeFontSize_10pt"}, {3, "DateTimeFontSize_12pt"},
                                   {4, "DateTimeFontSize_14pt"}, {0, nullptr}};
void DateTimeFontSize(JobCommandCall& c) {
  if (c.Switches().DateTimeFontSize && c.doc->DateTimePageNo_bDateTime)
    c.Key(Pick(kDateTimeSizes, c.doc->DateTimePageNo_nDT_FontSize, "DateTimeFontSize_8pt"));
}
const char* const kDateTimeFontSizeKeys[] = {"DateTimeFontSize_10pt", "DateTimeFontSize_12pt",
                                             "DateTimeFontSize_14pt", "DateTimeFontSize_8pt", nullptr};

// Serves both DPE_DateTimeDate and DPE_DateTimeTime by writing the group's own name as the key.
// Dialog type 3 does not open it on the first command set, unlike the groups that use
// DateTimeShown.
void OwnNameKey(JobCommandCall& c) {
  if (!CommandSet1(c) && c.doc->DateTimePageNo_bDateTime) c.Key(c.group);
}
// The key depends on which group is asked for, so a fixed list could not be shared by the two
// groups; this returns the name that OwnNameKey would write.
void OwnNameKeys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR group, std::vector<std::string>* keys) {
  keys->push_back(group);
}

// Common gate for the date's pages and position: the date must be on, and either the dialog type
// is 3 or the model is past the first command set.
bool DateTimeShown(const JobCommandCall& c) {
  return (DialogType(c) == 3 || !CommandSet1(c)) && c.doc->DateTimePageNo_bDateTime;
}
// Reads the same page choice as DateCheck, where 2 is named front cover; here 2 becomes first page
// only.
void DpeDateTimePagetoPrint(JobCommandCall& c) {
  if (DateTimeShown(c))
    c.Key(c.doc->DateTimePageNo_nDT_PagetoPrint == 2 ? "DPE_DateTime1stPageOnly" : "DPE_DateTimeAllPages");
}
const char* const kDpeDateTimePagetoPrintKeys[] = {"DPE_DateTime1stPageOnly", "DPE_DateTimeAllPages", nullptr};
void DpeDateTimePosition(JobCommandCall& c) {
  if (DateTimeShown(c)) c.Key(PositionKey("DPE_DateTime", c.doc->DateTimePageNo_nDT_Position));
}
void DpeDateTimeColor(JobCommandCall& c) {
  // Type 3 asks only for DateTimePageColor to be 1 and ignores the command set; other types ask
  // only for a set other than the first. So type 3 with DateTimePageColor 0 writes no colour on
  // any set, although DateTimeShown would still let the position through.
  if (DialogType(c) == 3 ? c.Switches().DateTimePageColor != 1 : CommandSet1(c)) return;
  if (c.doc->DateTimePageNo_bDateTime) c.Key(ColorKey("DPE_DateTime", c.doc->DateTimePageNo_nDT_Color));
}

// Page numbers and page stamp.
const ValueKey kPageStamp[] = {{1, "PageStampNoFrntCvr"}, {2, "PageStampNoCvr"}, {0, nullptr}};
// The stamp needs the header and footer as well as its own flag, and is then written on every
// command set. When either is off, the first set stays silent and the others get "PageStampNone".
void PageStamp(JobCommandCall& c) {
  if (c.doc->bHeadFooter && c.doc->bPageStamp) c.Key(Pick(kPageStamp, c.doc->nPageStampMode, "PageStampAllPages"));
  else if (!CommandSet1(c)) c.Key("PageStampNone");
}
const char* const kPageStampKeys[] = {"PageStampNoFrntCvr", "PageStampNoCvr", "PageStampAllPages", "PageStampNone",
                                      nullptr};

const ValueKey kSkipPages[] = {{1, "DPE_PageNumSkip1st"}, {2, "DPE_PageNumSkip1stLast"}, {0, nullptr}};
// Applies to dialog types 2 and 3, while DpePageNumber covers 1 and 3, so only type 3 can write
// both groups. Both read nPN_PrintCover but name its values differently: 2 here skips the first
// and last page.
void DpePageNumSkipPages(JobCommandCall& c) {
  if ((DialogType(c) == 2 || DialogType(c) == 3) && c.doc->DateTimePageNo_bPageNo)
    c.Key(Pick(kSkipPages, c.doc->DateTimePageNo_nPN_PrintCover, "DPE_PageNumSkipNoPages"));
}
const char* const kDpePageNumSkipPagesKeys[] = {"DPE_PageNumSkip1st", "DPE_PageNumSkip1stLast",
                                                "DPE_PageNumSkipNoPages", nullptr};

void DpePageNumber(JobCommandCall& c) {
  LONG type = DialogType(c);
  if (type != 1 && type != 3) return;
  const DocDMode* d = c.doc;
  // The cover check is tested before the cover choice. With it clear, the result is
  // "DPE_PageNumPrintNotCover" whatever the choice; with it set, 2 gives the BCover key and any
  // other value the FBCover key.
  if (d->DateTimePageNo_bPageNo) {
    if (d->DateTimePageNo_bPN_PrintCoverCK)
      c.Key(d->DateTimePageNo_nPN_PrintCover == 2 ? "DPE_PageNumPrintBCover" : "DPE_PageNumPrintFBCover");
    else
      c.Key("DPE_PageNumPrintNotCover");
  } else if (!(type == 1 && CommandSet1(c))) {
    // Only types 1 and 3 get this far, so type 3 reports the off state on every command set, and
    // type 1 on all but the first, where nothing is written.
    c.Key("DPE_PageNumberOFF");
  }
}
const char* const kDpePageNumberKeys[] = {"DPE_PageNumPrintBCover", "DPE_PageNumPrintFBCover",
                                          "DPE_PageNumPrintNotCover", "DPE_PageNumberOFF", nullptr};

// The page number twin of DateTimeShown. On the first command set with type 1, DpePageNumber can
// write its key while position and colour stay silent.
bool PageNumberShown(const JobCommandCall& c) {
  return (DialogType(c) == 3 || !CommandSet1(c)) && c.doc->DateTimePageNo_bPageNo;
}
void DpePageNumPosition(JobCommandCall& c) {
  if (PageNumberShown(c)) c.Key(PositionKey("DPE_PageNum", c.doc->DateTimePageNo_nPN_PrintNumPos));
}
// Unlike the date colour, this does not consult DateTimePageColor.
void DpePageNumColor(JobCommandCall& c) {
  if (PageNumberShown(c)) c.Key(ColorKey("DPE_PageNum", c.doc->DateTimePageNo_nPN_PrintNumColor));
}

// The punctuation is part of each key and must stay exact: "n_n" and "n-n" are different formats,
// chosen by 1 and 4.
const ValueKey kPageNumFormats[] = {{1, "DPE_PN_PageNum_n_n"}, {2, "DPE_PN_PageNum_n"}, {3, "DPE_PN_PageNum_-n-"},
                                    {4, "DPE_PN_PageNum_n-n"}, {0, nullptr}};
// Written only when PageNumberType is 2. A format value outside 1 to 4 gives "DPE_PN_PageNum_Pn".
void DpePnPageNumFormat(JobCommandCall& c) {
  if (c.Switches().PageNumberType == 2 && c.doc->DateTimePageNo_bPageNo)
    c.Key(Pick(kPageNumFormats, c.doc->DateTimePageNo_bPN_PageNumFormat, "DPE_PN_PageNum_Pn"));
}
const char* const kDpePnPageNumFormatKeys[] = {"DPE_PN_PageNum_n_n", "DPE_PN_PageNum_n", "DPE_PN_PageNum_-n-",
                                               "DPE_PN_PageNum_n-n", "DPE_PN_PageNum_Pn", nullptr};

void DpePnFont(JobCommandCall& c) {
  if (c.Switches().DPE_PN_Font && c.doc->DateTimePageNo_bPageNo)
    c.Key(c.doc->DateTimePageNo_nPN_Font == 2 ? "DPE_PN_Font_Ming" : "DPE_PN_Font_Gothic");
}
const char* const kDpePnFontKeys[] = {"DPE_PN_Font_Ming", "DPE_PN_Font_Gothic", nullptr};

const ValueKey kPnSizes[] = {{2, "DPE_PN_FontSize_10pt"}, {3, "DPE_PN_FontSize_12pt"}, {4, "DPE_PN_FontSize_14pt"},
                             {0, nullptr}};
// Uses the same numbering as the date size: 2, 3 and 4 give 10pt, 12pt and 14pt, and the rest give
// 8pt.
void DpePnFontSize(JobCommandCall& c) {
  if (c.Switches().DPE_PN_FontSize && c.doc->DateTimePageNo_bPageNo)
    c.Key(Pick(kPnSizes, c.doc->DateTimePageNo_nPN_FontSize, "DPE_PN_FontSize_8pt"));
}
const char* const kDpePnFontSizeKeys[] = {"DPE_PN_FontSize_10pt", "DPE_PN_FontSize_12pt", "DPE_PN_FontSize_14pt",
                                          "DPE_PN_FontSize_8pt", nullptr};

// There is no key for the off state. If the model's switch, PageNumberType 2 or the page number
// itself is missing, the group writes nothing.
void DpePnChapterNum(JobCommandCall& c) {
  if (c.Switches().DPE_PN_ChapterNum && c.Switches().PageNumberType == 2 && c.doc->DateTimePageNo_bPageNo)
    c.Key("DPE_PN_ChapterNum");
}
const char* const kDpePnChapterNumKeys[] = {"DPE_PN_ChapterNum", nullptr};

// Numbering stamp.
const char* NumberingCheck(const DocDMode* d) {
  // The order matters: a nonzero type gives "WatermarkNumber" and hides the mode. With numbering
  // on, type 0 and mode 1, the result is "NumberingFrntCvr".
  if (!d->bNumbering) return "NumberingNone";
  if (d->nNumberingType) return "WatermarkNumber";
  return d->nNumberingMode == 1 ? "NumberingFrntCvr" : "NumberingAllPages";
}
// Writes exactly one key on every path; there is no silent case and no command set test.
void Numbering(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  // HeaderFooterNumber is tested before the dialog type, so a model with both follows the header
  // and footer setting and ignores the DateTimePageNo_ numbering fields.
  if (c.Switches().HeaderFooterNumber) {
    c.Key(d->bHeadFooter ? NumberingCheck(d) : "NumberingNone");
  } else if (DialogType(c) == 3) {
    // Type 3 reads its own numbering flag rather than bNumbering. The front cover is value 1 here,
    // whereas the date's page choice uses 2 for it.
    if (!d->DateTimePageNo_bNumbering) c.Key("NumberingNone");
    else c.Key(d->DateTimePageNo_nNM_PagetoPrint == 1 ? "NumberingFrntCvr" : "NumberingAllPages");
  } else {
    c.Key(c.Switches().HeaderFooterNumber_Number ? NumberingCheck(d) : "NumberingNone");
  }
}
const char* const kNumberingKeys[] = {"NumberingNone", "WatermarkNumber", "NumberingFrntCvr", "NumberingAllPages",
                                      nullptr};

// Follows DateTimePageNo_bNumbering alone, as do the style and font size below. Numbering that was
// turned on through bNumbering does not make these three groups write.
void DpeNumberingPosition(JobCommandCall& c) {
  if (c.doc->DateTimePageNo_bNumbering) c.Key(PositionKey("DPE_Numbering", c.doc->DateTimePageNo_nNM_Position));
}

const ValueKey kNmeStyles[] = {{2, "NME2_Style_000NperTOTAL"}, {3, "NME2_Style_N"}, {4, "NME2_Style_NperTOTAL"},
                               {0, nullptr}};
// A style outside 2 to 4 gives "NME2_Style_000N"; style 3 gives "NME2_Style_N", without the zeros
// in the name.
void NmeStyle(JobCommandCall& c) {
  if (c.doc->DateTimePageNo_bNumbering) c.Key(Pick(kNmeStyles, c.doc->DateTimePageNo_nNM_Style, "NME2_Style_000N"));
}
const char* const kNmeStyleKeys[] = {"NME2_Style_000NperTOTAL", "NME2_Style_N", "NME2_Style_NperTOTAL",
                                     "NME2_Style_000N", nullptr};
void NmeFontSize(JobCommandCall& c) {
  if (c.doc->DateTimePageNo_bNumbering)
    c.Key(c.doc->DateTimePageNo_nNM_FontSize == 2 ? "NME2_FontSize_36pt" : "NME2_FontSize_20pt");
}
const char* const kNmeFontSizeKeys[] = {"NME2_FontSize_36pt", "NME2_FontSize_20pt", nullptr};

// Crop marks.
const ValueKey kCmPositions[] = {{2, "CM_Position_Center"}, {3, "CM_Position_CornerCenter"}, {0, nullptr}};
const ValueKey kCmCorners[] = {{2, "CM_CornerType_2"}, {3, "CM_CornerType_3"}, {0, nullptr}};
// One group that writes several keys in a fixed order: position, corner details where they apply,
// offsets, imposition, duplex. A model without the CropMark switch gets nothing, not even the off
// key.
void Tombo(JobCommandCall& c) {
  if (!c.Switches().CropMark) return;
  const DocDMode* d = c.doc;
  if (!d->bCropMark) {
    // The off key stands alone; returning here keeps the position, offset and other detail keys
    // from following it.
    c.Key("TomboOFF");
    return;
  }
  c.Key(Pick(kCmPositions, d->nCM_Position, "CM_Position_Corner"));
  // Corner type and length mean something only when marks are drawn at the corners, so the other
  // positions skip both keys.
  if (d->nCM_Position == CROP_MARKS_CORNERS || d->nCM_Position == CROP_MARKS_CORNERS_AND_CENTRES) {
    c.Key(Pick(kCmCorners, d->nCM_CornerType, "CM_CornerType_1"));
    c.Key("CM_CornerLength");
  }
  c.Key("CM_OffsetX");
  c.Key("CM_OffsetY");
  // An explicit spread or the value 3 decides at once. Otherwise the layout decides: a repeat
  // layout gives the page key, anything else the sheet key. The range test relies on the repeat
  // modes being consecutive, so a mode inserted between its two ends would count as a repeat
  // layout.
  if (d->nCM_WithImposition == CROP_IMPOSITION_SPREAD) c.Key("CM_WithImposition_Page");
  else if (d->nCM_WithImposition == 3) c.Key("CM_WithImposition_Sheet");
  else
    c.Key(d->bLayout && d->nLayoutMode >= LAYOUT_REPEAT_2_IN_1 && d->nLayoutMode <= LAYOUT_TWO_REPEAT_R_D
              ? "CM_WithImposition_Page"
              : "CM_WithImposition_Sheet");
  c.Key(d->bCM_WithDuplex ? "CM_WithDuplexON" : "CM_WithDuplexOFF");
}
const char* const kTomboKeys[] = {"TomboOFF",        "CM_Position_Center",     "CM_Position_CornerCenter",
                                  "CM_Position_Corner", "CM_CornerType_2",     "CM_CornerType_3",
                                  "CM_CornerType_1", "CM_CornerLength",        "CM_OffsetX",
                                  "CM_OffsetY",      "CM_WithImposition_Page", "CM_WithImposition_Sheet",
                                  "CM_WithDuplexON", "CM_WithDuplexOFF",       nullptr};

// Copy protection.
bool CopyProtectStamp(const DocDMode* d) {
  // Copy protection counts as on only if at least one item is there to print. With bCopyProtect
  // set and all five item flags clear this is false, and CopyProtect writes "CopyProtectOFF".
  return d->bCopyProtect && (d->bStamp || d->bTimeDate || d->bSerialNo || d->bDistributionNumber || d->bJobNumber);
}
void CopyProtect(JobCommandCall& c) { c.Key(CopyProtectStamp(c.doc) ? "CopyProtectON" : "CopyProtectOFF"); }
const char* const kCopyProtectKeys[] = {"CopyProtectON", "CopyProtectOFF", nullptr};

// Silent on the first command set, where CpeCpPattern reads the same bCompositeMethod flag
// instead.
void CpeCompositeMethod(JobCommandCall& c) {
  if (CommandSet1(c) || !CopyProtectStamp(c.doc)) return;
  c.Key(c.doc->bCompositeMethod ? "CPE_CopyProtect" : "CPE_Stamp");
}
const char* const kCpeCompositeMethodKeys[] = {"CPE_CopyProtect", "CPE_Stamp", nullptr};

// On the first command set the key is written whatever the copy protection settings are; on other
// sets it needs an active stamp.
void CpPattern(JobCommandCall& c) {
  if (CopyProtectStamp(c.doc) || CommandSet1(c)) c.Key("CP_PatternON");
}
const char* const kCpPatternKeys[] = {"CP_PatternON", nullptr};

// Narrower than CpPattern: outside the first command set it needs bStamp itself, so a copy
// protection made only of a date or serial number writes no index.
void CpPatternIndex(JobCommandCall& c) {
  if ((c.doc->bCopyProtect && c.doc->bStamp) || CommandSet1(c)) c.Key("CP_PatternIndex");
}
const char* const kCpPatternIndexKeys[] = {"CP_PatternIndex", nullptr};

// The on key can go out on any command set, but the off key only on the first; other sets take
// silence as off. CpStampText follows the same pattern.
void CpDateTime(JobCommandCall& c) {
  if (c.doc->bCopyProtect && c.doc->bTimeDate) c.Key("CP_DateTimeON");
  else if (CommandSet1(c)) c.Key("CP_DateTimeOFF");
}
const char* const kCpDateTimeKeys[] = {"CP_DateTimeON", "CP_DateTimeOFF", nullptr};

// bDigit chooses between a number with only the digits it needs and one fixed at eight digits.
void StartNumber(JobCommandCall& c) {
  if (CommandSet1(c) || !(c.doc->bCopyProtect && c.doc->bDistributionNumber)) return;
  c.Key(c.doc->bDigit ? "StartNumberRequireDigit" : "StartNumber8DigitFix");
}
const char* const kStartNumberKeys[] = {"StartNumberRequireDigit", "StartNumber8DigitFix", nullptr};

void CpStampText(JobCommandCall& c) {
  if (CopyProtectStamp(c.doc)) c.Key("CP_StampTextON");
  else if (CommandSet1(c)) c.Key("CP_StampTextOFF");
}
const char* const kCpStampTextKeys[] = {"CP_StampTextON", "CP_StampTextOFF", nullptr};

// Only for the first command set, with an active stamp and the composite method chosen.
void CpeCpPattern(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  if (!CommandSet1(c) || !CopyProtectStamp(d) || !d->bCompositeMethod) return;
  // On models whose CopyProtect switch is 2, the repeatable stamp operation takes no background
  // pattern.
  if (c.Switches().CopyProtect == 2 && d->nCSE_CopyProtectOp == COPY_PROTECT_REPEATABLE_STAMP) return;
  // Keeps the number within the eight keys listed below: 5 stays 5, while 0 and 9 both become 1.
  LONG pattern = d->nBackPattern >= 2 && d->nBackPattern <= 8 ? d->nBackPattern : 1;
  c.Key("CPE_CP_Pattern" + std::to_string(pattern));
}
const char* const kCpeCpPatternKeys[] = {"CPE_CP_Pattern1", "CPE_CP_Pattern2", "CPE_CP_Pattern3", "CPE_CP_Pattern4",
                                         "CPE_CP_Pattern5", "CPE_CP_Pattern6", "CPE_CP_Pattern7", "CPE_CP_Pattern8",
                                         nullptr};

const ValueKey kCopyProtectOps[] = {{2, "CP_PasswordCopy"}, {3, "CP_CopyProtect"}, {4, "CP_RepeatableStamp"},
                                    {0, nullptr}};
// The operation is named only while a stamp is active; a value outside 2 to 4 is written as
// "CP_CopyGuard".
void CopyProtectOp(JobCommandCall& c) {
  if (CopyProtectStamp(c.doc)) c.Key(Pick(kCopyProtectOps, c.doc->nCSE_CopyProtectOp, "CP_CopyGuard"));
}
const char* const kCopyProtectOpKeys[] = {"CP_PasswordCopy", "CP_CopyProtect", "CP_RepeatableStamp", "CP_CopyGuard",
                                          nullptr};

// Goes with "CP_PasswordCopy" from CopyProtectOp; for the other operations no password key is
// written.
void CsePassword(JobCommandCall& c) {
  if (CopyProtectStamp(c.doc) && c.doc->nCSE_CopyProtectOp == COPY_PROTECT_PASSWORD_COPY) c.Key("CSE_Password");
}
const char* const kCsePasswordKeys[] = {"CSE_Password", nullptr};

// Header and footer.
void HeaderFooter(JobCommandCall& c) {
  if (!CommandSet1(c)) c.Key(c.doc->bHeadFooter ? "HeaderFooterON" : "HeaderFooterOFF");
}
const char* const kHeaderFooterKeys[] = {"HeaderFooterON", "HeaderFooterOFF", nullptr};

// Gate for the HFE groups below, except the header and footer positions, which check bHeadFooter
// alone and so also write on the first command set.
bool HeaderFooterShown(const JobCommandCall& c) { return !CommandSet1(c) && c.doc->bHeadFooter; }
void HfeSelectDevSetting(JobCommandCall& c) {
  if (HeaderFooterShown(c)) c.Key("HFE_SelectDevSetting");
}
const char* const kHfeSelectDevSettingKeys[] = {"HFE_SelectDevSetting", nullptr};

// With the header and footer on, a header that does not print still gets an explicit off key.
// bHFE_Digit is shared with the footer, so both use the same number style.
void HfeHeadDistNum(JobCommandCall& c) {
  if (!HeaderFooterShown(c)) return;
  if (c.doc->bHFE_PrintHeader) c.Key(c.doc->bHFE_Digit ? "HFE_HeadDistNumNumOnly" : "HFE_HeadDistNumFixed");
  else c.Key("HFE_HeadDistNumOFF");
}
const char* const kHfeHeadDistNumKeys[] = {"HFE_HeadDistNumNumOnly", "HFE_HeadDistNumFixed", "HFE_HeadDistNumOFF",
                                           nullptr};
// Follows bHFE_PrintHeader but has no off key, so it is silent where HfeHeadDistNum writes
// "HFE_HeadDistNumOFF".
void HfeHeadStartNum(JobCommandCall& c) {
  if (HeaderFooterShown(c) && c.doc->bHFE_PrintHeader) c.Key("HFE_HeadStartNum");
}
const char* const kHfeHeadStartNumKeys[] = {"HFE_HeadStartNum", nullptr};
void HfeFootDistNum(JobCommandCall& c) {
  if (!HeaderFooterShown(c)) return;
  if (c.doc->bHFE_PrintFooter) c.Key(c.doc->bHFE_Digit ? "HFE_FootDistNumNumOnly" : "HFE_FootDistNumFixed");
  else c.Key("HFE_FootDistNumOFF");
}
const char* const kHfeFootDistNumKeys[] = {"HFE_FootDistNumNumOnly", "HFE_FootDistNumFixed", "HFE_FootDistNumOFF",
                                           nullptr};
void HfeFootStartNum(JobCommandCall& c) {
  if (HeaderFooterShown(c) && c.doc->bHFE_PrintFooter) c.Key("HFE_FootStartNum");
}
const char* const kHfeFootStartNumKeys[] = {"HFE_FootStartNum", nullptr};
// Here 1 means the first page only, as in the numbering rule and unlike the date, which uses 2.
void HfePagetoPrint(JobCommandCall& c) {
  if (HeaderFooterShown(c))
    c.Key(c.doc->nHFE_PagetoPrint == 1 ? "HFE_PagetoPrintFirstPage" : "HFE_PagetoPrintAllPages");
}
const char* const kHfePagetoPrintKeys[] = {"HFE_PagetoPrintFirstPage", "HFE_PagetoPrintAllPages", nullptr};
void HfeTextColor(JobCommandCall& c) {
  if (HeaderFooterShown(c)) c.Key(ColorKey("HFE_TextColor", c.doc->nHFE_TextColor));
}
const ValueKey kHeaderPositions[] = {{2, "HFE_HeaderCenter"}, {3, "HFE_HeaderRight"}, {0, nullptr}};
// Position 2 is centre and 3 is right; any other value gives left. The footer rule maps its own
// field in the same way.
void HfeHeaderPosition(JobCommandCall& c) {
  if (c.doc->bHeadFooter) c.Key(Pick(kHeaderPositions, c.doc->nHFE_HeaderPos, "HFE_HeaderLeft"));
}
const char* const kHfeHeaderPositionKeys[] = {"HFE_HeaderCenter", "HFE_HeaderRight", "HFE_HeaderLeft", nullptr};
const ValueKey kFooterPositions[] = {{2, "HFE_FooterCenter"}, {3, "HFE_FooterRight"}, {0, nullptr}};
void HfeFooterPosition(JobCommandCall& c) {
  if (c.doc->bHeadFooter) c.Key(Pick(kFooterPositions, c.doc->nHFE_FooterPos, "HFE_FooterLeft"));
}
const char* const kHfeFooterPositionKeys[] = {"HFE_FooterCenter", "HFE_FooterRight", "HFE_FooterLeft", nullptr};

// The watermark the device prints: off, or on with its text (when there is one), font, colour,
// place and pages, as the block's watermark record holds them.
void Watermark(JobCommandCall& c) {
  if (!c.doc->bWmk) {
    // When the watermark is off this is the only key, so no detail keys follow it.
    c.Key("WatermarkOFF");
    return;
  }
  // The on key goes first and the details follow in this order. The loop passes key names only and
  // does not look at the fields behind them.
  for (const char* key : {"WatermarkON", "WatermarkText", "WatermarkFont", "WatermarkColor", "WatermarkPlacement",
                          "WatermarkPages"})
    c.Key(key);
}
const char* const kWatermarkKeys[] = {"WatermarkON",    "WatermarkOFF",       "WatermarkText", "WatermarkFont",
                                      "WatermarkColor", "WatermarkPlacement", "WatermarkPages", nullptr};

// Each row holds a group name, the function that writes its keys, and either a fixed key list or a
// function that builds one; exactly one of the last two is set. Names matter beyond lookup:
// PositionKeys and ColorKeys compare them with their own tables, and OwnNameKey writes the name as
// the key, so a rename must be carried through there.
const GroupRule kRules[] = {
    {"DateStamp", DateStamp, kDateStampKeys, nullptr},
    {"DPE_DateTime", DpeDateTime, kDpeDateTimeKeys, nullptr},
    {"DateFormat", DateFormat, kDateFormatKeys, nullptr},
    {"TimeFormat", TimeFormat, kTimeFormatKeys, nullptr},
    {"DateTimeFont", DateTimeFont, kDateTimeFontKeys, nullptr},
    {"DateTimeFontSize", DateTimeFontSize, kDateTimeFontSizeKeys, nullptr},
    {"DPE_DateTimeDate", OwnNameKey, nullptr, OwnNameKeys},
    {"DPE_DateTimeTime", OwnNameKey, nullptr, OwnNameKeys},
    {"DPE_DateTimePagetoPrint", DpeDateTimePagetoPrint, kDpeDateTimePagetoPrintKeys, nullptr},
    {"DPE_DateTimePosition", DpeDateTimePosition, nullptr, PositionKeys},
    {"DPE_DateTimeColor", DpeDateTimeColor, nullptr, ColorKeys},
    {"PageStamp", PageStamp, kPageStampKeys, nullptr},
    {"DPE_PageNumSkipPages", DpePageNumSkipPages, kDpePageNumSkipPagesKeys, nullptr},
    {"DPE_PageNumber", DpePageNumber, kDpePageNumberKeys, nullptr},
    {"DPE_PageNumPosition", DpePageNumPosition, nullptr, PositionKeys},
    {"DPE_PageNumColor", DpePageNumColor, nullptr, ColorKeys},
    {"DPE_PN_PageNumFormat", DpePnPageNumFormat, kDpePnPageNumFormatKeys, nullptr},
    {"DPE_PN_Font", DpePnFont, kDpePnFontKeys, nullptr},
    {"DPE_PN_FontSize", DpePnFontSize, kDpePnFontSizeKeys, nullptr},
    {"DPE_PN_ChapterNum", DpePnChapterNum, kDpePnChapterNumKeys, nullptr},
    {"Numbering", Numbering, kNumberingKeys, nullptr},
    {"DPE_NumberingPosition", DpeNumberingPosition, nullptr, PositionKeys},
    {"NME2_Style", NmeStyle, kNmeStyleKeys, nullptr},
    {"NME2_FontSize", NmeFontSize, kNmeFontSizeKeys, nullptr},
    {"Tombo", Tombo, kTomboKeys, nullptr},
    {"CopyProtect", CopyProtect, kCopyProtectKeys, nullptr},
    {"CPE_CompositeMethod", CpeCompositeMethod, kCpeCompositeMethodKeys, nullptr},
    {"CP_Pattern", CpPattern, kCpPatternKeys, nullptr},
    {"CP_PatternIndex", CpPatternIndex, kCpPatternIndexKeys, nullptr},
    {"CP_DateTime", CpDateTime, kCpDateTimeKeys, nullptr},
    {"StartNumber", StartNumber, kStartNumberKeys, nullptr},
    {"CP_StampText", CpStampText, kCpStampTextKeys, nullptr},
    {"CPE_CP_Pattern", CpeCpPattern, kCpeCpPatternKeys, nullptr},
    {"CopyProtect_op", CopyProtectOp, kCopyProtectOpKeys, nullptr},
    {"CSE_Password", CsePassword, kCsePasswordKeys, nullptr},
    {"HeaderFooter", HeaderFooter, kHeaderFooterKeys, nullptr},
    {"HFE_SelectDevSetting", HfeSelectDevSetting, kHfeSelectDevSettingKeys, nullptr},
    {"HFE_HeadDistNum", HfeHeadDistNum, kHfeHeadDistNumKeys, nullptr},
    {"HFE_HeadStartNum", HfeHeadStartNum, kHfeHeadStartNumKeys, nullptr},
    {"HFE_FootDistNum", HfeFootDistNum, kHfeFootDistNumKeys, nullptr},
    {"HFE_FootStartNum", HfeFootStartNum, kHfeFootStartNumKeys, nullptr},
    {"HFE_PagetoPrint", HfePagetoPrint, kHfePagetoPrintKeys, nullptr},
    {"HFE_TextColor", HfeTextColor, nullptr, ColorKeys},
    {"HFE_HeaderPosition", HfeHeaderPosition, kHfeHeaderPositionKeys, nullptr},
    {"HFE_FooterPosition", HfeFooterPosition, kHfeFooterPositionKeys, nullptr},
    {"Watermark", Watermark, kWatermarkKeys, nullptr},
};

}  // namespace

// The only way out of the unnamed namespace for these rules. It hands out a pointer to the static
// array, which lives as long as the module, and takes the count from the array size, so a new row
// is included without further change.
GroupRuleTable StampGroupRules() { return {kRules, sizeof(kRules) / sizeof(kRules[0])}; }
