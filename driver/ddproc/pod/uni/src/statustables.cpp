/*
 * Holds the fixed tables that translate what a device reports, as keys and values in text, into
 * the names of options, trays and media. Option rules pair up to four key and value conditions
 * with a result name, tray rows list the keys that describe one tray, and the code tables map
 * single reported values. All of it is constant data built at compile time; the functions at the
 * end hand out each table as a view with its row count, and the searching is left to their
 * callers.
 */
#include "statustables.h"

// The unit model names the devices report for their optional units.
#define LCT_UNIT "LCT-5300"
#define PAPER_FEED_UNIT "PFU-5300"
#define PUNCH_KIT_1 "PK-5310"
#define PUNCH_KIT_2_3HOLE "PK-5320-3H"
#define PUNCH_KIT_2_4HOLE "PK-5320-4H"
#define PUNCH_KIT_3 "PK-5330"
#define SADDLE_KIT "SK-5300"
#define STACKER "HCS-5300"
#define STACKER_DOUBLE "HCS-5300x2"
#define FINISHER_1 "FS-5310"
#define FINISHER_2 "FS-5320"
#define FINISHER_3 "FS-5330"
#define FOLDER_3HOLE "FD-5300-3H"
#define FOLDER_4HOLE "FD-5300-4H"
#define INSERTER "PI-5300"

namespace {

// N fills the unused ones of a rule's four condition slots and C writes one condition. Both are
// undefined after the rules; a surviving N would also replace the template parameter of that name
// in View and break the build.
#define N {nullptr, nullptr}
#define C(k, v) {k, v}

// Both model names lead to the same option. This is the one rule table that does not end in a row
// without conditions.
constexpr StatusOptionRule kMachine[] = {{{C("MODEL", "T5300Series"), N, N, N}, "OpMachine1"},
                                         {{C("MODEL", "T5300PSeries"), N, N, N}, "OpMachine1"}};
// The rule that asks for two conditions stands ahead of those that ask for one of them. In a
// search from the top, a device with LCT_UNIT and an enabled BYPASSKIT gives OpInTrayUnit4; with
// the order turned round it would stop at OpInTrayUnit2.
constexpr StatusOptionRule kInTrayUnit[] = {{{C("INTRAY", LCT_UNIT), C("BYPASSKIT", "ENABLE"), N, N}, "OpInTrayUnit4"},
                                            {{C("PFUNIT", PAPER_FEED_UNIT), N, N, N}, "OpInTrayUnit1"},
                                            {{C("INTRAY", LCT_UNIT), N, N, N}, "OpInTrayUnit2"},
                                            {{C("BYPASSKIT", "ENABLE"), N, N, N}, "OpInTrayUnit3"},
                                            {{N, N, N, N}, "DisOpInTrayUnit"},
                                            {{N, N, N, N}, "DisOpInTrayUnit"},
                                            {{N, N, N, N}, "DisOpInTrayUnit"}};
// The last row has no conditions and so can serve as the result when no kit above it matches. It
// has to stay last, or a search from the top would never get past it.
constexpr StatusOptionRule kPunchKit[] = {{{C("PUNCHKIT", PUNCH_KIT_1), N, N, N}, "OpPunchKit1"},
                                          {{C("PUNCHKIT", PUNCH_KIT_2_3HOLE), N, N, N}, "OpPunchKit2"},
                                          {{C("PUNCHKIT", PUNCH_KIT_2_4HOLE), N, N, N}, "OpPunchKit3"},
                                          {{C("PUNCHKIT", PUNCH_KIT_3), N, N, N}, "OpPunchKit4"},
                                          {{N, N, N, N}, "DisOpPunchKit"}};
// These result names lack the Op that their row name OpSaddleKit has. They are plain strings, so
// the compiler does not notice a spelling that differs from the reader's.
constexpr StatusOptionRule kSaddleKit[] = {{{C("SADDLEKIT", SADDLE_KIT), N, N, N}, "SaddleKit1"},
                                           {{N, N, N, N}, "DisSaddleKit"}};
// The text of STACKER is also the beginning of STACKER_DOUBLE's, so the two rows can be told apart
// only by comparing whole strings.
constexpr StatusOptionRule kStacker[] = {{{C("LARGESTACKERKIT", STACKER), N, N, N}, "OpStacker1"},
                                         {{C("LARGESTACKERKIT", STACKER_DOUBLE), N, N, N}, "OpStacker3"},
                                         {{N, N, N, N}, "DisOpStacker"}};
// The number in the macro is not the number of the option: FINISHER_2 gives OpStaplerUnit3 and
// FINISHER_3 gives OpStaplerUnit2.
constexpr StatusOptionRule kStaplerUnit[] = {{{C("STAPLEKIT", FINISHER_1), N, N, N}, "OpStaplerUnit1"},
                                             {{C("STAPLEKIT", FINISHER_2), N, N, N}, "OpStaplerUnit3"},
                                             {{C("STAPLEKIT", FINISHER_3), N, N, N}, "OpStaplerUnit2"},
                                             {{N, N, N, N}, "DisOpStaplerUnit"}};
constexpr StatusOptionRule kPerfectBinder[] = {{{C("PERFECTBINDKIT", "ENABLE"), N, N, N}, "OpPerfectBinder1"},
                                               {{N, N, N, N}, "DisOpPerfectBinder"}};
constexpr StatusOptionRule kStreamPunch[] = {{{C("SMARTPUNCHUNIT", "ENABLE"), N, N, N}, "OpStreamPunch1"},
                                             {{N, N, N, N}, "DisOpStreamPunch"}};
// Reads the same PUNCHKIT key as kPunchKit. A folder reported there matches none of the punch
// kits, which leaves that table with its last row, DisOpPunchKit; a punch kit does the same to
// this one.
constexpr StatusOptionRule kMultiFold[] = {{{C("PUNCHKIT", FOLDER_3HOLE), N, N, N}, "OpMultiFoldUnit1"},
                                           {{C("PUNCHKIT", FOLDER_4HOLE), N, N, N}, "OpMultiFoldUnit2"},
                                           {{N, N, N, N}, "DisOpMultiFoldUnit"}};
constexpr StatusOptionRule kCoverSheet[] = {{{C("PI", INSERTER), N, N, N}, "OpCoverSheetUnit1"},
                                            {{N, N, N, N}, "DisOpCoverSheetUnit"}};
constexpr StatusOptionRule kRelay[] = {{{C("RELAYUNIT", "ENABLE"), N, N, N}, "OpRelayUnit1"},
                                       {{N, N, N, N}, "DisOpRelayUnit"}};
#undef N
#undef C

// The count is taken from the array itself, so a rule added to a table is counted without further
// change. The argument must be an array and not a pointer, whose size would give a wrong count.
#define ROW(f, r) {f, r, sizeof(r) / sizeof(r[0])}
constexpr StatusOptionRow kOptions[] = {
    ROW("OpMachine", kMachine),           ROW("OpInTrayUnit", kInTrayUnit),   ROW("OpPunchKit", kPunchKit),
    ROW("OpSaddleKit", kSaddleKit),       ROW("OpStacker", kStacker),         ROW("OpStaplerUnit", kStaplerUnit),
    ROW("OpPerfectBinder", kPerfectBinder), ROW("OpStreamPunch", kStreamPunch), ROW("OpMultiFoldUnit", kMultiFold),
    ROW("OpCoverSheetUnit", kCoverSheet), ROW("OpRelayUnit", kRelay)};
#undef ROW
// Adding or removing an option stops the build here until the number is changed as well.
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == 11);

