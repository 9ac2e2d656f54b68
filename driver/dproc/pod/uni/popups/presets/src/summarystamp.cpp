// The watermark, overlay and stamp tab of the preset summary, with the preset's watermark and
// form lists.
#include <cstring>

#include "formfileheader.h"
#include "formstore.h"
#include "presetsummary.h"
#include "stampsamples.h"
#include "summarylines.h"
#include "watermarkstore.h"
#include "winnls.h"
#include "wstr.h"

using namespace summary;

namespace {

// Builds the rows of the summary's stamp tab from three sources that travel together in one Lines
// object. The model record decides which sections and rows appear, the document settings give the
// values, and the settings record gives the watermark and form lists. AddStamp runs the section
// functions in display order. A section function either hands Row descriptions to AddRow or
// AddRows, or adds a line itself and uses the returned index to fill its columns, so a line must
// exist before its value is set. FormatSummaryDateTime needs no Lines object and takes its format
// names from the dialog model.
constexpr DWORD kMachineSettingFlag = 144, kDeviceNameFlag = 145;
constexpr LONG kOwnCopyProtectText = 100;  // nFixedStamp: the user's own text
constexpr LONG kOverlaySwitchDevice = 3;   // nOverlay_Switch_op: the device's overlays
constexpr LONG kCopySecurityWithoutPattern = 4;

// Which rows of a stamp table may match.
enum class StampRows { Any, MachineSet, MachineClear };

// Reads one byte at a byte offset from the start of the row, so kMachineSettingFlag and
// kDeviceNameFlag are tied to the memory layout of OptionEntry. Moving or inserting fields ahead
// of them means changing those constants too.
BYTE Flag(const OptionEntry* row, DWORD at) { return reinterpret_cast<const BYTE*>(row)[at]; }

// The stamp-table value: from the first matching row on, the first row that is not both
// machine-set and device-named shows its name; a machine-set, device-named row shows "*" and
// its name, or passes to the next row when that name is empty.
void StampValue(const Lines& l, int line, LPCSTR table, LONG setting, StampRows which) {
  // Works in two passes over one index. The first finds the row that holds the setting and passes
  // the which filter; the second starts on that same row and looks for a name to show. If either
  // pass runs out of rows, the function returns without setting a value.
  const Rows rows = RowsOf(l.model, Table(table));
  DWORD i = 0;
  for (;; ++i) {
    const OptionEntry* row = RowAt(rows, i);
    if (!row) return;
    const bool machine = Flag(row, kMachineSettingFlag) != 0;
    if (which == StampRows::MachineSet && !machine) continue;
    if (which == StampRows::MachineClear && machine) continue;
    if (row->value == setting) break;
  }
  // This pass no longer compares the value or the filter. If row 2 matched with MachineSet but is
  // device-named with an empty name, row 3 is tried next, and its name is shown even when row 3 is
  // not machine-set.
  for (;; ++i) {
    const OptionEntry* row = RowAt(rows, i);
    if (!row) return;
    WCHAR name[48] = {};
    RowName(rows, row, name, 48);
    if (!Flag(row, kMachineSettingFlag) || !Flag(row, kDeviceNameFlag)) {
      l.Value(line, 1, name);
      return;
    }
    if (name[0]) {
      // Fifty characters hold the star, a name of up to 47 characters and the terminator.
      WCHAR starred[50];
      wsprintfW(starred, u"*%s", name);
      l.Value(line, 1, starred);
      return;
    }
  }
}

// nStampType decides both which field holds the setting and which rows may match, so a number used
// by a machine row and by an ordinary row resolves to the right one. With type 0 the matched row
// has a clear machine flag, so StampValue stops on it at once and shows its name without a star.
void StringValue(const Lines& l, int line) {
  const DocDMode* d = l.doc;
  if (d->nStampType == 0) StampValue(l, line, "CPE_String", d->nFixedStamp, StampRows::MachineClear);
  else StampValue(l, line, "CPE_String", d->nRecordStamp, StampRows::MachineSet);
}

}  // namespace

