// Value formatters of the trays and media: the input and output trays, the cover and interleaf
// trays, the media type, weight and colour in use, the media attributes of the page start, the
// entry-paper names and the paper-profile indexes.
#include <cstdio>
#include <cstring>
#include <string>

#include "bindingrules.h"
#include "inputtrays.h"
#include "joblookups.h"
#include "paperlookups.h"
#include "valueformatters.h"
#include "winversion.h"

namespace {

// Resolves the trays and media of the job to the texts, names and indexes that the device takes.
// The document's tray leads to its media record, the record or a paper profile to a media type,
// and the type to a list row's text or to a row of the "BeginPage" templates. TrayFormatters pairs
// the value names with these functions. The document block comes from ValueCall, the templates and
// the automatic tray from the shared Render() state, and the cover-tray attributes from the call's
// extra value.
constexpr size_t kEntryPaperInTray = 9650;
// These are byte offsets from the start of DocDMode, 268 bytes apart, of which EntryPaperName
// reads 258: a 2-byte id and 128 wide characters. They are tied to the layout of the block, so
// moving or resizing a member in front of them means changing them too.
constexpr size_t kEntryPaperPbCover = 9918;
constexpr size_t kEntryPaperFrontCover = 10186;
constexpr size_t kEntryPaperBackCover = 10454;
constexpr size_t kEntryPaperNameChars = 128;

// True from version 6.2 on: 6.1 gives false, 6.2 and 10.0 give true. A failed query counts as a
// newer system.
bool IsWindows8OrLater() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return true;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         (info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion > 1));
}

// The tray's media record: PTInfoAuto for the automatic tray, else the first record of the tray.
const PTInfo* TrayRecord(const DocDMode* d, LONG tray) {
  // The placeholder for the document's tray is resolved first, so a document set to the automatic
  // tray also reaches PTInfoAuto below.
  if (tray == TRAY_OF_DOCUMENT) tray = d->nDefaultSource;
  if (tray == GetAutoTraySource(Render().record)) return &d->PTInfoAuto;
  for (const PTInfo& t : d->PTInfoEach)
    if (t.nValue == tray) return &t;
  return nullptr;
}

// The media type of the selected tray, or nMediaType when the model keeps no tray media; then
// the input-tray paper profile's type. False when the tray has no media record.
bool EffectiveMediaType(const ValueCall& c, LONG* type) {
  // The document is used without a null test here and in TrayRecord, so callers check it first.
  const DocDMode* d = c.Doc();
  const FeatureRecord& m = c.Model();
  if (m.MediaTypeDetail) {
    const PTInfo* t = TrayRecord(d, d->nDefaultSource);
    // A missing record ends the search before the paper profile is looked at, and the caller's
    // type stays unchanged.
    if (!t) return false;
    *type = t->nPaperType2;
  } else {
    *type = d->nMediaType;
  }
  // A profile with a nonzero index replaces the type found above, whether that came from the tray
  // or from nMediaType.
  if (m.EntryPaperType == 2 && d->InTrayPPFValue.nPPFIndex) *type = d->InTrayPPFValue.nPPFType;
  return true;
}

// The text of a list row by id; the terminating row's empty text when none matches.
template <typename Row>
int ListText(ValueCall& c, const Row* list, LONG value) {
  // No list means nothing is written, whereas a list without a matching row still writes a text.
  if (!list) return 0;
  std::string text;
  OptionTextById(list, value, &text);
  return c.DataText(text);
}

int InTray(ValueCall& c) {
  if (c.api) return 0;
  return c.Doc() ? ListText(c, c.Model().InTrayList, c.Doc()->nDefaultSource) : 0;
}

int MediaType(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  LONG type = c.Doc()->nMediaType;
  // On Windows 8 and later the test stops at its first half, and nMediaType is used as stored.
  // Earlier systems take the type from the tray or profile, and write nothing if the tray has no
  // record.
  if (!IsWindows8OrLater() && !EffectiveMediaType(c, &type)) return 0;
  return ListText(c, c.Model().MediaTypeList, type);
}

