// The Basic and Layout tabs of the preset summary, and the paper texts of the Basic tab.
#include <cstring>

#include "bindingrules.h"
#include "coreoptitems.h"
#include "mediatypes.h"
#include "osversionclass.h"
#include "outpaper.h"
#include "pageadjusters.h"
#include "picturecaptions.h"
#include "presetsummary.h"
#include "rangegetters.h"
#include "summarylines.h"
#include "units.h"
#include "wstr.h"

using namespace summary;

namespace {

// The size appended to a paper name: millimetres (rounded to tenths) or inches.
void AppendPaperSize(LPWSTR text, LONG width, LONG length, bool inches, LONG inchWidth, LONG inchLength,
                     const FeatureRecord* model) {
  // The name is copied out first because text is both the input and the output. The composed
  // buffer is twice as long, so name and size are joined in full before the result is cut to
  // kTextChars.
  WCHAR name[kTextChars], a[32], b[32], composed[kTextChars * 2];
  lstrcpynW(name, text, kTextChars);
  if (inches) {
    const bool mfp = ModelFigureIsMfp(model);
    // The inch figures must already be in the unit that mfp stands for, thousandths or hundredths,
    // which is why InchFigureOf asks the same ModelFigureIsMfp question.
    FormatInchFigure(inchWidth, mfp, a, 32);
    FormatInchFigure(inchLength, mfp, b, 32);
    wsprintfW(composed, u"%s (%sx%s%s)", name, a, b, u"\"");
  } else {
    // Sizes arrive in thousandths of a millimetre. Adding 50 before dividing by 100 rounds to the
    // nearest tenth: 215900 gives 2159, that is 215.9 mm, and 297050 gives 2971.
    FormatMmTenths((width + 50) / 100, a, 32);
    FormatMmTenths((length + 50) / 100, b, 32);
    wsprintfW(composed, u"%s (%sx%smm)", name, a, b);
  }
  lstrcpynW(text, composed, kTextChars);
}

// Inches of a paper size for codes other than the user size: thousandths (MFP figure type) or
// hundredths of an inch from thousandths of a millimetre.
LONG InchFigureOf(LONG micrometres, const FeatureRecord* model) {
  // One inch is 25400 thousandths of a millimetre, and adding 127, half the divisor, rounds to
  // nearest. A width of 215900 gives 8500 thousandths or 850 hundredths, both 8.5 inches.
  return ModelFigureIsMfp(model) ? (micrometres * 10 + 127) / 254 : (micrometres + 127) / 254;
}

// Picks the codes whose names get the size in brackets: the user size, codes with the form flag
// and the custom range with both its ends. Other codes keep the bare name.
bool IsSizedCode(LONG code) {
  return code == PAPER_USER || (code & PAPER_FORM_FLAG) || (code >= PAPER_CUSTOM_FIRST && code <= PAPER_CUSTOM_LAST);
}

}  // namespace

