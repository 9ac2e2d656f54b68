// The registered feature record, the country's default paper key and the effective binding
// edge of the printed sheet.
#include "ptfeaturemodel.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "blockbytes.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "sectionaccess.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// Keeps the process-wide pointer to the registered feature record and answers questions from such
// a record: the default paper for the user's country, the papers and size ranges of the model, and
// the edge a sheet is bound on. For the edge, GetEffectiveBindingEdge first works out the
// orientation of the printed sheet and the output paper code, then AutoBindingEdge chooses, asking
// FeedBindingEdge when the paper has a row. Paper lists are arrays that end at a row with an empty
// key. The pointer is shared without a lock and is not freed here.
FeatureRecord* g_ticketFeatureRecord = nullptr;

LONG UserCountryCode() {
  WCHAR text[16] = {};
  // The 0 for failure matches no paper row, because 0 ends the country lists; the data file's
  // default is then used.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return 0;
  return wcstol(text, nullptr, 10);
}

// The paper code of the data file's "PaperSize" default record, or -1.
LONG DataFileDefaultPaperCode(DriverDataFile* file) {
  if (!file) return -1;
  DWORD header = FindDriverDataSection(file, "PaperSize");
  if (!header) return -1;
  DriverDataSectionDescriptor descriptor = {};
  if (!ReadSectionDescriptor(file, header + 52, &descriptor)) return -1;
  LONG code = 0;
  if (!ReadDriverDataInt(file, descriptor.defaultEntry + 16, &code)) return -1;
  // Zero and negative codes are folded into -1, the one value that means no default to the caller.
  return code > 0 ? code : -1;
}

BYTE FieldU8(const DocDMode* block, size_t offset) { return blockbytes::U8(block, offset); }
SHORT FieldI16(const DocDMode* block, size_t offset) { return blockbytes::I16(block, offset); }

// Private-block fields read here.
constexpr size_t kOrientationAt = offsetof(DocDMode, nOrientation);
constexpr size_t kPaperSizeAt = offsetof(DocDMode, nPaperSize);
constexpr size_t kOutPaperSizeAt = offsetof(DocDMode, nOutPaperSize);
constexpr size_t kFeedDirectionAt = offsetof(DocDMode, nFeedDirection);
constexpr size_t kProfileIndexAt = offsetof(DocDMode, InTrayPPFValue.nPPFIndex);
constexpr size_t kProfilePaperAt = offsetof(DocDMode, InTrayPPFValue.nPPFPaper);
constexpr size_t kProfileFeedDirectionAt = offsetof(DocDMode, InTrayPPFValue.nPPFFeedDirection);
constexpr size_t kNupOnAt = offsetof(DocDMode, bNup);
constexpr size_t kNupAt = offsetof(DocDMode, nNup);
constexpr size_t kDuplexAt = offsetof(DocDMode, nDuplex);
constexpr size_t kAdhesiveAt = offsetof(DocDMode, bMusenToji);
constexpr size_t kBindingAt = offsetof(DocDMode, nBinding);
constexpr size_t kLayoutOnAt = offsetof(DocDMode, bLayout), kLayoutModeAt = offsetof(DocDMode, nLayoutMode);

// Auto is only a request: it makes GetEffectiveBindingEdge compute the edge and is not itself a
// computed result.
constexpr BYTE kBindingAuto = 14, kBindingLeft = 15, kBindingTop = 17;

// Swaps 1 and 2; any value other than 1 gives 1.
BYTE Other(BYTE orientation) { return orientation == 1 ? 2 : 1; }

