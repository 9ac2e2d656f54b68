/*
 * Holds the fixed data that turns device answers into driver keywords: known models, option units,
 * the rules that choose an option keyword, and code lists for tray properties. Model and unit rows
 * supply bits, and the rules test those bits together with finisher, memory and media-path masks,
 * so a bit changed in one table must be changed in the rules as well. Callers reach the arrays
 * through views that carry their length, and single codes are resolved by a linear search.
 */
#include "bdctables.h"

namespace {

// Common start of the model numbers; the compiler joins it to the literal that follows, so its
// final dot is needed.
#define MODEL "1.3.6.1.4.1.47152.1.2.1.2.1."
constexpr ModelRow kModels[] = {
    {MODEL "67.3.1", 1}, {MODEL "68.3.1", 1}, {MODEL "67.3.3", 1}, {MODEL "68.3.3", 1},
    {MODEL "67.2.1", 1}, {MODEL "67.2.3", 1}, {MODEL "67.3.2", 1}, {MODEL "68.3.2", 1},
    {MODEL "67.2.2", 1}, {MODEL "67.3.4", 1}, {MODEL "68.3.4", 1}, {MODEL "67.2.4", 1},
    {MODEL "69.2.1", 2}, {MODEL "69.2.3", 2}, {MODEL "69.2.2", 2}, {MODEL "69.2.4", 2},
};
#undef MODEL
// Adding or removing a row means changing this number too.
static_assert(sizeof(kModels) / sizeof(kModels[0]) == 16);

// The bits lie in three ranges, 0x1 to 0x4, 0x100 to 0x8000 and 0x100000 to 0x4000000, which are
// the ranges RuleHolds tests separately; a bit outside them could not satisfy a rule. The two
// "Stacker" rows share a name and are told apart by their first number, 5 or 11.
constexpr OptionUnitRow kUnits[] = {
    {1, 3, "Large Capacity Tray", 1, 0x1},  {2, 3, "2 tray PFU", 1, 0x2},
    {3, 3, "BypassTray", 1, 0x4},           {4, 5, "Multi Folder", 1, 0x100},
    {5, 5, "Stacker", 1, 0x200},            {6, 5, "Saddle Stitcher", 1, 0x400},
    {7, 5, "Stapler", 1, 0x800},            {8, 5, "50-Sheet Stapler", 1, 0x1000},
    {9, 5, "Booklet Finisher", 1, 0x2000},  {10, 5, "Perfect Binder", 1, 0x4000},
    {11, 5, "Stacker", 1, 0x8000},          {12, 6, "Multi Puncher", 1, 0x100000},
    {13, 6, "Post Inserter", 1, 0x200000},  {14, 6, "Relay Unit1", 1, 0x400000},
    {15, 6, "Relay Unit2", 1, 0x800000},    {16, 6, "Punch Kit1", 1, 0x1000000},
    {17, 6, "Punch Kit2", 1, 0x2000000},    {18, 6, "Punch Kit3", 1, 0x4000000},
};
static_assert(sizeof(kUnits) / sizeof(kUnits[0]) == 18);

// {model mask, option-unit value, finisher mask, memory mask, media-path mask, keyword}
constexpr BdcOptionRule kMachine[] = {{1, 0, 0, 0, 0, "OpMachine1"}, {2, 0, 0, 0, 0, "OpMachine2"}};
// These values use the low range, which is compared exactly. Units 0x1 and 0x4 together make 0x5
// and give "OpInTrayUnit4"; a combination without its own row, such as 0x3, ends at the last rule.
// That rule has no conditions and so must stay last, as in the tables below.
constexpr BdcOptionRule kInTrayUnit[] = {{0, 0x5, 0, 0, 0, "OpInTrayUnit4"}, {0, 0x4, 0, 0, 0, "OpInTrayUnit3"},
                                         {0, 0x1, 0, 0, 0, "OpInTrayUnit2"}, {0, 0x2, 0, 0, 0, "OpInTrayUnit1"},
                                         {0, 0, 0, 0, 0, "DisOpInTrayUnit"}};
// The first two rules share a unit bit and differ in the finisher bit, so bit 4 wins when both 4
// and 2 are set. With neither set, that unit alone gives "DisOpPunchKit".
constexpr BdcOptionRule kPunchKit[] = {{0, 0x2000000, 4, 0, 0, "OpPunchKit3"}, {0, 0x2000000, 2, 0, 0, "OpPunchKit2"},
                                       {0, 0x4000000, 0, 0, 0, "OpPunchKit4"}, {0, 0x1000000, 0, 0, 0, "OpPunchKit1"},
                                       {0, 0, 0, 0, 0, "DisOpPunchKit"}};
constexpr BdcOptionRule kSaddleKit[] = {{0, 0x400, 0, 0, 0, "SaddleKit1"}, {0, 0, 0, 0, 0, "DisSaddleKit"}};
// The rule for both stackers must precede the one for 0x200, which would also hold for 0x8200 and
// hide it. Bit 0x8000 alone satisfies neither and ends at "DisOpStacker".
constexpr BdcOptionRule kStacker[] = {{0, 0x8200, 0, 0, 0, "OpStacker3"}, {0, 0x200, 0, 0, 0, "OpStacker1"},
                                      {0, 0, 0, 0, 0, "DisOpStacker"}};
// When several of these units are present the earliest rule decides: options 0x2800 give
// "OpStaplerUnit1".
constexpr BdcOptionRule kStaplerUnit[] = {{0, 0x800, 0, 0, 0, "OpStaplerUnit1"}, {0, 0x1000, 0, 0, 0, "OpStaplerUnit3"},
                                          {0, 0x2000, 0, 0, 0, "OpStaplerUnit2"}, {0, 0, 0, 0, 0, "DisOpStaplerUnit"}};
constexpr BdcOptionRule kPerfectBinder[] = {{0, 0x4000, 0, 0, 0, "OpPerfectBinder1"},
                                            {0, 0, 0, 0, 0, "DisOpPerfectBinder"}};
// A single rule without conditions, so the answer is the same for any device.
constexpr BdcOptionRule kPIInTrayUnit[] = {{0, 0, 0, 0, 0, "DisOpPIInTrayUnit"}};
constexpr BdcOptionRule kStreamPunch[] = {{0, 0x100000, 0, 0, 0, "OpStreamPunch1"},
                                          {0, 0, 0, 0, 0, "DisOpStreamPunch"}};
constexpr BdcOptionRule kCoverSheet[] = {{0, 0x200000, 0, 0, 0, "OpCoverSheetUnit1"},
                                         {0, 0, 0, 0, 0, "DisOpCoverSheetUnit"}};
// The folder's bit is not enough: without finisher bit 4 or 2 the result is "DisOpMultiFoldUnit".
constexpr BdcOptionRule kMultiFold[] = {{0, 0x100, 4, 0, 0, "OpMultiFoldUnit2"}, {0, 0x100, 2, 0, 0, "OpMultiFoldUnit1"},
                                        {0, 0, 0, 0, 0, "DisOpMultiFoldUnit"}};
// The rule for both relay bits comes first, because 0xC00000 would also satisfy the one for
// 0x800000.
constexpr BdcOptionRule kRelay[] = {{0, 0xC00000, 0, 0, 0, "OpRelayUnit2"}, {0, 0x800000, 0, 0, 0, "OpRelayUnit1"},
                                    {0, 0, 0, 0, 0, "DisOpRelayUnit"}};

// Takes the rule count from the array's size, so the argument must be the array itself and not a
// pointer.
#define ROW(f, r) {f, r, sizeof(r) / sizeof(r[0])}
constexpr BdcOptionRow kRules[] = {
    ROW("OpMachine", kMachine),         ROW("OpInTrayUnit", kInTrayUnit),     ROW("OpPunchKit", kPunchKit),
    ROW("OpSaddleKit", kSaddleKit),     ROW("OpStacker", kStacker),           ROW("OpStaplerUnit", kStaplerUnit),
    ROW("OpPerfectBinder", kPerfectBinder), ROW("OpPIInTrayUnit", kPIInTrayUnit), ROW("OpStreamPunch", kStreamPunch),
    ROW("OpCoverSheetUnit", kCoverSheet), ROW("OpMultiFoldUnit", kMultiFold), ROW("OpRelayUnit", kRelay)};
#undef ROW
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 12);