int MediaAttribute(ValueCall& c, bool weight) {
  if (c.api || !c.Doc() || !c.Model().MediaTypeDetail) return 0;
  const DocDMode* d = c.Doc();
  LONG v;
  // Unlike EffectiveMediaType, the profile is tested before the tray, so with a profile set a tray
  // without a media record still gets its weight and colour.
  if (c.Model().EntryPaperType == 2 && d->InTrayPPFValue.nPPFIndex) {
    v = weight ? d->InTrayPPFValue.nPPFWeight : d->InTrayPPFValue.nPPFColor;
  } else {
    const PTInfo* t = TrayRecord(d, d->nDefaultSource);
    if (!t) return 0;
    v = weight ? t->nPaperWeight : t->nPaperColor;
  }
  return weight ? ListText(c, c.Model().MediaWeightList, v) : ListText(c, c.Model().MediaColorList, v);
}

int MediaWeight(ValueCall& c) { return MediaAttribute(c, true); }
int MediaColor(ValueCall& c) { return MediaAttribute(c, false); }

int OutputTray(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const OptionRowS272* row = c.Model().OutputTrayList;
  if (!row) return 0;
  // The list is searched up to its row of id 0 (or its end).
  while (row->head.key[0] && row->head.value != 0 && row->head.value != c.Doc()->nOutBin) ++row;
  // The row that stopped the search supplies the text: with ids 3, 5 and 0, an nOutBin of 7 writes
  // the text of id 0. The length limit covers a text that fills its array without a terminator.
  return c.DataText(std::string(row->text, strnlen(row->text, sizeof row->text)));
}

int TrayTableText(ValueCall& c, LONG tray) {
  if (c.api || !c.Doc()) return 0;
  if (tray == TRAY_OF_DOCUMENT) tray = c.Doc()->nDefaultSource;
  const InputTrayRow* row = FindTrayByPaperSource((WORD)tray);
  // The row counts only if its own paper source equals the requested one, compared in 16 bits like
  // the lookup's argument; otherwise nothing is written.
  if (!row || (SHORT)row->paperSource != (SHORT)tray) return 0;
  return c.DataText(std::string(row->text, strnlen(row->text, sizeof row->text)));
}

int FrontCoverTray(ValueCall& c) { return c.Doc() ? TrayTableText(c, c.Doc()->nFrontCoverTray) : 0; }
int BackCoverTray(ValueCall& c) { return c.Doc() ? TrayTableText(c, c.Doc()->nBackCoverTray) : 0; }

// Takes the row just as the lookup returns it, without the comparison made in TrayTableText and
// without resolving TRAY_OF_DOCUMENT.
int OhpOpTray(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const InputTrayRow* row = FindTrayByPaperSource((WORD)c.Doc()->nOHPTray);
  if (!row) return 0;
  return c.DataText(std::string(row->text, strnlen(row->text, sizeof row->text)));
}

int Index(ValueCall& c, SHORT v) { return c.api ? 0 : c.Number(v); }
// Without a document the result is 1, or 0 for an api call, in this and the three functions below.
int FCoverPaperProfile(ValueCall& c) { return c.Doc() ? Index(c, c.Doc()->FCoverPPFValue.nPPFIndex) : !c.api; }
int BCoverPaperProfile(ValueCall& c) { return c.Doc() ? Index(c, c.Doc()->BCoverPPFValue.nPPFIndex) : !c.api; }
int PaperProfile(ValueCall& c) { return c.Doc() ? Index(c, c.Doc()->InTrayPPFValue.nPPFIndex) : !c.api; }
int PbPaperProfile(ValueCall& c) { return c.Doc() ? Index(c, c.Doc()->PBCoverPPFValue.nPPFIndex) : !c.api; }