// #n turns the number into text, which joins the literals beside it: TRAY("InTray1", 1) yields
// "TRAY1PAPERSIZE", "TRAY1PAPERDIRECTION" and so on.
#define TRAY(t, n)                                                                                        \
  {t, "TRAY" #n "PAPERSIZE", "TRAY" #n "PAPERDIRECTION", "TRAY" #n "PAPERTYPE", "TRAY" #n "PAPERWEIGHT", \
   "TRAY" #n "PAPERCOLOR", "TRAY" #n "PAPERHOLE", "TRAY" #n "PAPERSECONDSIDE"}
// Eight trays share six sets of keys: InTrayLCT reads the TRAY5 keys like InTray5, and
// InTrayManual the TRAY6 keys like InTray6.
constexpr StatusTrayRow kTrays[] = {TRAY("InTray1", 1), TRAY("InTray2", 2), TRAY("InTray3", 3),
                                    TRAY("InTray4", 4), TRAY("InTray5", 5), TRAY("InTray6", 6),
                                    TRAY("InTrayLCT", 5), TRAY("InTrayManual", 6)};
#undef TRAY

// The reported code is on the left, the name it becomes on the right. Similar codes need care:
// "B5" becomes B5_ISO, while the JIS size is reported as "JISB5" and becomes B5_JIS.
constexpr StatusCodeRow kSizes[] = {
    {"A3", "A3"},
    {"A4", "A4"},
    {"A5", "A5"},
    {"A6", "A6"},
    {"JISB4", "B4_JIS"},
    {"JISB5", "B5_JIS"},
    {"JISB6", "B6"},
    {"B5", "B5_ISO"},
    {"C5", "EnvelopeC5"},
    {"P220MMX330MM", "220330mm"},
    {"P12X18", "12x18inch"},
    {"LEDGER", "11x17inch"},
    {"LEGAL", "8half14"},
    {"8HALFX13", "8half13"},
    {"LETTER", "8half11"},
    {"P8QUATX13", "8qtr13"},
    {"8EIGHTHX13QUAT", "8hq13qtr"},
    {"P8X13", "8x13"},
    {"EXECUTIVE", "7qtr10half"},
    {"INVOICE", "5half8half"},
    {"ROC8K", "8K"},
    {"ROC16K", "16K"},
    {"DL", "EnvelopeDL"},
    {"MONARCH", "EnvelopeMonarch"},
    {"COM10", "Envelope10"},
    {"JPOST", "JpnPostcard"},
    {"POST4X6", "4x6PostCard"},
    {"WIDEA3", "A3W"},
    {"WIDEA4", "A4W"},
    {"WIDEA5", "A5W"},
    {"WIDEJISB4", "B4W"},
    {"WIDEJISB5", "B5W"},
    {"WIDEP11X17", "11x17W"},
    {"WIDEP8HALFX11", "8half11W"},
    {"WIDEP5HALFX8HALF", "5half8halfW"},
};
static_assert(sizeof(kSizes) / sizeof(kSizes[0]) == 35);

constexpr StatusCodeRow kDirections[] = {{"LEF", "MediaTypeList_Portrait"}, {"SEF", "MediaTypeList_Landscape"}};

// For one paper type, the rows marked ON stand ahead of the unmarked row, as Thick1_2nd does
// before Thick1. Keep that order when adding types, since a search from the top could otherwise
// settle on the general row first.
constexpr StatusTypeRow kTypes[] = {
    {"PAPER", "ON", "", "Color"},         {"PAPER", "", "ON", "PlainPaper2nd"}, {"PAPER", "", "", "Plain"},
    {"SPECIAL", "", "", "Special"},       {"ENVELOPE", "", "", "Envelope"},     {"LETTERHEAD", "", "", "Letterhead"},
    {"SINGLESIDEDONLY", "", "", "SingleSided"}, {"THICK", "", "ON", "Thick1_2nd"}, {"THICK", "", "", "Thick1"},
    {"THICK2", "", "ON", "Thick2_2nd"},   {"THICK2", "", "", "Thick2"},         {"THICK3", "", "ON", "Thick3_2nd"},
    {"THICK3", "", "", "Thick3"},         {"THICK4", "", "ON", "Thick4_2nd"},   {"THICK4", "", "", "Thick4"},
    {"TRANSPARENCY", "", "", "OHP"},
};
static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == 16);