// Codes 4 and 6 share a keyword, so this table cannot be turned back from keyword to code without
// ambiguity.
constexpr BdcCodeRow kTrays[] = {{1, "InTray1"}, {2, "InTray2"}, {3, "InTray3"},     {4, "InTray4"},
                                 {5, "InTray5"}, {6, "InTray4"}, {7, "InTrayManual"}};
constexpr BdcCodeRow kSizes[] = {
    {2, "OutUserPaper"},      {259, "OutA3"},        {260, "OutA4"},          {261, "OutA5"},
    {262, "OutA6"},           {516, "OutB4_JIS"},    {517, "OutB5_JIS"},      {518, "OutB6"},
    {772, "OutB4_ISO"},       {773, "OutB5_ISO"},    {774, "OutB6_ISO"},      {1539, "Out13x19"},
    {1540, "Out12x18inch"},   {1541, "Out11x17inch"}, {1547, "Out8half14"},   {1551, "Out8half11"},
    {1556, "Out8x13"},        {1560, "Out5half8half"}, {2051, "Out8K"},       {2052, "Out16K"},
    {2323, "OutSRA3"},        {2324, "OutSRA4"},     {3137, "Out9x11inch"},   {3587, "OutJpnPostcard"},
    {16644, "OutA4Tab"},      {17935, "Out8half11Tab"},
};
static_assert(sizeof(kSizes) / sizeof(kSizes[0]) == 26);
constexpr BdcCodeRow kOrientations[] = {
    {1, "MediaTypeList_Orient_Unknown"}, {2, "MediaTypeList_Portrait"}, {3, "MediaTypeList_Landscape"}};