// Builds the input and output paper texts in local buffers and copies them out at the end. The
// input text is finished first because the "same as input" case of the output starts from it.
void FormatPresetPaperTexts(const DocDMode* block, const PageContext* context, LPWSTR input, int inputSize,
                            LPWSTR output, int outputSize) {
  // Both buffers start empty, so a null block or a missing dialog record still gives the caller
  // two empty strings instead of untouched memory.
  WCHAR in[kTextChars] = {}, out[kTextChars] = {};
  const FeatureRecord* model = DialogRecord();
  if (block && model) {
    LONG inWidth = 0, inLength = 0;
    GetPaperDimensions(context, nullptr, block, block->nPaperSize, FALSE, &inWidth, &inLength);
    // The name call gets this flag by address, and its value afterwards decides whether the size
    // is written in inches or millimetres. The name must therefore be fetched before the size is
    // appended.
    BOOL inInches = FALSE;
    GetPaperSizeDisplayName(block->nPaperSize, context, in, kTextChars, 1, &inInches);
    if (IsSizedCode(block->nPaperSize)) {
      // The user size has its own stored inch fields, which are used as they are. For the other
      // sized codes the inch figures are worked out from the millimetre dimensions.
      const bool user = block->nPaperSize == PAPER_USER;
      AppendPaperSize(in, inWidth, inLength, inInches, user ? block->sizInUserDefPaperIN_cx : InchFigureOf(inWidth, model),
                      user ? block->sizInUserDefPaperIN_cy : InchFigureOf(inLength, model), model);
    }
    const LONG outCode = block->nOutPaperSize;
    if (outCode == OUT_PAPER_SAME || outCode == OUT_PAPER_USE_PAPER_SIZE) {
      // The input text, with any size already appended, is the fallback. It stays only when the
      // model's OutPaperSize list has no row for this code; otherwise the row's own name replaces
      // it.
      lstrcpynW(out, in, kTextChars);
      const Rows rows = RowsOf(model, List("OutPaperSize"));
      if (const OptionEntry* row = RowByValue(rows, outCode)) RowName(rows, row, out, kTextChars);
    } else {
      LONG outWidth = 0, outLength = 0;
      // The doubled size is not a paper with dimensions of its own here, so it is worked out from
      // the model and the whole block. Other codes are looked up directly.
      if (outCode == OUT_PAPER_DOUBLE) GetEffectiveOutPaperSize(model, block, &outWidth, &outLength);
      else GetPaperDimensions(context, nullptr, block, outCode, TRUE, &outWidth, &outLength);
      BOOL outInches = FALSE;
      GetPaperSizeDisplayName(outCode, context, out, kTextChars, 3, &outInches);
      if (IsSizedCode(outCode)) {
        const bool user = outCode == PAPER_USER;
        AppendPaperSize(out, outWidth, outLength, outInches,
                        user ? block->sizOutUserDefPaperIN_cx : InchFigureOf(outWidth, model),
                        user ? block->sizOutUserDefPaperIN_cy : InchFigureOf(outLength, model), model);
      }
    }
  }
  // Each target is optional: a null pointer or a size of zero or less skips it. lstrcpynW cuts a
  // long text to the target's size and still terminates it.
  if (input && inputSize > 0) lstrcpynW(input, in, inputSize);
  if (output && outputSize > 0) lstrcpynW(output, out, outputSize);
}

