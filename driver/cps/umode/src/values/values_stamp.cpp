// Value formatters of the device-side stamps: date, time and page-number stamps, the numbering
// stamp, the copy-protect and stamp patterns, the header and footer settings and the watermark.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "valueformatters.h"

namespace {

// Turns the stamp, numbering, header and footer, and watermark fields of the document block into
// the words and numbers that the device takes. StampFormatters pairs each value name with a
// function that reads the block through ValueCall and passes its result to Text, Number or Wide.
// Every formatter here returns 0 without writing when the api flag is set, and 1 when there is no
// block. The formatters read the block and leave it alone, except Pattern, which may rewrite
// nStampType in it, so later readers of that field see the new value.
const char* DateWord(LONG f) {
  switch (f) {
    case 1: return "DATE2";
    case 2: return "DATE3";
    case 3: return "DATE4";
    case 4: return "DATE5";
    default: return "DATE1";
  }
}
// Any format other than 1 or 2 gives "OFF", and DpeTime relies on this by passing 0 when its time
// switch is off.
const char* TimeWord(LONG f) { return f == 1 ? "TIME1" : f == 2 ? "TIME2" : "OFF"; }

// On these models nFixedStamp carries both the kind of stamp and its index: values above 100 are
// arbitrary stamps, counted from 101. Pattern and CpPatIdx both decode it that way.
bool SecondCopyProtect(const ValueCall& c) { return c.Model().CopyProtect == 2; }
bool ExtendedNumbering(const ValueCall& c) { return c.Model().DateTimePage_DlgType == 3; }

// Expands to several statements that declare d and may leave the function, so it has to stand at
// the start of a function body and cannot be the single statement of an if. The api test comes
// first, so an api call without a block returns 0, not 1.
#define UI_DOC(c)              \
  if ((c).api) return 0;       \
  const DocDMode* d = (c).Doc(); \
  if (!d) return 1

int DateStampType(ValueCall& c) { return c.api ? 0 : c.Text("TYPE1"); }

int DpeDate(ValueCall& c) {
  UI_DOC(c);
  if (!d->DateTimePageNo_bDateTime) return 0;
  return c.Text(DateWord(d->DPE_DateTime_wDateFormat));
}

// Two cases of "no time" differ here: with the whole date-time stamp off nothing is written, while
// a stamp with only its time switched off writes "OFF".
int DpeTime(ValueCall& c) {
  UI_DOC(c);
  if (!d->DateTimePageNo_bDateTime) return 0;
  return c.Text(TimeWord(d->DPE_DateTime_bTimeFormat ? d->DPE_DateTime_wTimeFormat : 0));
}

int PageStampStartPage(ValueCall& c) { UI_DOC(c); return c.Number(d->nPageStampStartPage); }
int PageStampStartNumber(ValueCall& c) { UI_DOC(c); return c.Number(d->nPageStampStartNum); }
int DpeStartPage(ValueCall& c) { UI_DOC(c); return c.Number(d->DateTimePageNo_nPN_StartPage); }
int DpeStartNum(ValueCall& c) { UI_DOC(c); return c.Number(d->DateTimePageNo_nPN_StartNum); }
int DpeChapterNum(ValueCall& c) { UI_DOC(c); return c.Number(d->DateTimePageNo_nPN_ChapterNum); }
// Only the low byte counts, so the number written lies between 0 and 255.
int NumberingDensity(ValueCall& c) { UI_DOC(c); return c.Number(d->nNumberingDensity & 0xFF); }

// The model decides which field and which range of colours apply. With extended numbering 4 gives
// "GREEN" and 0 or 7 falls back to "BLACK"; otherwise only 1 and 2 have a colour of their own, so
// 4 gives "BLACK".
int NumberingColor(ValueCall& c) {
  UI_DOC(c);
  if (ExtendedNumbering(c)) {
    static const char* const kWords[] = {"BLACK", "RED", "BLUE", "GREEN", "YELLOW", "MAGENTA", "CYAN"};
    LONG v = d->DateTimePageNo_nNM_Color;
    return c.Text(v >= 1 && v <= 6 ? kWords[v] : "BLACK");
  }
  LONG v = d->nNumberingColor;
  return c.Text(v == 1 ? "RED" : v == 2 ? "BLUE" : "BLACK");
}

int NumberingStartNumber(ValueCall& c) {
  UI_DOC(c);
  return c.Number(ExtendedNumbering(c) ? (LONG)d->DateTimePageNo_nNM_StartNum : (LONG)d->nNumberingStartNum);
}

// The eight pattern slots; the stamp type of the caller's block may be rewritten first.
int Pattern(ValueCall& c, bool second) {
  if (c.api) return 0;
  // The block is fetched through devobj, not Doc(), because nStampType may be written below and
  // Doc() hands out a const pointer.
  DocDMode* d = c.devobj ? static_cast<DocDMode*>(c.devobj->pOEMDM) : nullptr;
  if (!d) return 1;
  // Slots that nothing fills stay "OFF", so the text has eight fields whatever is switched on.
  const char* slots[8] = {"OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF"};
  int i = 0;
  if (d->bStamp) {
    // The stamp type is derived again from nFixedStamp before it is tested: 105 gives type 1 and
    // "ARBITRARY", 5 gives type 0. The result stays in the caller's block.
    if (SecondCopyProtect(c)) d->nStampType = d->nFixedStamp > 100 ? 1 : 0;
    if (d->nStampType == 1) slots[0] = "ARBITRARY";
    else if (d->bCopyProtect) slots[0] = "FIXED";
    // Slot 0 belongs to the stamp even if it stayed "OFF", which happens when the type is not 1
    // and copy protection is off; the date then still goes to slot 1.
    i = 1;
  }
  if (d->bTimeDate) {
    slots[i++] = "DATE";
    if (second ? d->CP_DateTime_bTimeFormat != 0 : d->nTimeFormat != 0) slots[i++] = "TIME";
  }
  // Numbering and job id are added only to the second pattern, and only together with the serial
  // number. An arbitrary stamp with date, serial number and job id but no time gives
  // "ARBITRARY,DATE,SERIALNUMBER,JOBID,OFF,OFF,OFF,OFF". With everything on, six slots are used.
  if (d->bSerialNo) {
    slots[i] = "SERIALNUMBER";
    if (second) {
      ++i;
      if (d->bDistributionNumber) slots[i++] = "NUMBERING";
      if (d->bJobNumber && i < 8) slots[i++] = "JOBID";
    }
  }
  char text[128];
  std::snprintf(text, sizeof text, "%s,%s,%s,%s,%s,%s,%s,%s", slots[0], slots[1], slots[2], slots[3], slots[4],
                slots[5], slots[6], slots[7]);
  return c.Text(text);
}

int CpPattern(ValueCall& c) { return Pattern(c, false); }
int CpPattern2(ValueCall& c) { return Pattern(c, true); }

int CpPatIdx(ValueCall& c) {
  UI_DOC(c);
  LONG index = 0;
  // Both switches must be on; otherwise the index stays 0 and the text is all zeros.
  if (d->bCopyProtect && d->bStamp) {
    if (SecondCopyProtect(c)) {
      // An arbitrary stamp loses its offset of 100, so 105 gives 5, while 100 is still a fixed
      // stamp and stays 100.
      index = d->nFixedStamp <= 100 ? d->nFixedStamp : d->nFixedStamp - 100;
    } else if (d->nStampType == 1) {
      index = d->nRecordStamp;
    } else {
      LONG f = d->nFixedStamp;
      // The stored fixed stamp is not the index the device takes: 1 becomes 4, 3 becomes 2, 8
      // becomes 3 and any other value becomes 1.
      index = f == 1 ? 4 : f == 3 ? 2 : f == 8 ? 3 : 1;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%ld,0,0,0,0,0,0,0", (long)index);
  return c.Text(text);
}

int CpDate(ValueCall& c) { UI_DOC(c); return d->bTimeDate ? c.Text(DateWord(d->nDateFormat)) : 0; }
int CpDate2(ValueCall& c) { UI_DOC(c); return d->bTimeDate ? c.Text(DateWord(d->CP_DateTime_wDateFormat)) : 0; }
int CpTime(ValueCall& c) { UI_DOC(c); return d->bTimeDate ? c.Text(TimeWord(d->nTimeFormat)) : 0; }

// Tests the same CP_DateTime_bTimeFormat switch that decides on the "TIME" slot of the second
// pattern, whereas CpTime relies on nTimeFormat alone.
int CpTime2(ValueCall& c) {
  UI_DOC(c);
  if (!d->bTimeDate) return 0;
  return c.Text(d->CP_DateTime_bTimeFormat ? TimeWord(d->CP_DateTime_wTimeFormat) : "OFF");
}

int CpPatSize(ValueCall& c) {
  UI_DOC(c);
  return c.Text(d->nPatternSize == 1 ? "NORMAL" : d->nPatternSize == 3 ? "LARGE" : "SMALL");
}

int CpEffect(ValueCall& c) {
  UI_DOC(c);
  // "EFFECT2" needs nPattern 1, and a repeatable stamp on a model with CopyProtect 2 gets
  // "EFFECT1" even then.
  bool first = (SecondCopyProtect(c) && d->nCSE_CopyProtectOp == COPY_PROTECT_REPEATABLE_STAMP) || d->nPattern != 1;
  return c.Text(first ? "EFFECT1" : "EFFECT2");
}

int CpComposition(ValueCall& c) {
  UI_DOC(c);
  // bCompositeMethod selects between two parallel sets of fields, nCPE_CP and nCPE_SS. Colour and
  // density choose the same way, so the three values have to keep using the same switch.
  LONG p = d->bCompositeMethod ? d->nCPE_CP_Placement : d->nCPE_SS_Placement;
  return c.Text(p == 1 ? "COMPOSITION2" : "COMPOSITION1");
}

int CpColor(ValueCall& c) {
  UI_DOC(c);
  LONG v = d->bCompositeMethod ? d->nCPE_CP_Color : d->nCPE_SS_Color;
  return c.Text(v == 6 ? "MAGENTA" : v == 7 ? "CYAN" : "BLACK");
}

int CpDensity(ValueCall& c) {
  UI_DOC(c);
  // The cast to SHORT lets a 16-bit 0xFFFF compare equal to -1, which selects "DENSITYL1".
  SHORT v = (SHORT)(d->bCompositeMethod ? d->nCPE_CP_Density : d->nCPE_SS_Density);
  return c.Text(v == 1 ? "DENSITYD1" : v == 2 ? "DENSITYD2" : v == -1 ? "DENSITYL1" : "DENSITYN");
}

int CpContrast(ValueCall& c) {
  UI_DOC(c);
  // A repeatable stamp on these models has a fixed contrast, whatever the block holds. Without the
  // composite method the value below is 0, which gives the same word.
  if (SecondCopyProtect(c) && d->nCSE_CopyProtectOp == COPY_PROTECT_REPEATABLE_STAMP) return c.Text("CONTRASTN");
  SHORT v = (SHORT)(d->bCompositeMethod ? d->nCPE_CP_Contrast : 0);
  const char* w = v == 1 ? "CONTRASTP1" : v == 2 ? "CONTRASTP2" : v == -1 ? "CONTRASTM1" : v == -2 ? "CONTRASTM2"
                                                                                                  : "CONTRASTN";
  return c.Text(w);
}

int CpAngle(ValueCall& c) {
  UI_DOC(c);
  // The stored value is a choice, not an angle: 0 means "45", 2 means "315" and anything else "0".
  return c.Text(d->nAngle == 0 ? "45" : d->nAngle == 2 ? "315" : "0");
}

int StartNumber(ValueCall& c) { UI_DOC(c); return c.Number((LONG)d->dwStartNumber); }
int HfeSelectDevSetting(ValueCall& c) { UI_DOC(c); return c.Number(d->nHFE_DevSetting); }

int HfeStartNum(ValueCall& c) {
  UI_DOC(c);
  char text[24];
  std::snprintf(text, sizeof text, "%ld", (long)(LONG)d->dwHFE_StartNumber);
  return c.Text(text);
}

// The watermark record of the block: its texts as wide text, its numbers and its switches.
std::u16string WatermarkText(const WCHAR* field, size_t chars) {
  // The fields need not be terminated: the copy goes into a zeroed string and is then cut at its
  // first null, so "AB", a null and leftovers give two characters. WCHAR must be 16 bits wide for
  // the byte count to match the string.
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), field, chars * sizeof(WCHAR));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}
int WmkText(ValueCall& c) {
  UI_DOC(c);
  // The last element of the field is left out, so a text that fills the field loses its final
  // character. The font name is read the same way.
  const std::u16string text = WatermarkText(d->WmkInfo_szWmkStr, std::size(d->WmkInfo_szWmkStr) - 1);
  return c.Wide(text.c_str(), int(text.size()));
}
int WmkFontName(ValueCall& c) {
  UI_DOC(c);
  const std::u16string text = WatermarkText(d->WmkInfo_szFontName, std::size(d->WmkInfo_szFontName) - 1);
  return c.Wide(text.c_str(), int(text.size()));
}
int WmkFontStyle(ValueCall& c) {
  UI_DOC(c);
  static const char* const kStyles[] = {"REGULAR", "ITALIC", "BOLD", "BOLDITALIC"};
  const LONG v = d->WmkInfo_nStyle;
  // Styles count from 1, so 3 gives "BOLD"; the range test keeps 0 and other values out of the
  // array.
  return c.Text(v >= 1 && v <= 4 ? kStyles[v - 1] : "REGULAR");
}
int WmkFontSize(ValueCall& c) { UI_DOC(c); return c.Number(d->WmkInfo_wSize); }
int WmkColor(ValueCall& c) {
  UI_DOC(c);
  // The stored colour is 0x00BBGGRR; the device takes #RRGGBB.
  const DWORD colour = static_cast<DWORD>(d->WmkInfo_crColor);
  // Holds "#", six digits and the terminator exactly. A stored 0x00112233 becomes "#332211", and
  // the top byte is ignored.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                unsigned((colour >> 16) & 0xFF));
  return c.Text(text);
}
int WmkAngle(ValueCall& c) { UI_DOC(c); return c.Number(d->WmkInfo_nAngle); }
int WmkPositionX(ValueCall& c) { UI_DOC(c); return c.Number(d->WmkInfo_ptWmkPos_x); }
int WmkPositionY(ValueCall& c) { UI_DOC(c); return c.Number(d->WmkInfo_ptWmkPos_y); }
int WmkFrame(ValueCall& c) {
  UI_DOC(c);
  const LONG v = d->WmkInfo_wFrame;
  return c.Text(v == 2 ? "CIRCLE" : v == 3 ? "SQUARE" : "NONE");
}
int WmkBackground(ValueCall& c) { UI_DOC(c); return c.Text(d->WmkInfo_bBkGrnd ? "ON" : "OFF"); }
int WmkPages(ValueCall& c) { UI_DOC(c); return c.Text(d->WmkInfo_bFstPg ? "FIRSTPAGE" : "ALLPAGES"); }
int WmkRepeat(ValueCall& c) { UI_DOC(c); return c.Text(d->WmkInfo_bMultiStamp ? "ON" : "OFF"); }

#undef UI_DOC

}  // namespace

