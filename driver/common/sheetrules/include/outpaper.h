// The paper a job is printed on: the effective output paper code and size of a document block,
// the half-size page paper of two-pages-per-sheet layouts, and the default paper of the user's
// country that the built-in document defaults start from.
#pragma once

#include "driverdatafile.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// Paper codes with a meaning of their own.
enum : LONG {
  PAPER_USER = 256,              // the document's user-defined size
  PAPER_CUSTOM_FIRST = 512,      // custom papers of the printer ("CustomPaperData")
  PAPER_CUSTOM_LAST = 1021,
  PAPER_FORM_FLAG = 0x1000,      // (form index + 1) | 0x1000: a spooler form
  OUT_PAPER_SAME = 356,          // output codes relative to the input paper
  OUT_PAPER_USE_PAPER_SIZE = 357,
  OUT_PAPER_DOUBLE = 358,
  OUT_PAPER_PROFILE = 2359,      // the paper of the paper profile
};

// A code whose size the document block itself carries: a form (bit 0x1000) or 512..1021.
BOOL IsCustomPaperCode(LONG code);

// Paper record of a layout's page paper: size, margins and the page metrics of its row.
#pragma pack(push, 1)
struct LayoutPaperRecord {
  LONG width;
  LONG length;
  LONG margins[4];
  LONG metrics[30];
  LONG metrics2[7];
};
#pragma pack(pop)
static_assert(sizeof(LayoutPaperRecord) == 172);

const PaperSizeRow* FindPaperSizeEntry(const FeatureRecord* record, LONG code);
LONG GetDoubleSizePaperCode(LONG code, const FeatureRecord* record);
LONG ResolveOutPaperCode(const FeatureRecord* record, LONG inputCode, LONG outputCode,
                         LONG profileIndex, LONG profilePaper);
LONG GetEffectiveOutPaperCode(const FeatureRecord* record, const DocDMode* doc);
BOOL GetEffectiveOutPaperSize(const FeatureRecord* record, const DocDMode* doc, LONG* width,
                              LONG* length);
BOOL GetLayoutOutPaperRecord(const FeatureRecord* record, const DocDMode* doc,
                             LayoutPaperRecord* paper);

// The key of the country's default paper, written into key (capacity bytes); empty when none.
void FindDefaultPaperKeyByCountry(const FeatureRecord* record, DriverDataFile* file, LPSTR key,
                                  DWORD capacity);
LONG GetDataFileDefaultPaperCode(DriverDataFile* file);
// Writes the country's default paper into the defaults image (the process's default document
// image when null) and the process-wide default paper code.
void SetDefaultPaperGlobals(const FeatureRecord* record, BOOL* inchFlag, DriverDataFile* file,
                            DocDMode* defaults = nullptr);
// The default paper code SetDefaultPaperGlobals last stored.
SHORT GetDefaultPaperCode();
BOOL IsUserMeasureInch();
// A paper length in 0.1 mm in the model's inch unit: thousandths of an inch when the model's
// paper-size figure type is "MFP", else hundredths.
LONG PaperLengthInInches(const FeatureRecord* record, LONG mm10);
