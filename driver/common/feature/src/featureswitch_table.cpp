// The switch table of section "FeatureSetting": the parameters of the rules and one row per
// field, generated from featureswitches.def plus the switches that live in the list block.
#include <cstddef>
#include <iterator>

#include "featureswitches.h"
#include "tableindex.h"

namespace {

// Builds a parameter from a word list whose length the compiler deduces. ApplyWords tries the
// words first, then the TYPE forms enabled in typeForms, and falls back to otherwise. With
// typeForms at 0 no TYPE form is accepted.
template <DWORD N>
constexpr SwitchParam Words(const SwitchWord (&words)[N], LONG otherwise, BYTE typeForms = 0,
                            LONG typeValue = kSwitchTypeNumber, LONG typeMax = 255) {
  static_assert(N <= kMaxSwitchWords, "raise kMaxSwitchWords");
  // The initializer is positional, here and in the three helpers below, so a change to the order
  // of the SwitchParam members must be carried into each of them and into kOverlayShared.
  SwitchParam p{{}, N, typeForms, typeMax, typeValue, otherwise, 0, 0, false, 0, 0, 0};
  for (DWORD i = 0; i < N; ++i) p.words[i] = words[i];
  return p;
}
constexpr SwitchParam NoWords(LONG otherwise, BYTE typeForms, LONG typeValue) {
  return SwitchParam{{}, 0, typeForms, 255, typeValue, otherwise, 0, 0, false, 0, 0, 0};
}
constexpr SwitchParam TypeUpTo(LONG max, LONG otherwise) {
  return SwitchParam{{}, 0, kFormType, max, kSwitchTypeNumber, otherwise, 0, 0, false, 0, 0, 0};
}
// With clamp, a number outside the range moves to the nearer limit. Without it, such a number
// gives otherwise.
constexpr SwitchParam Number(LONG minimum, LONG maximum, LONG otherwise, bool clamp) {
  return SwitchParam{{}, 0, 0, 0, 0, otherwise, minimum, maximum, clamp, 0, 0, 0};
}

// "type up to N": reading the key first sets 1; a "TYPE%d" value with n from 1 to N gives n.
constexpr SwitchParam kTypeUpTo255 = TypeUpTo(255, 1);
// "TYPE2" gives 2, while "TYPE3" is over the limit and gives 1.
constexpr SwitchParam kTypeUpTo2 = TypeUpTo(2, 1);
// The same without the reset: any other value keeps what the field held.
constexpr SwitchParam kTypeUpTo255NoReset = TypeUpTo(255, kSwitchKeep);

constexpr SwitchWord kShownWords[] = {{"Disable", 0, false}, {"Enable", 1, false}};
// A type value of 1 turns every accepted TYPE form into 1, so "TYPE7" gives 1 here. In
// kTypeOrEnable, which shares these words, the same text gives 7.
constexpr SwitchParam kDlgColorAdjustShown = Words(kShownWords, 0, kFormType, 1);
constexpr SwitchParam kTypeOrEnable = Words(kShownWords, 0, kFormType);

// The true flag limits the second word to users whose country code is 81; for others it gives 0.
constexpr SwitchWord kSmoothingWords[] = {{"Enable", 1, false}, {"Enable_JALocale", 1, true}};
constexpr SwitchParam kSmoothing = Words(kSmoothingWords, 0);

constexpr SwitchWord kColorProfileSourceWords[] = {{"Vexlink", 1, false}};
constexpr SwitchParam kColorProfileSource = Words(kColorProfileSourceWords, 0);

// These two words are matched before the general TYPE form, which is what lets "TYPE6" give 6. Any
// other number from 1 to 255 gives 4, so "TYPE3" becomes 4, and text of another kind keeps the
// field's value.
constexpr SwitchWord kDlgColorSettingWords[] = {{"TYPE4", 4, false}, {"TYPE6", 6, false}};
constexpr SwitchParam kDlgColorSetting =
    Words(kDlgColorSettingWords, kSwitchKeep, kFormType, 4);

// Not clamped: "45" gives 45, but both "12" and "120" give 30.
constexpr SwitchParam kChapterMaxCnt = Number(31, 99, 30, false);
constexpr SwitchParam kZvPjlVer = Number(1, 0x7FFFFFFF, 0, false);
// Clamped: "5" gives 20 and "300" gives 256.
constexpr SwitchParam kPpsLvEditLines = Number(20, 256, 20, true);

constexpr SwitchWord kBindingEdgeWords[] = {{"4Bind", 1, false}};
constexpr SwitchParam kBindingEdge = Words(kBindingEdgeWords, 0);

// With kSwitchKeep an unlisted word leaves the field as it was, which is the row's default until
// an entry changes it.
constexpr SwitchWord kTypeColorOrDisableWords[] = {{"TypeColor", 1, false}, {"Disable", 0, false}};
constexpr SwitchParam kTypeColorOrDisable = Words(kTypeColorOrDisableWords, kSwitchKeep);

constexpr SwitchWord kOverlayDlgTypeWords[] = {
    {"SoftOverlay", 1, false}, {"PrinterOverlay", 0, false}, {"SoftAndPrinter2Overlay", 2, false}};
constexpr SwitchParam kOverlayDlgType = Words(kOverlayDlgTypeWords, kSwitchKeep);

// "TYPE2" is a plain word here and no TYPE form is enabled, so "TYPE3" gives 0. The value 256
// needs a field wider than one byte, since SetSwitchField would store it in a single byte as 0.
constexpr SwitchWord kCopyProtectWords[] = {
    {"Enable", 1, false}, {"Disable", 0, false}, {"Driver", 256, false}, {"TYPE2", 2, false}};
constexpr SwitchParam kCopyProtect = Words(kCopyProtectWords, 0);

// Set by a "DriverTYPE%d" value, never cleared.
constexpr SwitchParam kCopyProtectByDriver = NoWords(kSwitchKeep, kFormDriverType, 1);
// Reset to 1 when the key is read; either TYPE form gives its number.
constexpr SwitchParam kCopyProtectDlgType =
    NoWords(1, kFormType | kFormDriverType, kSwitchTypeNumber);

constexpr SwitchWord kHeaderFooterPartWords[] = {{"HeaderFooter", 1, false}};
constexpr SwitchParam kHeaderFooterPart = Words(kHeaderFooterPartWords, 0);
constexpr SwitchWord kNumberPartWords[] = {{"Number", 1, false}};
constexpr SwitchParam kNumberPart = Words(kNumberPartWords, 0);

constexpr SwitchWord kDisableDriverPrinterWords[] = {
    {"Disable", 0, false}, {"Driver", 1, false}, {"Printer", 2, false}};
constexpr SwitchParam kDisableDriverPrinter = Words(kDisableDriverPrinterWords, kSwitchKeep);

// A word other than these two resets the field to 0, unlike the lists around it that keep the old
// value.
constexpr SwitchWord kMyTabModeWords[] = {{"on", 1, false}, {"only", 2, false}};
constexpr SwitchParam kMyTabMode = Words(kMyTabModeWords, 0);

// An entry can clear the field but not set it; kEnableOnly below is the reverse.
constexpr SwitchWord kDisableOnlyWords[] = {{"Disable", 0, false}};
constexpr SwitchParam kDisableOnly = Words(kDisableOnlyWords, kSwitchKeep);

constexpr SwitchWord kEnableOnlyWords[] = {{"Enable", 1, false}};
constexpr SwitchParam kEnableOnly = Words(kEnableOnlyWords, kSwitchKeep);

constexpr SwitchWord kSelectColorUiWords[] = {
    {"ComboBox", 1, false}, {"RadioButton", 2, false}, {"Disable", 0, false}};
constexpr SwitchParam kSelectColorUi = Words(kSelectColorUiWords, kSwitchKeep);

constexpr SwitchWord kWatermarkColorWords[] = {{"TypeColor", 1, false}, {"TypeMono", 2, false}};
constexpr SwitchParam kWatermarkColor = Words(kWatermarkColorWords, kSwitchKeep);

// "Overlay_Shared": "Enable" counts only while both overlay dialog types are 2 at the moment
// the entry is read.
constexpr SwitchParam kOverlayShared = {
    {}, 0, 0, 0, 0, 0, 0, 0, false,
    offsetof(FeatureRecord, Overlay_DlgType), offsetof(FeatureRecord, SoftOverlay_DlgType), 2};

// Every parameter a row names, in the order of their indexes (from 1; 0 is none).
constexpr const SwitchParam* kParamList[] = {
    &kTypeUpTo255,
    &kTypeUpTo2,
    &kTypeUpTo255NoReset,
    &kDlgColorAdjustShown,
    &kTypeOrEnable,
    &kSmoothing,
    &kColorProfileSource,
    &kDlgColorSetting,
    &kChapterMaxCnt,
    &kZvPjlVer,
    &kPpsLvEditLines,
    &kBindingEdge,
    &kTypeColorOrDisable,
    &kOverlayDlgType,
    &kCopyProtect,
    &kCopyProtectByDriver,
    &kCopyProtectDlgType,
    &kHeaderFooterPart,
    &kNumberPart,
    &kDisableDriverPrinter,
    &kMyTabMode,
    &kDisableOnly,
    &kEnableOnly,
    &kSelectColorUi,
    &kWatermarkColor,
    &kOverlayShared,
};
// The parameters are copied into one array at compile time, and SwitchParamOf reads it with the
// row's index unchanged. The index therefore counts from 1, as the list above says.
constexpr auto kSwitchParams = feature::CopyListed(kParamList);
// Turns a parameter's address into its place in kParamList plus one, so &kTypeUpTo255 gives 1. A
// new parameter must be added to the list before a row can use it.
constexpr BYTE ParamIndex(const SwitchParam* param) {
  return feature::IndexPlusOne(kParamList, param);
}

// Turns each switch line of featureswitches.def into a row. Offset and width come from the
// record's member and the given type, so the type must have the member's real size.
#define FEATURE_SWITCH(type, member, key, rule, def, pass, param)                      \
  {key, offsetof(FeatureRecord, member), sizeof(type), SwitchRule::rule, def, pass,     \
   ParamIndex(param), #member},
// Expands to nothing, so a line that declares just a field adds no row to the table.
#define FEATURE_SWITCH_FIELD(type, member)

// The switches of the paper and list block, read by the second pass.
#define LIST_BLOCK_SWITCH(member, rule) \
  {#member, offsetof(FeatureRecord, member), 4, SwitchRule::rule, 0, 2, 0, #member},

// Rows that share a key are applied in table order, which matters when a Condition rule reads
// fields that other rows set. The list-block rows added at the end belong to pass 2, are four
// bytes wide, start at 0 and use no parameter.
constexpr SwitchRow kSwitchRows[] = {
#include "featureswitches.def"
    LIST_BLOCK_SWITCH(ThinningArea, OnIfEnable)
    LIST_BLOCK_SWITCH(PBCoverGlossyMode, EnableOrDisable)
    LIST_BLOCK_SWITCH(FullBleed_PostCard, OnIfEnable)
    LIST_BLOCK_SWITCH(Outline, OnIfEnable)
    LIST_BLOCK_SWITCH(PPS_GlossyMode, EnableOrDisable)
    LIST_BLOCK_SWITCH(TabPaperEjection, OnIfEnable)
    LIST_BLOCK_SWITCH(SecurePrintId, OnIfEnable)
    LIST_BLOCK_SWITCH(HDDSave, OnIfEnable)
    LIST_BLOCK_SWITCH(PopupDocNameDlg, OnIfEnable)
    LIST_BLOCK_SWITCH(FullBleedDepend, OnIfEnable)
    LIST_BLOCK_SWITCH(PrintPositionDepend, OnIfEnable)
    LIST_BLOCK_SWITCH(EntryColorConf, OnIfEnable)
    LIST_BLOCK_SWITCH(CCD_RGBDevLink, OnIfEnable)
};

// Stops the build when a row's index does not lead to a listed parameter, instead of letting the
// lookup go wrong at run time.
static_assert(feature::IndexesListed(kSwitchRows, &SwitchRow::param, std::size(kParamList)),
              "a row names a parameter missing from kParamList");

}  // namespace

// The count may be left out by passing null. The rows are constant and live as long as the
// program, so the caller frees nothing.
const SwitchRow* FeatureSwitchTable(DWORD* count) {
  if (count) *count = static_cast<DWORD>(sizeof(kSwitchRows) / sizeof(kSwitchRows[0]));
  return kSwitchRows;
}

// Meant for rows whose rule takes a parameter. ApplySwitchRule calls it for TypeNumber, Words,
// Number and Condition, and the other rules never look at row.param.
const SwitchParam& SwitchParamOf(const SwitchRow& row) { return kSwitchParams.at[row.param]; }