// Returns the orientation of the finished sheet, which can differ from that of the pages on it.
// Booklet duplex is decided first and ignores N-in-1 and layout altogether.
BYTE EffectiveOrientation(const FeatureRecord* record, BYTE orientation, const DocDMode* block) {
  const BYTE r = Other(orientation);
  const BYTE duplex = FieldU8(block, kDuplexAt);
  if ((duplex == 3 || duplex == 4) && record->BookletPrint) return r;
  // The effective N-in-1 code: none without N-in-1; the posters (7 to 9) count as none too.
  const BYTE raw = FieldU8(block, kNupOnAt) ? FieldU8(block, kNupAt) : 0;
  const bool poster = raw >= 7 && raw <= 9;
  const BYTE n = poster ? 0 : raw;
  // Posters have become 0 by now, so this covers 6 and codes from 10 on. They keep the page
  // orientation and also skip the layout turn.
  if (n >= 6) return orientation;
  // Codes 1 and 3 turn the sheet; the rest keep it, with anything but 1 normalised to 2.
  const BYTE result = (n == 1 || n == 3) ? r : (orientation == 1 ? 1 : 2);
  if (poster) return result;
  // A layout turns the sheet once more, except in mode 7. Orientation 1 with code 1 becomes 2
  // above and returns to 1 here, so the two turns cancel out.
  if (FieldU8(block, kLayoutOnAt) && FieldU8(block, kLayoutModeAt) != 7) return Other(result);
  return result;
}

SHORT EffectiveOutPaperCode(const DocDMode* block) {
  const SHORT in = FieldI16(block, kPaperSizeAt), out = FieldI16(block, kOutPaperSizeAt);
  // These three output codes, like the profile code 2359 without a profile index, stand for the
  // input paper size.
  if (out == 356 || out == 357 || out == 358) return in;
  if (out == 2359) {
    if (FieldI16(block, kProfileIndexAt) == 0) return in;
    const SHORT paper = FieldI16(block, kProfilePaperAt);
    // The profile's 256 is passed on as 512. AutoBindingEdge maps the range 512 to 1021 back to
    // 256, so both lead to the same paper row there.
    return paper == 256 ? 512 : paper;
  }
  return out;
}

BYTE FeedBindingEdge(const FeatureRecord* record, LONG feedFlag, BYTE sheet, const DocDMode* block) {
  // Here the feed direction does not count. Without the flag, orientation 1 binds left and 2 binds
  // top; with the flag it is the other way round.
  if (!record->FeedDirection || feedFlag)
    return ((feedFlag && sheet == 1) || (!feedFlag && sheet != 1)) ? kBindingTop : kBindingLeft;
  // The same test as in EffectiveOutPaperCode, so that the direction comes from the same source as
  // the paper: the profile or the block.
  const bool profile = FieldI16(block, kOutPaperSizeAt) == 2359 && FieldI16(block, kProfileIndexAt) != 0;
  const SHORT direction = profile ? FieldI16(block, kProfileFeedDirectionAt) : FieldI16(block, kFeedDirectionAt);
  // Directions 0 and 2 bind orientation 1 on the left and 2 at the top; direction 1 swaps them.
  // Any other direction gives 0, no edge.
  if (sheet == 1) return (direction == 0 || direction == 2) ? kBindingLeft : direction == 1 ? kBindingTop : 0;
  if (sheet == 2) return (direction == 0 || direction == 2) ? kBindingTop : direction == 1 ? kBindingLeft : 0;
  return 0;
}

BYTE AutoBindingEdge(const FeatureRecord* record, SHORT code, BYTE sheet, const DocDMode* block) {
  // Codes with bit 0x1000 and codes from 512 to 1021 have no row looked up for themselves but
  // share the one for 256, so 600 is searched as 256.
  if ((code & 0x1000) || (code >= 512 && code <= 1021)) code = 256;
  const BYTE duplex = FieldU8(block, kDuplexAt);
  // Booklet duplex on a model without BookletPrint, and adhesive binding where the model has it,
  // depend on the sheet's orientation alone; paper row and feed direction are not consulted.
  if (((duplex == 3 || duplex == 4) && !record->BookletPrint) || (FieldU8(block, kAdhesiveAt) && record->AdhesiveBind))
    return sheet == 1 ? kBindingLeft : kBindingTop;
  // The list may be null when no record is registered. The row's first extra value is the feed
  // flag, and a paper without a row binds on the left.
  for (const PaperSizeRow* row = record->PaperSizeList; row && row->head.key[0]; ++row)
    if (SHORT(row->head.value) == code) return FeedBindingEdge(record, row->extra[0], sheet, block);
  return kBindingLeft;
}

}  // namespace

FeatureRecord* GetTicketFeatureRecord() { return g_ticketFeatureRecord; }
// Stores the pointer and nothing more, so the record must outlive its use by other code. Null
// unregisters it.
void SetTicketFeatureRecord(FeatureRecord* record) { g_ticketFeatureRecord = record; }