// This table and the next two hold one row each, so NoSettingW, ColorNoSet and Punch_OFF are the
// only names they can supply.
constexpr StatusCodeRow kWeights[] = {{"", "NoSettingW"}};
constexpr StatusCodeRow kColours[] = {{"", "ColorNoSet"}};
constexpr StatusCodeRow kHoles[] = {{"", "Punch_OFF"}};

// Takes the array by reference, so the compiler supplies the row count and a mere pointer is
// refused. The arrays are static, so the rows stay valid after the call returns.
template <typename T, size_t N>
TableView<T> View(const T (&rows)[N]) {
  return {rows, N};
}

}  // namespace

// The same two names are written out in the conditions of kMachine; a new model has to be entered
// in both places.
const LPCSTR kStatusModels[2] = {"T5300Series", "T5300PSeries"};

// The arrays are local to this source file, so other code reaches them through these functions.
TableView<StatusOptionRow> StatusOptionNameTable() { return View(kOptions); }
TableView<StatusTrayRow> StatusTrayTable() { return View(kTrays); }
TableView<StatusCodeRow> StatusSizeCodes() { return View(kSizes); }
TableView<StatusCodeRow> StatusDirectionCodes() { return View(kDirections); }
TableView<StatusTypeRow> StatusTypeCodes() { return View(kTypes); }
TableView<StatusCodeRow> StatusWeightCodes() { return View(kWeights); }
TableView<StatusCodeRow> StatusColourCodes() { return View(kColours); }
TableView<StatusCodeRow> StatusHoleCodes() { return View(kHoles); }