// Joins the two format names after cutting off their enclosing characters. The size counts
// characters, and the result is limited to 31 characters plus the terminator however large the
// buffer is. The output is emptied before the lookups, so an unknown format leaves an empty
// string.
void FormatSummaryDateTime(WORD dateFormat, LONG timeShown, WORD timeFormat, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  const FeatureRecord* model = DialogRecord();
  const Rows dates = RowsOf(model, Table("DateFormat")), times = RowsOf(model, Table("TimeFormat"));
  const OptionEntry* date = RowByValue(dates, dateFormat);
  const OptionEntry* time = RowByValue(times, timeFormat);
  // Both rows are required even when the time is not shown: an unknown time format also suppresses
  // the date.
  if (!date || !time) return;
  WCHAR dateName[48] = {}, timeName[48] = {}, text[100] = {};
  RowName(dates, date, dateName, 48);
  RowName(times, time, timeName, 48);
  int n = 0;
  const int dateLength = lstrlenW(dateName);
  // The date without its first and last character, then a space.
  for (int i = 1; i < dateLength - 1; ++i) text[n++] = dateName[i];
  // The space is added unconditionally, which gives the trimming step below a character to remove
  // when no time follows.
  text[n++] = u' ';
  if (timeShown)
    for (int i = 1; timeName[i] && i < 48; ++i) text[n++] = timeName[i];
  // One cut serves both cases. With the names "(D/M/Y)" and "(H:M)" the text is "D/M/Y H:M)" and
  // loses the closing bracket; without the time it is "D/M/Y " and loses the space.
  if (n > 0) text[--n] = 0;
  lstrcpynW(out, text, size < 32 ? size : 32);
}