int PbPaperProfileSize(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return 1;
  LONG w = 0, l = 0;
  SHORT index = d->PBCoverPPFValue.nPPFIndex;
  // Index 510 takes its size from the user paper fields and scales it by 100, so a stored 210 by
  // 297 gives "21000,29700". Other nonzero indexes use the profile's size unscaled, and index 0
  // gives "0,0".
  if (index == 510) {
    w = d->sizPB_UserPaperMM_cx * 100;
    l = d->sizPB_UserPaperMM_cy * 100;
  } else if (index != 0) {
    w = d->PBCoverPPFValue.szPPFPaperSize_cx;
    l = d->PBCoverPPFValue.szPPFPaperSize_cy;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%ld,%ld", (long)w, (long)l);
  return c.Text(text);
}

// The cover-tray attribute texts of the extra value; "NOSET" when no row has it.
template <typename Row>
int NosetText(ValueCall& c, const Row* list) {
  if (c.api) return 0;
  std::string text;
  // An unlisted value is replaced by "NOSET" here, whereas ListText keeps the text of the
  // terminating row.
  if (!OptionTextById(list, c.extra, &text)) text = "NOSET";
  return c.DataText(text);
}

// Front and back cover names share these functions, so the caller has to put the value of the
// cover concerned into extra before the call.
int TrayMediaTypeText(ValueCall& c) { return NosetText(c, c.Model().MediaTypeList); }
int TrayMediaWeightText(ValueCall& c) { return NosetText(c, c.Model().MediaWeightList); }
int TrayMediaColorText(ValueCall& c) { return NosetText(c, c.Model().MediaColorList); }
// Only the low byte of extra is tested: 0x0100 gives "OFF".
int TrayPrePunchedText(ValueCall& c) { return c.api ? 0 : c.Text((c.extra & 0xFF) ? "ON" : "OFF"); }

// The entry paper name of a selection: 16-bit entry id, then 128 wide characters.
int EntryPaperName(ValueCall& c, size_t offset) {
  if (c.api || !c.Doc()) return 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(c.Doc()) + offset;
  SHORT id;
  // Copying the bytes avoids reading a SHORT through a pointer that may not be aligned for it.
  std::memcpy(&id, p, sizeof id);
  if (id == 0) return 0;
  // One element more than the field holds, all zeroed, keeps a name of 128 characters terminated.
  // Wide is given the full 128 as its length, not the length of the name.
  WCHAR name[kEntryPaperNameChars + 1] = {};
  std::memcpy(name, p + 2, kEntryPaperNameChars * sizeof(WCHAR));
  return c.Wide(name, (int)kEntryPaperNameChars);
}

int UserMediaName(ValueCall& c) { return EntryPaperName(c, kEntryPaperInTray); }
int PbUserMediaName(ValueCall& c) { return EntryPaperName(c, kEntryPaperPbCover); }
int FrontCoverUserMediaName(ValueCall& c) { return EntryPaperName(c, kEntryPaperFrontCover); }
int BackCoverUserMediaName(ValueCall& c) { return EntryPaperName(c, kEntryPaperBackCover); }

int PpsUserMediaName(ValueCall& c) {
  if (c.api) return 0;
  // The name comes from the current per-page entry, not from the document, so no document is
  // needed; without an entry nothing is written.
  const PerPageEntry* entry = CurrentPerPageEntry();
  if (!entry) return 0;
  WCHAR name[kEntryPaperNameChars + 1] = {};
  // The whole field is copied, so it must not grow beyond the 129 wide characters of the buffer.
  std::memcpy(name, entry->reserved796, sizeof entry->reserved796);
  return c.Wide(name, (int)kEntryPaperNameChars);
}

// One attribute of the effective media type from its "BeginPage" group: the first row whose key
// begins with the attribute's name.
int BeginPageAttribute(ValueCall& c, const char* attribute) {
  if (c.api) return 0;
  // Every lookup that fails below still writes a word: "Undefined" for the weight, "None" for the
  // other attributes.
  const char* fallback = std::strcmp(attribute, "Weight") == 0 ? "Undefined" : "None";
  LONG type = 0;
  if (!c.Doc() || !EffectiveMediaType(c, &type)) return c.Text(fallback);
  const OptionRowS240* row = c.Model().MediaTypeList;
  for (; row && row->head.key[0]; ++row)
    if (row->head.value == type) break;
  const JobCommandTable* beginPage = Render().templates.beginPage;
  // An empty key means the loop ran to the end of the list without finding the type. The key of a
  // row that was found names its template group.
  if (!row || !row->head.key[0] || !beginPage) return c.Text(fallback);
  const JobCommandGroup* group = FindJobCommandGroup(beginPage, row->head.key);
  if (!group || !group->rows) return c.Text(fallback);
  size_t n = std::strlen(attribute);
  // The comparison covers only the length of the attribute, so a key "Weight_1" matches "Weight",
  // and the order of rows decides between several matches. A matching row without text writes an
  // empty text, not the fallback.
  for (const JobCommandRow* r = group->rows; r->key[0]; ++r)
    if (std::strncmp(r->key, attribute, n) == 0) return c.DataText(r->text ? r->text : "");
  return c.Text(fallback);
}

// The strings here and below are compared with the template keys case-sensitively, so their
// spelling has to follow the templates.
int BackCoating(ValueCall& c) { return BeginPageAttribute(c, "BackCoating"); }
int FrontCoating(ValueCall& c) { return BeginPageAttribute(c, "FrontCoating"); }
int Material(ValueCall& c) { return BeginPageAttribute(c, "Material"); }
int PrePrinted(ValueCall& c) { return BeginPageAttribute(c, "PrePrinted"); }
int PrePunched(ValueCall& c) { return BeginPageAttribute(c, "PrePunched"); }
int Recycled(ValueCall& c) { return BeginPageAttribute(c, "Recycled"); }
int Weight(ValueCall& c) { return BeginPageAttribute(c, "Weight"); }

}  // namespace