// The table is static, so the pointer stays valid after the call. No count is returned: the null
// pair marks the end and has to remain the last row. The header and footer start numbers share one
// function.
const FormatterEntry* StampFormatters() {
  static const FormatterEntry table[] = {
      {"DateStampType", DateStampType},
      {"DPE_DateTimeDate", DpeDate},
      {"DPE_DateTimeTime", DpeTime},
      {"PageStampStartPage", PageStampStartPage},
      {"DPE_PageNumStartPage", DpeStartPage},
      {"PageStampStartNumber", PageStampStartNumber},
      {"DPE_PageNumStartNum", DpeStartNum},
      {"DPE_PN_ChapterNum", DpeChapterNum},
      {"NumberingDensity", NumberingDensity},
      {"NumberingColor", NumberingColor},
      {"NumberingStartNumber", NumberingStartNumber},
      {"CP_Pattern", CpPattern},
      {"CP_Pattern2", CpPattern2},
      {"CP_PatIdx", CpPatIdx},
      {"CP_Date", CpDate},
      {"CP_Date2", CpDate2},
      {"CP_Time", CpTime},
      {"CP_Time2", CpTime2},
      {"CP_PatSize", CpPatSize},
      {"CP_Effect", CpEffect},
      {"CP_Composition", CpComposition},
      {"CP_Color", CpColor},
      {"CP_Density", CpDensity},
      {"CP_Contrast", CpContrast},
      {"CP_Angle", CpAngle},
      {"StartNumber", StartNumber},
      {"HFE_SelectDevSetting", HfeSelectDevSetting},
      {"HFE_HeadStartNum", HfeStartNum},
      {"HFE_FootStartNum", HfeStartNum},
      {"WatermarkText", WmkText},
      {"WatermarkFontName", WmkFontName},
      {"WatermarkFontStyle", WmkFontStyle},
      {"WatermarkFontSize", WmkFontSize},
      {"WatermarkColor", WmkColor},
      {"WatermarkAngle", WmkAngle},
      {"WatermarkPositionX", WmkPositionX},
      {"WatermarkPositionY", WmkPositionY},
      {"WatermarkFrame", WmkFrame},
      {"WatermarkBackground", WmkBackground},
      {"WatermarkPages", WmkPages},
      {"WatermarkRepeat", WmkRepeat},
      {nullptr, nullptr},
  };
  return table;
}