namespace {

// ---- Basic ----

bool PaperByProfiles(const Lines& l) { return l.model->EntryPaperName && l.model->EntryPaperType == 2; }
// This and PaperByProfiles exclude each other, since EntryPaperType can't be 1 and 2 at once. A
// model therefore shows the profile line or the entry name line, but not both.
bool PaperByEntryNames(const Lines& l) { return l.model->EntryPaperName && l.model->EntryPaperType == 1; }

// The media record the Basic tab reads and whether its details are known.
struct Media {
  // When detail is false only the media type in here is meaningful; the other fields are still
  // zero from the initialisation.
  PTInfo record;
  bool detail;
};
// Starts from the document's plain media type and replaces the whole record when a more exact
// source exists: the automatic tray's record, or the record of the selected tray.
Media MediaOf(const Lines& l) {
  Media media{};
  media.record.nPaperType2 = static_cast<int16_t>(l.doc->nMediaType);
  const FeatureRecord* m = l.model;
  const Rows trays = RowsOf(m, List("InTray"));
  const OptionEntry* automatic = RowByKey(trays, "InTrayAuto");
  // If the model's tray list has no automatic entry, the pointer is null and the source is treated
  // as a numbered tray. An automatic source without MediaTypeDetail keeps just the document's
  // media type.
  if (automatic && l.doc->nDefaultSource == automatic->value) {
    if (m->MediaTypeDetail) {
      media.record = l.doc->PTInfoAuto;
      media.detail = true;
    }
  } else if (m->PaperSourceTraySetting) {
    const LONG index = GetTrayIndex(m, l.doc->nDefaultSource, l.doc);
    // PTInfoEach is read only for indexes 0 to 9. A source that gives another index falls back to
    // the document's media type, with detail left false.
    if (index >= 0 && index <= 9) {
      // The copy covers the full record, so the tray's own media type also overwrites the one set
      // from the document above.
      std::memcpy(&media.record, &l.doc->PTInfoEach[index], sizeof(PTInfo));
      media.detail = true;
    }
  }
  return media;
}

// The type line is added in every case, while weight, colour and punching need a known record as
// well as the model's feature flag. Without detail they would show zeros as if they were settings.
void MediaLines(Lines& l) {
  const Media media = MediaOf(l);
  l.Option(l.Add("ES_MediaType", 0), List("MediaType"), media.record.nPaperType2);
  if (!media.detail) return;
  if (l.model->MediaWeight) {
    // The line is added before the weight is looked up, so a weight that is not in the model's
    // list leaves a label without a value.
    const int line = l.Add("ES_MediaWeight", 0);
    const Rows rows = RowsOf(l.model, List("MediaWeight"));
    if (const OptionEntry* row = RowByValue(rows, media.record.nPaperWeight)) {
      // With Dlg_DefaultMediaType 1 the weight unit is the one set for the whole document.
      // Otherwise it is the low byte of the media record's unit field, and the higher bits are
      // masked off.
      const LONG unit = l.model->Dlg_DefaultMediaType == 1 ? l.doc->byWeightUnitDoc : (media.record.nPaperWeightUnit & 0xFF);
      // The cast relies on the MediaWeight rows really being MediaWeightRow entries that begin
      // with an OptionEntry. Giving that list another row type would break this call.
      l.Value(line, 1, GetMediaWeightName(l.model, reinterpret_cast<const MediaWeightRow*>(row), unit));
    }
  }
  if (l.model->MediaColor) l.Option(l.Add("ES_MediaColor", 0), List("MediaColor"), media.record.nPaperColor);
  if (l.model->MediaPrePunched)
    l.Option(l.Add("ES_MediaPrePunched", 0), List("MediaPrePunched"), media.record.nPaperPrePunched);
}

// Lists the offset values that belong to the current collate state. Sorted jobs show either copies
// or sheets, depending on bOffset_SortOn; unsorted jobs show sheets and the relay switch.
void OffsetLines(Lines& l) {
  const DocDMode* d = l.doc;
  auto number = [&](LPCSTR key, LONG value) {
    // Sixteen characters are enough for any 32-bit LONG, which needs at most eleven with its sign,
    // plus the terminator.
    WCHAR text[16];
    wsprintfW(text, u"%ld", value);
    l.Value(l.Add(key, 3), 1, text);
  };
  if (d->bCollate) {
    l.Add("ES_Offset_SortOn", 1);
    if (d->bOffset_SortOn == 1) {
      number("ES_Offset_SortOnCopies", d->Offset_SortOnCopies);
    } else {
      number("ES_Offset_SortOnSheets", d->Offset_SortOnSheets);
      AddRow(l, Row{"ES_Offset_SortOnSheetsCopies", 3, Kind::Switch, SF(bOffset_SortOnSheetsCopies)});
    }
  } else {
    l.Add("ES_Offset_SortOff", 1);
    // With the relay on, the sheet count follows the number of copies. For 5 copies and a stored
    // count of 20 the line reads 5, and with the relay off it reads 20.
    number("ES_Offset_SortOffSheets", d->bOffset_SortOffCopiesRelay ? d->nCopies : d->Offset_SortOffSheets);
    AddRow(l, Row{"ES_Offset_SortOffCopiesRelay", 3, Kind::Switch, SF(bOffset_SortOffCopiesRelay)});
  }
}

// Lines are added straight to l in the order of the statements, so moving a block here also moves
// it on the tab.
void AddBasic(Lines& l) {
  const FeatureRecord* m = l.model;
  const DocDMode* d = l.doc;
  l.Word(l.Add("ES_Orientation", 0), 1, d->nOrientation == SHEET_PORTRAIT ? "ES_Portrait" : "ES_Landscape");
  WCHAR in[kTextChars], out[kTextChars];
  // The buffers need no initial value, because both are passed with a real size and so are filled
  // even when no text could be made.
  FormatPresetPaperTexts(d, l.context, in, kTextChars, out, kTextChars);
  l.Value(l.Add("ES_PaperSize", 0), 1, in);
  l.Value(l.Add("ES_OutPaperSize", 0), 1, out);
  if (PaperByProfiles(l)) {
    WCHAR text[kTextChars] = {};
    if (d->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE) {
      ReadTextField(d, SF(InTrayPPFValue.szPPFName), text, kTextChars);
    } else {
      // Without a stored profile the text is the first row of the "no set" table. That row is
      // found by position, so it must stay first.
      const Rows rows = RowsOf(m, Table("PaperProFileNoSet"));
      RowName(rows, RowAt(rows, 0), text, kTextChars);
    }
    l.Value(l.Add("ES_PaperProfile", 1), 1, text);
  }
  // The table is static and shared by all calls. Its conditions therefore take the Lines as an
  // argument and read the model from there, instead of capturing l.
  static const Row kPaperRows[] = {
      {"ES_FeedDirection", 0, Kind::Option, SF(nFeedDirection), List("FeedDirection"), kNoField,
       [](const Lines& x) { return x.model->FeedDirection != 0; }},
      {"ES_FullBleed", 0, Kind::Switch, SF(nFullBleed), kNoSource, kNoField,
       [](const Lines& x) { return x.model->FullBleed != 0; }},
      {"ES_FullBleed_PostCard", 0, Kind::Switch, SF(bFullBleed_PostCard), kNoSource, kNoField,
       [](const Lines& x) { return x.model->FullBleed_PostCard != 0; }},
  };
  AddRows(l, kPaperRows);

  // The zoom caption contains the allowed limits, so it is formatted here and added with AddNamed
  // as finished text rather than as a string key.
  const LONG limits[2] = {GetZoomMin(), GetZoomMax()};
  WCHAR format[kTextChars], caption[kTextChars];
  GetEasyShowSettingText("ES_Zoom", format, kTextChars);
  FormatNumbers(format, limits, 2, caption, kTextChars);
  const int zoom = l.AddNamed(caption, 0);
  l.Word(zoom, 1, d->bScaleAuto ? "ES_ZoomAuto" : "ES_ZoomManual");
  WCHAR scale[16];
  wsprintfW(scale, u"%d%%", d->nScale);
  // The percentage goes into the second value column and is shown for automatic scaling as well as
  // for manual.
  l.Value(zoom, 2, scale);

  l.Option(l.Add("ES_InTray", 0), List("InTray"), d->nDefaultSource);
  MediaLines(l);
  if (PaperByEntryNames(l)) {
    WCHAR text[kTextChars];
    // The offset tells EntryPaperText which of the block's entry name records to read, here the
    // one for the input tray.
    EntryPaperText(d, offsetof(DocDMode, TrayEntryNameSetInfo_InTaryEntryName), text, kTextChars);
    l.Value(l.Add("ES_EntryNameSetting_InTray", 0), 1, text);
  }
  static const Row kJobRows[] = {
      {"ES_HDDSave", 0, Kind::Choice, SF(bHDDSave), kNoSource, kNoField,
       [](const Lines& x) { return x.model->HDDSave != 0; }, {"ES_HDDEngine", "ES_HDDController"}},
      {"ES_PopupDocNameDlg", 0, Kind::Switch, SF(bPopupDocNameDlg), kNoSource, kNoField,
       [](const Lines& x) { return x.model->PopupDocNameDlg != 0; }},
      {"ES_Copies", 0, Kind::Number, SF(nCopies)},
      {"ES_Collate", 0, Kind::Switch, SF(bCollate), kNoSource, kNoField,
       [](const Lines& x) { return x.model->Collate != 0; }},
      {"ES_JobOffset", 0, Kind::Switch, SF(bJobOffset), kNoSource, kNoField,
       [](const Lines& x) { return x.model->JobOffset != 0; }},
  };
  AddRows(l, kJobRows);
  // This depends on the model's feature, not on bJobOffset, so the offset values are listed even
  // while the job offset is switched off. They stand between the two row tables, which is why the
  // tables are separate.
  if (m->OffsetSetting) OffsetLines(l);
  static const Row kOptionRows[] = {
      {"ES_PaperOption1", 0, Kind::Switch, SF(bPaperOption1), kNoSource, kNoField,
       [](const Lines& x) { return x.model->PaperOption1 != 0; }},
      {"ES_PaperOption2", 0, Kind::Switch, SF(bPaperOption2), kNoSource, kNoField,
       [](const Lines& x) { return x.model->PaperOption2 != 0; }},
  };
  AddRows(l, kOptionRows);
}

// ---- Layout ----

bool IsPoster(LONG nup) { return nup == NUP_POSTER_2X2 || nup == NUP_POSTER_3X3 || nup == NUP_POSTER_4X4; }

// Looks up the name of the current N-up code in the context's option table. If no row fits, the
// line keeps its label and state but gets no name.
void NupLine(Lines& l) {
  const DocDMode* d = l.doc;
  const int line = l.Add("ES_Nup", 0, 1, d->bNup ? 1 : 0);
  const NupOptionRow* rows = GetNupOptionTable(l.context, FALSE);
  // The table ends at a row with an empty key, and a null table simply skips the loop.
  for (const NupOptionRow* row = rows; row && row->key[0]; ++row) {
    // Poster codes count as a match only on models with the poster feature.
    if (row->code != d->nNup || (IsPoster(row->code) && !l.model->Poster)) continue;
    WCHAR name[49];
    // Copies a fixed 49 characters, so the row's name array must be at least that long. The last
    // one is then overwritten, which ends the text even if the row holds no terminator.
    std::memcpy(name, row->name, sizeof name);
    name[48] = 0;
    l.Value(line, 1, name);
    break;
  }
}

// A long chapter text is spread over two lines. The first takes kTextChars - 1 characters and the
// second starts at character 259, so the parts join without gap or overlap only while kTextChars
// is 260.
void ChapterLines(Lines& l) {
  WCHAR text[513] = {};
  ReadTextField(l.doc, SF(szChapterPage), text, 513);
  WCHAR first[kTextChars] = {};
  lstrcpynW(first, text, kTextChars);
  l.Value(l.Add("ES_ChapterText", 1), 1, first);
  if (lstrlenW(text) > 259) {
    WCHAR rest[253] = {};
    lstrcpynW(rest, text + 259, 253);
    l.Value(l.Add("", 1), 1, rest);
  }
}

// Booklet rows need the model feature and one of the two booklet duplex modes. A standalone
// context also needs a nonzero OS version class; other contexts skip that test.
bool BookletShown(const Lines& l) {
  return l.model->BookletPrint && (l.doc->nDuplex == DUPLEX_BOOKLET || l.doc->nDuplex == DUPLEX_BOOKLET_NO_REDUCTION) &&
         (!IsStandaloneContext(l.context) || GetOSVersionClass() != 0);
}

// Models with BindingEdge use a table chosen by sheet orientation class, 0 for portrait and 1 for
// landscape; another class adds no line at all. Models without it use the MFP list, whatever the
// orientation.
void BindingEdgeLine(Lines& l) {
  if (l.model->BindingEdge) {
    const int orientation = GetDModeSheetOrientationClass(l.doc);
    if (orientation != 0 && orientation != 1) return;
    l.Option(l.Add("ES_BindingEdge", 0), Table(orientation == 0 ? "BindingEdge_PRN_Portrait" : "BindingEdge_PRN_Landscape"),
             l.doc->nBinding);
  } else {
    l.Option(l.Add("ES_BindingEdge", 0), List("BindingEdge_MFP"), l.doc->nBinding);
  }
}

void BindingShiftLines(Lines& l) {
  const DocDMode* d = l.doc;
  // Every unit other than millimetres counts as inches, for both the front and the back value.
  const bool inch = d->byBindingUnit != BINDING_UNIT_MM;
  static const Row kRows[] = {
      {"ES_BindingShift", 0, Kind::Switch, SF(bBinding)},
      {"ES_BindShift_Mode", 1, Kind::Choice, SF(nBindingMode), kNoSource, kNoField, nullptr,
       {"ES_BindShift_Parallel", "ES_BindShift_Auto"}},
      {"ES_BindShift_Unit", 1, Kind::Choice, SF(byBindingUnit), kNoSource, kNoField, nullptr,
       {"ES_BindShift_MM", "ES_BindShift_Inch"}},
  };
  AddRows(l, kRows);
  // Millimetres and inches are stored in separate fields, so the unit selects a field and nothing
  // is converted. These rows are built on each call because field and format both depend on the
  // unit.
  AddRow(l, inch ? Row{"ES_BindShift_Front", 1, Kind::Hundredths, SF(nBindingUp_Inch)}
                 : Row{"ES_BindShift_Front", 1, Kind::Number, SF(nBindingUp)});
  AddRow(l, inch ? Row{"ES_BindShift_Back", 1, Kind::Hundredths, SF(nBindingDown_Inch)}
                 : Row{"ES_BindShift_Back", 1, Kind::Number, SF(nBindingDown)});
  AddRow(l, Row{"ES_BindShift_Same", 1, Kind::Switch, SF(bBindingSame)});
}

// A shift distance: thousandths of the inch field in inches, else tenths of the millimetre one.
void Shift(Lines& l, LPCSTR key, int indent, Field millimetres, Field inches) {
  // Image shifts have a unit of their own, separate from byBindingUnit. An inch value of 1250
  // stands for 1.25 inches, and a millimetre value of 125 for 12.5 mm.
  const bool inch = l.doc->byImageShiftUnit != IMAGE_SHIFT_UNIT_MM;
  AddRow(l, Row{key, static_cast<BYTE>(indent), inch ? Kind::Thousandths : Kind::Tenths, inch ? inches : millimetres});
}

// The unit selects the field and the precision flag selects the formatter. The stored value is
// equally fine in both cases, so 125 hundredths of a millimetre are shown with hundredths or only
// with tenths.
void FineInterval(Lines& l, LPCSTR key, Field millimetres, Field inches) {
  const bool inch = l.doc->byImageShiftUnit != IMAGE_SHIFT_UNIT_MM;
  // The flag is read from the front side even when the line is for the back, as one precision
  // setting serves both.
  const bool precise = l.doc->ImgShiftFronSide.bImgShiftPOD_Precision != 0;
  const LONG value = l.Get(inch ? inches : millimetres);
  WCHAR text[kTextChars];
  if (inch) (precise ? FormatTenThousandths : FormatTenThousandthsAsThousandths)(value, text, kTextChars);
  else (precise ? FormatHundredths : FormatHundredthsAsTenths)(value, text, kTextChars);
  l.Value(l.Add(key, 3), 1, text);
}

// Kept at namespace level because the MFP and the POD variants of the image shift both list this
// row.
const Row kShiftUnit{"ES_ImgShiftMFP_Unit", 1, Kind::Choice, SF(byImageShiftUnit), kNoSource, kNoField, nullptr,
                     {"ES_ImgShiftMFP_MM", "ES_ImgShiftMFP_Inch"}};
const Row kShiftAuto{"ES_ImgShiftMFP_Auto", 1, Kind::Switch, SF(bImgShiftBackAuto)};

void ImageShiftMfp(Lines& l) {
  const DocDMode* d = l.doc;
  if (l.model->ImageShift_SwitchSetup)
    AddRow(l, Row{"ES_ImgShiftMFP_Setup", 1, Kind::Choice, SF(nImgShiftSetting), kNoSource, kNoField, nullptr,
                  {"ES_ImgShiftMFP_Driver", "ES_ImgShiftMFP_Printer"}});
  // When the driver does not make the shift, the stored distances don't apply, so the unit and all
  // distances are left out.
  if (d->nImgShiftSetting != IMAGE_SHIFT_BY_DRIVER) return;
  AddRow(l, kShiftUnit);
  l.Add("ES_ImgShiftMFP_Front", 1);
  // The direction is stored apart from the distance, so it is told by the label: 1 selects the
  // right or bottom key, any other value the left or top key.
  Shift(l, d->ImgShiftFronSide.byHShift == 1 ? "ES_ImgShiftMFP_FrontR" : "ES_ImgShiftMFP_FrontL", 2,
        SF(ImgShiftFronSide.nX), SF(ImgShiftFronSide.nX_Inch));
  Shift(l, d->ImgShiftFronSide.byVShift == 1 ? "ES_ImgShiftMFP_FrontB" : "ES_ImgShiftMFP_FrontT", 2,
        SF(ImgShiftFronSide.nY), SF(ImgShiftFronSide.nY_Inch));
  Shift(l, "ES_ImgShiftMFP_FrontI", 2, SF(ImgShiftFronSide.nInterval), SF(ImgShiftFronSide.nInterval_Inch));
  if (l.model->ImgShiftMFP_FrontO)
    Shift(l, "ES_ImgShiftMFP_FrontO", 2, SF(ImgShiftFronSide.nOffset), SF(ImgShiftFronSide.nOffset_Inch));
  // Automatic back values replace the stored ones, so the back group appears only with the
  // automatic off. The switch itself is listed in both cases, after the groups.
  if (!d->bImgShiftBackAuto) {
    l.Add("ES_ImgShiftMFP_Back", 1);
    Shift(l, d->ImgShiftBackSide.byHShift == 1 ? "ES_ImgShiftMFP_BackR" : "ES_ImgShiftMFP_BackL", 2,
          SF(ImgShiftBackSide.nX), SF(ImgShiftBackSide.nX_Inch));
    Shift(l, d->ImgShiftBackSide.byVShift == 1 ? "ES_ImgShiftMFP_BackB" : "ES_ImgShiftMFP_BackT", 2,
          SF(ImgShiftBackSide.nY), SF(ImgShiftBackSide.nY_Inch));
    if (l.model->ImgShiftMFP_BackI)
      Shift(l, "ES_ImgShiftMFP_BackI", 2, SF(ImgShiftBackSide.nInterval), SF(ImgShiftBackSide.nInterval_Inch));
    if (l.model->ImgShiftMFP_BackO)
      Shift(l, "ES_ImgShiftMFP_BackO", 2, SF(ImgShiftBackSide.nOffset), SF(ImgShiftBackSide.nOffset_Inch));
  }
  AddRow(l, kShiftAuto);
}

// Unlike the MFP variant, this one has fixed labels without direction flags and does not check who
// makes the shift. The intervals follow in two further groups, each repeating the front and back
// split.
void ImageShiftPod(Lines& l) {
  const bool backAuto = l.doc->bImgShiftBackAuto != 0;
  AddRow(l, kShiftUnit);
  l.Add("ES_ImgShiftMFP_Front", 1);
  Shift(l, "ES_ImgShiftPOD_FrontR", 2, SF(ImgShiftFronSide.nX), SF(ImgShiftFronSide.nX_Inch));
  Shift(l, "ES_ImgShiftPOD_FrontT", 2, SF(ImgShiftFronSide.nY), SF(ImgShiftFronSide.nY_Inch));
  if (!backAuto) {
    l.Add("ES_ImgShiftMFP_Back", 1);
    Shift(l, "ES_ImgShiftPOD_BackR", 2, SF(ImgShiftBackSide.nX), SF(ImgShiftBackSide.nX_Inch));
    Shift(l, "ES_ImgShiftPOD_BackT", 2, SF(ImgShiftBackSide.nY), SF(ImgShiftBackSide.nY_Inch));
  }
  AddRow(l, kShiftAuto);
  l.Add("ES_ImgShiftPOD_Tab1", 1);
  l.Add("ES_ImgShiftMFP_Front", 2);
  Shift(l, "ES_ImgShiftMFP_FrontI", 3, SF(ImgShiftFronSide.nInterval), SF(ImgShiftFronSide.nInterval_Inch));
  if (!backAuto) {
    l.Add("ES_ImgShiftMFP_Back", 2);
    Shift(l, "ES_ImgShiftMFP_BackI", 3, SF(ImgShiftBackSide.nInterval), SF(ImgShiftBackSide.nInterval_Inch));
  }
  l.Add("ES_ImgShiftPOD_Tab2", 1);
  l.Add("ES_ImgShiftMFP_Front", 2);
  // The second group shows nInterval2, a separate field with finer steps than the nInterval of the
  // first group.
  FineInterval(l, "ES_ImgShiftPOD_FrontI", SF(ImgShiftFronSide.nInterval2), SF(ImgShiftFronSide.nInterval2_Inch));
  AddRow(l, Row{"ES_ImgShiftPOD_Precision", 3, Kind::Switch, SF(ImgShiftFronSide.bImgShiftPOD_Precision)});
  Shift(l, "ES_ImgShiftMFP_FrontO", 3, SF(ImgShiftFronSide.nOffset), SF(ImgShiftFronSide.nOffset_Inch));
  if (!backAuto) {
    l.Add("ES_ImgShiftMFP_Back", 2);
    FineInterval(l, "ES_ImgShiftPOD_BackI", SF(ImgShiftBackSide.nInterval2), SF(ImgShiftBackSide.nInterval2_Inch));
  }
}

void AddLayout(Lines& l) {
  const FeatureRecord* m = l.model;
  const DocDMode* d = l.doc;
  NupLine(l);
  // The code alone decides which sub-rows appear: posters have a margin line, other layouts a page
  // order and a border. Whether N-up is switched on makes no difference here.
  if (!IsPoster(d->nNup)) {
    AddRow(l, Row{"ES_NupStyle", 1, Kind::Option, SF(nPageLayout), Table("NupStyle")});
    AddRow(l, Row{"ES_BorderLine", 1, Kind::Option, SF(bPageBorder), Table("BorderLine"), SF(bNupBorder_ui)});
  } else {
    AddRow(l, Row{"ES_PosterMarginLine", 1, Kind::Switch, SF(nPosterMarginLine)});
  }
  static const Row kRows[] = {
      {"ES_Combination", 0, Kind::Option, SF(nLayoutMode), List("Combination"), SF(bLayout),
       [](const Lines& x) { return x.model->Engine2in1 != 0; }},
      {"ES_Rotate180", 0, Kind::Switch, SF(bRotate180), kNoSource, kNoField,
       [](const Lines& x) { return x.model->Rotate180 != 0; }},
      {"ES_SaveBlankPaper", 0, Kind::Switch, SF(bStopBlankPaper), kNoSource, kNoField,
       [](const Lines& x) { return x.model->SaveBlankPaper != 0; }},
      {"ES_Chapter", 0, Kind::Switch, SF(bChapterMode), kNoSource, kNoField,
       [](const Lines& x) { return x.model->Chapter != 0; }},
  };
  AddRows(l, kRows);
  // The chapter pages are listed whenever the model has the feature, even with the chapter switch
  // off.
  if (m->Chapter) ChapterLines(l);
  static const Row kSides[] = {
      {"ES_DoubleSides", 0, Kind::Option, SF(nDuplex), List("DoubleSides")},
      {"ES_AdhesiveBind", 0, Kind::Switch, SF(bMusenToji), kNoSource, kNoField,
       [](const Lines& x) { return x.model->AdhesiveBind != 0; }},
  };
  AddRows(l, kSides);
  if (BookletShown(l)) {
    // The names of the binding sides depend on the page orientation, so the table is picked on
    // each call and the row can't be part of a static table.
    AddRow(l, Row{"ES_BookletBinding", 1, Kind::Option, SF(nBookletOrder),
                  Table(d->nOrientation == SHEET_PORTRAIT ? "BookletBinding_Port" : "BookletBinding_Land")});
    AddRow(l, Row{"ES_BookletBorder", 1, Kind::Switch, SF(bBookletBorder)});
  }
  BindingEdgeLine(l);
  if (m->BindingShift) BindingShiftLines(l);
  if (m->ImageShift) {
    AddRow(l, Row{"ES_ImageShift", 0, Kind::Switch, SF(bImgShift)});
    // Type 2 selects the POD variant and every other type the MFP one. Both list their values even
    // if bImgShift is off.
    if (m->ImageShiftType == 2) ImageShiftPod(l);
    else ImageShiftMfp(l);
  }
  if (m->TABImageShift) {
    AddRow(l, Row{"ES_TABImageShift", 0, Kind::Switch, SF(bTABImageShift)});
    AddRow(l, Row{"ES_TABImageShiftValue", 1, Kind::Tenths, SF(nTABWidth_mm)});
  }
  if (m->PrintPosition) {
    static constexpr struct {
      LONG value;
      LPCSTR word;
    } kPositions[] = {{PRINT_POSITION_TOP_EDGE, "ES_PrnPos_TopEdge"},
                      {PRINT_POSITION_CENTER, "ES_PrnPos_Center"},
                      {PRINT_POSITION_BACK_EDGE, "ES_PrnPos_BackEdge"}};
    const int line = l.Add("ES_PrintPositionSetting", 0);
    // A position that matches none of the three codes leaves the line without a value.
    for (const auto& p : kPositions)
      if (d->nPrintPosition == p.value) l.Word(line, 1, p.word);
  }
}

}  // namespace

// AddBasic is handed over as a callback: BuildTab prepares the Lines object and the callback only
// adds to it.
void ShowBasicSummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, false, AddBasic);
}

void ShowLayoutSummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, false, AddLayout);
}