namespace {

// Reads three neighbouring fields from one offset: a 2-byte date format, a 4-byte shown flag at +2
// and a 2-byte time format at +6. This holds only while those members of DocDMode stay in this
// order with no padding between them. Callers pass the offset of the date format member.
void DateTimeValue(const Lines& l, int line, size_t dateAt) {
  const LONG date = ReadField(l.doc, Field{static_cast<WORD>(dateAt), 2, false});
  const LONG shown = ReadField(l.doc, Field{static_cast<WORD>(dateAt + 2), 4, true});
  const LONG time = ReadField(l.doc, Field{static_cast<WORD>(dateAt + 6), 2, false});
  WCHAR text[32];
  FormatSummaryDateTime(static_cast<WORD>(date), shown, static_cast<WORD>(time), text, 32);
  l.Value(line, 1, text);
}

// ---- 1. watermark ----

void WatermarkLines(Lines& l) {
  const DocDMode* d = l.doc;
  // The line is added whether or not bWmk is set. With bWmk the title comes from the document
  // settings; otherwise it is the name at wWmkListPos in the record's order list, and a position
  // past the end leaves the text empty.
  const int line = l.Add("ES_Watermark", 0, 1, d->bWmk ? 1 : 0);
  WCHAR text[kTextChars] = {};
  if (d->bWmk) {
    ReadTextField(d, SF(WmkInfo_szWmkTitle), text, kTextChars);
  } else if (d->wWmkListPos < l.record->watermarkOrderCount && l.record->watermarkOrder) {
    // The stored name may fill all 32 characters without a terminator, so one is written by hand
    // at index 32.
    std::memcpy(text, l.record->watermarkOrder[d->wWmkListPos].szName, sizeof(WCHAR) * 32);
    text[32] = 0;
  }
  l.Value(line, 1, text);
  // A watermark picked from the list shows just its name here; the detail rows describe the
  // watermark held in the document settings.
  if (!d->bWmk) return;
  static const Row kText[] = {
      {"ES_WM_String", 1, Kind::Text, SF(WmkInfo_szWmkStr)},
      {"ES_WM_Font", 1, Kind::Text, SF(WmkInfo_szFontName)},
      {"ES_WM_Style", 1, Kind::Option, SF(WmkInfo_nStyle), Table("WM_Style")},
  };
  AddRows(l, kText);
  // For this model type the colour is reported as a density, taken from its low byte and inverted.
  // A low byte of 0 gives 255, 192 gives 63 and 255 gives 0; the other bytes are ignored.
  if (l.model->WatermarkColor == 2) {
    WCHAR density[16];
    wsprintfW(density, u"%d", 255 - (d->WmkInfo_crColor & 0xFF));
    l.Value(l.Add("ES_WM_TextDensity", 1), 1, density);
  } else {
    AddRow(l, Row{"ES_WM_Color", 1, Kind::Option, SF(WmkInfo_crColor), Table("WM_Color")});
  }
  // The detail rows are split into two tables so that the density or colour row falls between
  // style and size.
  static const Row kRest[] = {
      {"ES_WM_Size", 1, Kind::Number, SF(WmkInfo_wSize)},
      {"ES_WM_Box", 1, Kind::Option, SF(WmkInfo_wFrame), Table("WM_Box")},
      {"ES_WM_Position", 1, Kind::Heading, kNoField},
      {"ES_WM_Pos_X", 2, Kind::Number, SF(WmkInfo_ptWmkPos_x)},
      {"ES_WM_Pos_Y", 2, Kind::Number, SF(WmkInfo_ptWmkPos_y)},
      {"ES_WM_Angle", 1, Kind::Number, SF(WmkInfo_nAngle)},
      {"ES_WM_Transparent", 1, Kind::Switch, SF(WmkInfo_bBkGrnd)},
      {"ES_WM_FirstPage", 1, Kind::Switch, SF(WmkInfo_bFstPg)},
      {"ES_WM_Repeat", 1, Kind::Switch, SF(WmkInfo_bMultiStamp)},
  };
  AddRows(l, kRest);
}

// ---- 2. driver copy protect ----

void DriverCopyProtectLines(Lines& l) {
  const DocDMode* d = l.doc;
  AddRow(l, Row{"ES_CopyProtect", 0, Kind::Switch, SF(bCopyProtect)});
  if (!d->bCopyProtect) return;
  AddRow(l, Row{"ES_CPDE_Effect", 1, Kind::Option, SF(nPattern), Table("CPE_CP_Effect")});
  AddRow(l, Row{"ES_CPDE_Placement", 1, Kind::Option, SF(nCPE_CP_Placement), Table("CPE_CP_Placement")});
  // The pattern goes through StampValue instead of an Option row because device-named patterns
  // need the star and the skipping of empty names.
  StampValue(l, l.Add("ES_CPDE_Pattern", 1), "CPE_CP_Pattern", d->nBackPattern, StampRows::MachineSet);
  AddRow(l, Row{"ES_CPDE_Color", 1, Kind::Option, SF(nCPE_CP_Color), Table("CPE_CP_Color")});
  const int string = l.Add("ES_CPDE_String", 1);
  // This value is tested before nStampType is looked at, so the user's own text is shown whichever
  // stamp type is set. Other values go to StringValue.
  if (d->nFixedStamp == kOwnCopyProtectText) {
    WCHAR text[kTextChars];
    ReadTextField(d, SF(szCPText), text, kTextChars);
    l.Value(string, 1, text);
  } else {
    StringValue(l, string);
  }
  AddRow(l, Row{"ES_CPDE_Font", 1, Kind::Text, SF(szCPFontName)});
  AddRow(l, Row{"ES_CPDE_TextSize", 1, Kind::Option, SF(nPatternSize), Table("CPE_TextSize")});
}

// ---- 3. overlays ----

// The file name and extension of a path.
LPCWSTR FileNameOf(LPCWSTR path) {
  // The result points into the given path and is valid only as long as that buffer.
  // "C:\forms\a.frm" gives "a.frm", a path without separators comes back whole, and one that ends
  // in a separator gives an empty string.
  LPCWSTR name = path;
  for (LPCWSTR c = path; *c; ++c)
    if (*c == u'\\' || *c == u'/') name = c + 1;
  return name;
}

// Converts a fixed-size ANSI field that may lack a terminator. At most 79 bytes are copied into a
// zeroed 80-byte buffer, so the conversion, which reads up to the terminator, stops inside it.
// Here room counts bytes, while size counts wide characters. An empty field gives an empty string
// without a conversion.
void Narrow(const CHAR* text, size_t room, LPWSTR out, int size) {
  CHAR copy[80] = {};
  std::memcpy(copy, text, room < sizeof copy - 1 ? room : sizeof copy - 1);
  out[0] = 0;
  if (copy[0]) MultiByteToWideChar(CP_ACP, 0, copy, -1, out, size);
}

// The form name a form file's header gives (empty when it cannot be read).
void HeaderFormName(LPCWSTR path, LPWSTR out, int size) {
  out[0] = 0;
  FormFileHeader header{};
  if (ReadFormFileHeader(path, &header)) GetFormFileDisplayName(header, out, static_cast<DWORD>(size));
}

void PathOf(const SettingsFormEntry& entry, LPWSTR out, int size) {
  // The zeroed buffer supplies the terminator when szPath fills its whole array. That relies on
  // the array holding no more than 520 characters.
  WCHAR path[521] = {};
  std::memcpy(path, entry.szPath, sizeof entry.szPath);
  lstrcpynW(out, path, size);
}

void LocationName(const Lines& l, const SettingsFormEntry& entry, LPWSTR out, int size) {
  OptionText(l.model, List("OvlForm_Location"), entry.printer.dwSrcType, out, size);
}

void OverlayLine(Lines& l) {
  const DocDMode* d = l.doc;
  const int line = l.Add("ES_Overlay", 0, 1, d->bOverlay ? 1 : 0);
  const SettingsRecord* r = l.record;
  const LONG at = d->nFormListPos;
  // The overlay line already exists at this point, so switched-off overlays, a missing list or a
  // position outside it leave the line without a value. With three forms, positions 0 to 2 are
  // usable and 3 is not.
  if (!d->bOverlay || at < 0 || static_cast<DWORD>(at) >= r->formCount || !r->forms) return;
  const SettingsFormEntry& entry = r->forms[at];
  WCHAR text[kTextChars * 2] = {};
  // Type 1 takes the form name from the header of the form file itself, giving "a.frm (Invoice)"
  // or plain "a.frm" when the header yields no name. Type 0 has the names in the settings entry
  // and adds the form's location after them.
  if (l.model->Overlay_DlgType == 1) {
    WCHAR path[521], form[kTextChars];
    PathOf(entry, path, 521);
    HeaderFormName(path, form, kTextChars);
    if (form[0]) wsprintfW(text, u"%s (%s)", FileNameOf(path), form);
    else lstrcpynW(text, FileNameOf(path), kTextChars);
  } else if (l.model->Overlay_DlgType == 0) {
    WCHAR file[64], form[80], location[kTextChars];
    Narrow(entry.printer.szFname, sizeof entry.printer.szFname, file, 64);
    Narrow(entry.printer.szFormName, sizeof entry.printer.szFormName, form, 80);
    LocationName(l, entry, location, kTextChars);
    if (form[0]) wsprintfW(text, u"%s (%s) %s", file, form, location);
    else wsprintfW(text, u"%s %s", file, location);
  }
  l.Value(line, 1, text);
}

void OverlayPagesLines(Lines& l) {
  const DocDMode* d = l.doc;
  const int line = l.Add("ES_Ovl_Pages", 1);
  const Rows rows = RowsOf(l.model, Table("Ovl_Pages"));
  const OptionEntry* row = RowByValue(rows, d->nOverlay);
  // Where the other pages have a switch of their own, the plain first-page name is replaced by the
  // first-page-only one, and the ES_Ovl_OtherPages row below reports the rest. The match is on the
  // row's key, ignoring case, not on its value.
  if (row && l.model->SoftOverlay_DlgType == 2 && lstrcmpiA(row->key, "Ovl_FirstPage") == 0)
    row = RowByKey(rows, "Ovl_FirstPageOnly");
  WCHAR name[48];
  RowName(rows, row, name, 48);
  l.Value(line, 1, name);
  AddRow(l, Row{"ES_Ovl_Placement", 1, Kind::Option, SF(nFormLaying), Table("Ovl_Placement")});
  if (l.model->SoftOverlay_DlgType == 2) AddRow(l, Row{"ES_Ovl_OtherPages", 1, Kind::Switch, SF(bEnable2p)});
}

const Row kDeviceOverlayRows[] = {
    {"ES_DevOvlSurfacePrint", 1, Kind::Switch, SF(DevOvlInfo_bDevOvlSurfacePrint)},
    {"ES_DevOvlSurfaceSelColor", 2, Kind::Option, SF(DevOvlInfo_DevOvlSurface_nDevOvlColor), Table("DevOvlSurfaceSelColor")},
    {"ES_DevOvlSurfaceSelDensity", 2, Kind::Number, SF(DevOvlInfo_DevOvlSurface_nDevOvlDensity)},
    {"ES_DevOvlSurfaceSelPlacement", 2, Kind::Option, SF(DevOvlInfo_DevOvlSurface_nDevOvlPlacement),
     Table("DevOvlSurfaceSelPlacement")},
    {"ES_DevOvlbackPrint", 1, Kind::Switch, SF(DevOvlInfo_bDevOvlBackPrint)},
    {"ES_DevOvlbackSelColor", 2, Kind::Option, SF(DevOvlInfo_DevOvlBack_nDevOvlColor), Table("DevOvlBackSelColor")},
    {"ES_DevOvlbackSelDensity", 2, Kind::Number, SF(DevOvlInfo_DevOvlBack_nDevOvlDensity)},
    {"ES_DevOvlbackSelPlacement", 2, Kind::Option, SF(DevOvlInfo_DevOvlBack_nDevOvlPlacement),
     Table("DevOvlBackSelPlacement")},
    {"ES_DevOvlPages", 1, Kind::Option, SF(DevOvlInfo_nDevOvlPages), Table("DevOvlPages")},
};

void OverlayLines(Lines& l) {
  // Type 0 is a real layout here, not the absence of overlays; that is decided by the Overlay
  // field, which AddStamp tests before calling. Type 2 shows either the device's own overlay rows
  // or the page rows, never both, and an unlisted type adds nothing.
  switch (l.model->Overlay_DlgType) {
    case 1:
      AddRow(l, Row{"ES_Ovl_Create", 0, Kind::Switch, SF(bCreateForm)});
      OverlayLine(l);
      OverlayPagesLines(l);
      break;
    case 0: OverlayLine(l); break;
    case 2:
      AddRow(l, Row{"ES_Overlay_Switch", 0, Kind::Option, SF(nOverlay_Switch_op), Table("Overlay_Switch")});
      if (l.doc->nOverlay_Switch_op == kOverlaySwitchDevice) AddRows(l, kDeviceOverlayRows);
      else OverlayPagesLines(l);
      break;
    default: break;
  }
}

// ---- 4. numbering ----

void NumberingLines(Lines& l) {
  // Unlike DriverCopyProtectLines, this has no early return when the switch is off: the remaining
  // rows are handed over either way, limited only by what the model offers.
  AddRow(l, Row{"ES_Numbering", 0, Kind::Switch, SF(bNumbering)});
  if (l.model->NumberDlg_Type) AddRow(l, Row{"ES_NME_Type", 2, Kind::Option, SF(nNumberingType), Table("HF_Type")});
  AddRow(l, Row{"ES_NME_PagetoPrint", 2, Kind::Option, SF(nNumberingMode), Table("NME_PagetoPrint")});
  AddRow(l, Row{"ES_NME_StartNumber", 2, Kind::Number, SF(nNumberingStartNum)});
  if (l.model->NumberDlg_Color)
    AddRow(l, Row{"ES_NME_Density", 2, Kind::Option, SF(nNumberingDensity), List("NME_Density")});
}

// ---- 5. copy protect and copy security ----

void CopyProtectLines(Lines& l) {
  const DocDMode* d = l.doc;
  AddRow(l, Row{"ES_CopyProtect", 0, Kind::Switch, SF(bCopyProtect)});
  StringValue(l, l.Add("ES_CPE_String", 1));
  // The pattern line depends on this document setting, whereas the string line above is added
  // regardless.
  if (d->bCompositeMethod)
    StampValue(l, l.Add("ES_CPE_CP_Pattern", 1), "CPE_CP_Pattern", d->nBackPattern, StampRows::MachineSet);
}

void CopySecurityLines(Lines& l) {
  const DocDMode* d = l.doc;
  AddRow(l, Row{"ES_CopySecurity", 0, Kind::Option, SF(nCSE_CopyProtectOp), Table("CopyProtect_op"), SF(bCopyProtect)});
  l.Add("ES_CSE_Type", 1);
  // Any lets machine and ordinary rows compete, so when both carry the same value the one earlier
  // in the table wins.
  StampValue(l, l.Add("ES_CSE_String", 3, 1, d->bStamp ? 1 : 0), "CSE_String_op", d->nFixedStamp, StampRows::Any);
  DateTimeValue(l, l.Add("ES_CSE_DateTime", 3, 1, d->bTimeDate ? 1 : 0), offsetof(DocDMode, CP_DateTime_wDateFormat));
  AddRow(l, Row{"ES_CSE_SerialNumber", 3, Kind::Switch, SF(bSerialNo)});
  const int distribution = l.Add("ES_CSE_DistributionNumber", 3, 1, d->bDistributionNumber ? 1 : 0);
  l.Word(distribution, 1, "ES_CSE_StartNumber");
  WCHAR number[16];
  // Without bDigit the number is padded with zeros to eight places: 42 shows as "00000042", and as
  // "42" when bDigit is set. It goes in column 2 because column 1 holds the start-number label.
  wsprintfW(number, d->bDigit ? u"%d" : u"%08d", d->dwStartNumber);
  l.Value(distribution, 2, number);
  AddRow(l, Row{"ES_CSE_JobNumber", 3, Kind::Switch, SF(bJobNumber)});
  l.Add("ES_CSE_Detail", 1);
  static const Row kDetail[] = {
      {"ES_CSE_TextSize", 3, Kind::Option, SF(nPatternSize), Table("CSE_TextSize")},
      {"ES_CSE_TextAngle", 3, Kind::Option, SF(nAngle), Table("CSE_TextAngle")},
      {"ES_CSE_CP_Placement", 3, Kind::Option, SF(nCPE_CP_Placement), Table("CSE_CP_Placement")},
  };
  AddRows(l, kDetail);
  // With option 4 the pattern and effect rows are left out, while the detail rows above stay.
  if (d->nCSE_CopyProtectOp != kCopySecurityWithoutPattern) {
    StampValue(l, l.Add("ES_CSE_CP_Pattern", 3), "CSE_CP_Pattern", d->nBackPattern, StampRows::MachineSet);
    AddRow(l, Row{"ES_CSE_CP_Effect", 3, Kind::Option, SF(nPattern), Table("CSE_CP_Effect")});
  }
}

// ---- 6 to 8. date, time and page number ----

void StampNumberingLines(Lines& l) {
  const bool colour = l.model->DateTimePageColor == 1;
  AddRow(l, Row{"ES_DPE_Numbering", 0, Kind::Switch, SF(DateTimePageNo_bNumbering)});
  WCHAR sample[kTextChars] = {};
  // The start number is shown as formatted sample text instead of a bare number, so the row uses
  // l.Value and not a Number row.
  FormatNumberingSample(l.doc, sample, kTextChars);
  l.Value(l.Add("ES_DPE_NumberingStartNum", 1), 1, sample);
  AddRow(l, Row{"ES_NME2_FontSize", 2, Kind::Option, SF(DateTimePageNo_nNM_FontSize), Table("NME2_FontSize")});
  AddRow(l, Row{"ES_DPE_Numbering_PagetoPrint", 1, Kind::Option, SF(DateTimePageNo_nNM_PagetoPrint),
                Table("DPE_Numbering_PagetoPrint")});
  if (colour)
    AddRow(l, Row{"ES_DPE_NumberingColor", 1, Kind::Option, SF(DateTimePageNo_nNM_Color), Table("DPE_NumberingColor")});
  AddRow(l, Row{"ES_DPE_NumberingPosition", 1, Kind::Option, SF(DateTimePageNo_nNM_Position),
                Table("DPE_NumberingPosition")});
}

void DateTimeLines(Lines& l, LONG type) {
  const FeatureRecord* m = l.model;
  // Types 1 and 3 have the full set of rows: format, position and, where the model allows it,
  // colour. Other types keep the switch, the pages and the font rows, which depend on the model's
  // own font fields and not on the type.
  const bool full = type == 1 || type == 3;
  AddRow(l, Row{"ES_DPE_DateTime", 0, Kind::Switch, SF(DateTimePageNo_bDateTime)});
  if (full) DateTimeValue(l, l.Add("ES_DPE_DateTimeFormat", 1), offsetof(DocDMode, DPE_DateTime_wDateFormat));
  if (m->DateTimeFont)
    AddRow(l, Row{"ES_DateTimeFont", 2, Kind::Option, SF(DateTimePageNo_nDT_Font), Table("DateTimeFont")});
  if (m->DateTimeFontSize)
    AddRow(l, Row{"ES_DateTimeFontSize", 2, Kind::Option, SF(DateTimePageNo_nDT_FontSize), Table("DateTimeFontSize")});
  AddRow(l, Row{"ES_DPE_DateTimePagetoPrint", 1, Kind::Option, SF(DateTimePageNo_nDT_PagetoPrint),
                Table("DPE_DateTimePagetoPrint")});
  if (full) {
    if (m->DateTimePageColor == 1)
      AddRow(l, Row{"ES_DPE_DateTimeColor", 1, Kind::Option, SF(DateTimePageNo_nDT_Color), Table("DPE_DateTimeColor")});
    AddRow(l, Row{"ES_DPE_DateTimePosition", 1, Kind::Option, SF(DateTimePageNo_nDT_Position),
                  Table("DPE_DateTimePosition")});
  }
}

// Reads the same field as the ES_DPE_PageNumPrintCover row, but names its value from a different
// table. PageNumberLines therefore uses this row for types 2 and 3 and the other one for type 1.
const Row kSkipPages{"ES_DPE_PageNumSkipPages", 1, Kind::Option, SF(DateTimePageNo_nPN_PrintCover),
                     Table("DPE_PageNumSkipPages")};

void PageNumberLines(Lines& l, LONG type) {
  const FeatureRecord* m = l.model;
  const bool full = type == 1 || type == 3;
  AddRow(l, Row{"ES_DPE_PageNumber", 0, Kind::Switch, SF(DateTimePageNo_bPageNo)});
  // The skip-pages row has two possible places: ahead of the start page for type 2, and after the
  // start number for type 3.
  if (type == 2) AddRow(l, kSkipPages);
  AddRow(l, Row{"ES_DPE_PageNumStartPage", 1, Kind::Number, SF(DateTimePageNo_nPN_StartPage)});
  // The dialog type is tested first, so type 2 shows a plain start number even if PageNumberType
  // is 2. For types 1 and 3, PageNumberType 1 gives the plain number, 2 gives a sample with
  // optional font rows, and other values give no start number row.
  if (!full || m->PageNumberType == 1) {
    AddRow(l, Row{"ES_DPE_PageNumStartNum", 1, Kind::Number, SF(DateTimePageNo_nPN_StartNum)});
  } else if (m->PageNumberType == 2) {
    WCHAR sample[kTextChars] = {};
    FormatPageNumberSample(l.doc, sample, kTextChars);
    l.Value(l.Add("ES_DPE_PageNumStartNum", 1), 1, sample);
    if (m->DPE_PN_Font) AddRow(l, Row{"ES_DPE_PN_Font", 2, Kind::Option, SF(DateTimePageNo_nPN_Font), Table("DPE_PN_Font")});
    if (m->DPE_PN_FontSize)
      AddRow(l, Row{"ES_DPE_PN_FontSize", 2, Kind::Option, SF(DateTimePageNo_nPN_FontSize), Table("DPE_PN_FontSize")});
  }
  if (type == 3) AddRow(l, kSkipPages);
  if (type == 1)
    AddRow(l, Row{"ES_DPE_PageNumPrintCover", 1, Kind::Option, SF(DateTimePageNo_nPN_PrintCover),
                  Table("DPE_PageNumPrintCover"), SF(DateTimePageNo_bPN_PrintCoverCK)});
  if (full) {
    if (m->DateTimePageColor == 1)
      AddRow(l, Row{"ES_DPE_PageNumColor", 1, Kind::Option, SF(DateTimePageNo_nPN_PrintNumColor), Table("DPE_PageNumColor")});
    AddRow(l, Row{"ES_DPE_PageNumPosition", 1, Kind::Option, SF(DateTimePageNo_nPN_PrintNumPos),
                  Table("DPE_PageNumPosition")});
  }
}

// ---- 9. crop marks ----

const Row kCropMarkRows[] = {
    {"ES_CropMark", 0, Kind::Switch, SF(bCropMark)},
    {"ES_CM_Position", 1, Kind::Option, SF(nCM_Position), Table("CM_Position")},
    {"ES_CM_CornerType", 1, Kind::Option, SF(nCM_CornerType), Table("CM_CornerType")},
    {"ES_CM_CornerLength", 1, Kind::Tenths, SF(nCM_CornerLength)},
    {"ES_CM_OffsetX", 1, Kind::Tenths, SF(nCM_OffsetX)},
    {"ES_CM_OffsetY", 1, Kind::Tenths, SF(nCM_OffsetY)},
    {"ES_CM_WithImposition", 1, Kind::Option, SF(nCM_WithImposition), Table("CM_WithImposition")},
    {"ES_CM_WithDuplex", 1, Kind::Switch, SF(bCM_WithDuplex)},
};

// ---- 10 and 11. the lists ----

void WatermarkListLines(Lines& l) {
  const SettingsRecord* r = l.record;
  // The order list decides which names appear and in what sequence; the watermark text has to be
  // looked up in a separate array. A null list is treated like an empty one.
  for (uint32_t i = 0; r->watermarkOrder && i < r->watermarkOrderCount; ++i) {
    const WatermarkOrderEntry& entry = r->watermarkOrder[i];
    WCHAR name[33] = {};
    std::memcpy(name, entry.szName, sizeof entry.szName);
    const int line = l.AddNamed(name, 1);
    // bPublic selects both the array and its count, which must stay paired, or the search below
    // would run with the wrong bound.
    const WatermarkRecord* records = entry.bPublic ? r->sharedWatermarks : r->userWatermarks;
    const uint32_t count = entry.bPublic ? r->sharedWatermarkCount : r->userWatermarkCount;
    for (uint32_t k = 0; records && k < count; ++k) {
      // The first matching record supplies the text and ends the search. An entry without a match,
      // or with a null array, keeps its name line but gets no text.
      if (!IsSameWatermark(entry, records[k])) continue;
      WCHAR text[130] = {};
      std::memcpy(text, records[k].szWmkStr, sizeof records[k].szWmkStr);
      l.Value(line, 1, text);
      break;
    }
    if (entry.bPublic) l.Word(line, 2, "ES_WM_Sharing");
  }
}

void FormListLines(Lines& l) {
  const SettingsRecord* r = l.record;
  for (uint32_t i = 0; r->forms && i < r->formCount; ++i) {
    const SettingsFormEntry& entry = r->forms[i];
    // Types 1 and 2 list form files by path, so each entry has its file header read while the tab
    // is built. Other types use the names and location stored in the settings entry.
    if (l.model->Overlay_DlgType == 1 || l.model->Overlay_DlgType == 2) {
      WCHAR path[521], form[kTextChars];
      PathOf(entry, path, 521);
      const int line = l.AddNamed(FileNameOf(path), 1);
      HeaderFormName(path, form, kTextChars);
      l.Value(line, 1, form);
    } else {
      WCHAR file[64], form[80], location[kTextChars];
      Narrow(entry.printer.szFname, sizeof entry.printer.szFname, file, 64);
      Narrow(entry.printer.szFormName, sizeof entry.printer.szFormName, form, 80);
      LocationName(l, entry, location, kTextChars);
      const int line = l.AddNamed(file, 1);
      l.Value(line, 1, form);
      l.Value(line, 2, location);
    }
  }
}

void AddStamp(Lines& l) {
  const FeatureRecord* m = l.model;
  WatermarkLines(l);
  // CopyProtect selects at most one of three sections: 256 adds the driver's section here, while 1
  // and 2 add theirs after the numbering rows. The ES_CopyProtect line therefore cannot appear
  // twice.
  if (m->CopyProtect == 256) DriverCopyProtectLines(l);
  if (m->Overlay) OverlayLines(l);
  if (m->HeaderFooterNumber_Number) NumberingLines(l);
  if (m->CopyProtect == 1) CopyProtectLines(l);
  else if (m->CopyProtect == 2) CopySecurityLines(l);
  const LONG type = m->DateTimePage_DlgType;
  // This test stands outside the DateTimePage check, so a type 3 model gets the stamp numbering
  // rows even when DateTimePage is zero.
  if (type == 3) StampNumberingLines(l);
  if (m->DateTimePage) {
    DateTimeLines(l, type);
    PageNumberLines(l, type);
  }
  if (m->CropMark) AddRows(l, kCropMarkRows);
  // The two lists do not depend on any model feature. Their headings are added even when the lists
  // beneath them are empty.
  l.Separator();
  l.Add("ES_WMList", 0);
  WatermarkListLines(l);
  l.Separator();
  l.Add("ES_OvlList", 0);
  FormListLines(l);
}

}  // namespace

// AddStamp is handed over as the callback that fills the tab, so it needs to keep the signature
// BuildTab expects.
void ShowStampSummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, true, AddStamp);
}