// The codes have gaps, so they cannot serve as array indexes.
constexpr BdcCodeRow kWeights[] = {{0, "Weight62_71"},    {33, "Weight72_80"},   {34, "Weight81_91"},
                                   {35, "Weight92_130"},  {36, "Weight131_161"}, {37, "Weight162_209"},
                                   {38, "Weight210_244"}, {65, "Weight245_300"}};
constexpr BdcCodeRow kColours[] = {{0, "ColorNoSet"}, {1, "White"}, {15, "ColorOther"}};
constexpr BdcCodeRow kHoles[] = {{0, "Punch_OFF"}, {1, "Punch_ON"}};
constexpr BdcCodeRow kMediaTypes[] = {{1, "Plain"},    {24, "Fine2"},   {25, "Fine1"}, {88, "CoatedA"},
                                      {89, "User1"},   {113, "CoatedB"}, {114, "User2"}};
constexpr BdcCodeRow kWeightUnits[] = {{0, "WeightUnit_g_m2"},         {1, "WeightUnit_kg_46x1000"},
                                       {2, "WeightUnit_kg_kikux1000"}, {3, "WeightUnit_Lb_Bondx500"},
                                       {4, "WeightUnit_Lb_Indexx500"}, {5, "WeightUnit_Lb_Cvrxl500"}};

// The length is deduced from the array type and cannot drift from the data. The rows have static
// storage, so a view stays valid after the call.
template <typename T, size_t N>
TableView<T> View(const T (&rows)[N]) {
  return {rows, N};
}

}  // namespace

TableView<ModelRow> BdcModelRows() { return View(kModels); }
TableView<OptionUnitRow> BdcOptionUnits() { return View(kUnits); }
TableView<BdcOptionRow> BdcOptionRules() { return View(kRules); }
TableView<BdcCodeRow> BdcTrayCodes() { return View(kTrays); }
TableView<BdcCodeRow> BdcPaperSizeCodes() { return View(kSizes); }
TableView<BdcCodeRow> BdcOrientationCodes() { return View(kOrientations); }
TableView<BdcCodeRow> BdcWeightCodes() { return View(kWeights); }
TableView<BdcCodeRow> BdcColourCodes() { return View(kColours); }
TableView<BdcCodeRow> BdcHoleCodes() { return View(kHoles); }
TableView<BdcCodeRow> BdcMediaTypeCodes() { return View(kMediaTypes); }
TableView<BdcCodeRow> BdcWeightUnitCodes() { return View(kWeightUnits); }

// Returns the keyword of the first row with exactly this code, or null: among the weights 36 gives
// "Weight131_161" and 40 gives null. Code 0 is a real entry in the weight, colour, hole and
// weight-unit tables, so a field read as 0 because it lies past the record's end also yields a
// keyword there.
LPCSTR LookUpBdcCode(TableView<BdcCodeRow> table, LONG code) {
  for (size_t i = 0; i < table.count; ++i) {
    if (table.rows[i].code == code) return table.rows[i].keyword;
  }
  return nullptr;
}