// The null pair ends the table and has to stay last, since the caller gets only a pointer. The
// table is static and outlives the call.
const FormatterEntry* TrayFormatters() {
  static const FormatterEntry table[] = {
      {"InTray", InTray},
      {"MediaType", MediaType},
      {"MediaWeight", MediaWeight},
      {"MediaColor", MediaColor},
      {"OutputTray", OutputTray},
      {"FrontCoverTray", FrontCoverTray},
      {"BackCoverTray", BackCoverTray},
      {"FCover_PaperProfile", FCoverPaperProfile},
      {"BCover_PaperProfile", BCoverPaperProfile},
      {"FCTrayMediaType", TrayMediaTypeText},
      {"FCTrayMediaWeight", TrayMediaWeightText},
      {"FCTrayMediaColor", TrayMediaColorText},
      {"FCTrayMediaPrePunched", TrayPrePunchedText},
      {"BCTrayMediaType", TrayMediaTypeText},
      {"BCTrayMediaWeight", TrayMediaWeightText},
      {"BCTrayMediaColor", TrayMediaColorText},
      {"BCTrayMediaPrePunched", TrayPrePunchedText},
      {"OHPOpTray", OhpOpTray},
      {"UserMediaName", UserMediaName},
      {"FrontCoverUserMediaName", FrontCoverUserMediaName},
      {"BackCoverUserMediaName", BackCoverUserMediaName},
      {"PPSUserMediaName", PpsUserMediaName},
      {"PBUserMediaName", PbUserMediaName},
      {"PaperProfile", PaperProfile},
      {"PBPaperProfile", PbPaperProfile},
      {"PBPaperProfileSize", PbPaperProfileSize},
      {"BackCoating", BackCoating},
      {"FrontCoating", FrontCoating},
      {"Material", Material},
      {"PrePrinted", PrePrinted},
      {"PrePunched", PrePunched},
      {"Recycled", Recycled},
      {"Weight", Weight},
      {nullptr, nullptr},
  };
  return table;
}