// Works in two passes: first country to paper code, then code to key. The second pass is needed
// because the fallback from the data file delivers only a code. An empty string means that no code
// was found or that no row has it.
std::string FindDefaultPaperKeyByCountry(const FeatureRecord* record, DriverDataFile* file) {
  if (!record || !record->PaperSizeList) return std::string();
  const LONG country = UserCountryCode();
  LONG code = -1;
  // The inner break leaves only the country list; the test on code in the outer loop ends the
  // search, so the first row that names the country wins.
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0] && code < 0; ++row)
    for (LONG c : row->countryCodes) {
      if (c == 0) break;
      if (c == country) {
        code = row->head.value;
        break;
      }
    }
  if (code < 0) code = DataFileDefaultPaperCode(file);
  if (code < 0) return std::string();
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row)
    if (row->head.value == code) return std::string(row->head.key, strnlen(row->head.key, sizeof(row->head.key)));
  return std::string();
}

BYTE GetEffectiveBindingEdge(const FeatureRecord* record, BYTE orientation, const DocDMode* block) {
  if (!block) return 0;
  const BYTE binding = FieldU8(block, kBindingAt);
  // An edge chosen explicitly is returned as it is; only auto goes through the computation.
  if (binding != kBindingAuto) return binding;
  // Without a registered record the switches count as off and no paper row is known.
  static const FeatureRecord kNoRecord{};
  if (!record) record = &kNoRecord;
  // Orientation 0 means use the one in the block. Without a record, a plain simplex sheet in
  // orientation 1 stays 1, finds no paper row and ends up bound on the left.
  const BYTE sheet = EffectiveOrientation(record, orientation ? orientation : FieldU8(block, kOrientationAt), block);
  return AutoBindingEdge(record, EffectiveOutPaperCode(block), sheet, block);
}

HRESULT GetTicketModelPapers(const FeatureRecord* record, std::vector<TicketModelPaper>* papers) {
  if (!record || !record->PaperSizeList || !papers) return E_FAIL;
  // Cleared only after the checks, so a failing call leaves the caller's list as it was.
  papers->clear();
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row) {
    TicketModelPaper p;
    p.id = row->head.value;
    // The name field holds at most 48 characters and may be full without a terminating null, hence
    // the bound.
    p.name.assign(row->name, wcsnlen(row->name, 48));
    p.width = row->width;
    p.length = row->length;
    p.left = row->marginLeft;
    p.top = row->marginTop;
    p.right = row->marginRight;
    p.bottom = row->marginBottom;
    papers->push_back(std::move(p));
  }
  return S_OK;
}

// Copies the limits one by one. The long-length and large ranges are filled even when their switch
// is off, so callers must look at longLengthOn and largeOn before using them.
HRESULT GetTicketPaperRanges(const FeatureRecord* record, TicketPaperRanges* r) {
  if (!record || !r) return E_FAIL;
  r->userMinWidth = record->UserPaper_Width.minimum;
  r->userMaxWidth = record->UserPaper_Width.maximum;
  r->userMinLength = record->UserPaper_Length.minimum;
  r->userMaxLength = record->UserPaper_Length.maximum;
  r->longLengthOn = record->UseLongLengthPaper != 0;
  r->longMinWidth = record->UserLongLengthPaper_Width.minimum;
  r->longMaxWidth = record->UserLongLengthPaper_Width.maximum;
  r->longMinLength = record->UserLongLengthPaper_Length.minimum;
  r->longMaxLength = record->UserLongLengthPaper_Length.maximum;
  r->largeOn = record->UseLargeCustomPaper != 0;
  r->largeMinWidth = record->UserLargePaper_Width.minimum;
  r->largeMaxWidth = record->UserLargePaper_Width.maximum;
  r->largeMinLength = record->UserLargePaper_Length.minimum;
  r->largeMaxLength = record->UserLargePaper_Length.maximum;
  r->marginLeft = record->UserPaperMarginLeft;
  r->marginTop = record->UserPaperMarginTop;
  r->marginRight = record->UserPaperMarginRight;
  r->marginBottom = record->UserPaperMarginBottom;
  return S_OK;
}
