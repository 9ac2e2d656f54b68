// The shared machinery of the summary builders: fields of the preset's private block named by
// their members, the option lists and display tables a value is named from, the line kinds,
// and the rows of a tab as data.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "dialogmodel.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "settingsrecord.h"
#include "windows.h"

namespace summary {

constexpr int kTextChars = 260;  // captions and composed values: 259 characters and the end

// A field of the private block: where it stands, how wide it is and whether it is signed.
struct Field {
  WORD offset;
  WORD width;  // bytes; 0: no field
  bool isSigned;
};

template <class T>
constexpr bool kSignedField = std::is_signed_v<std::remove_all_extents_t<std::remove_reference_t<T>>>;

#define SF(member)                                                                        \
  (::summary::Field{static_cast<WORD>(offsetof(DocDMode, member)),                       \
                    static_cast<WORD>(sizeof(std::declval<DocDMode&>().member)),          \
                    ::summary::kSignedField<decltype(std::declval<DocDMode&>().member)>})
constexpr Field kNoField{0, 0, false};

// A field's value widened with its own signedness.
LONG ReadField(const DocDMode* doc, Field field);
// A wide text field copied out (at most size - 1 characters).
void ReadTextField(const DocDMode* doc, Field field, LPWSTR out, int size);

// Where an option value is named from: an option list of the feature record (by the section it
// was read from) or an option display table (by name).
enum class SourceKind : BYTE { None, List, Table };
struct Source {
  SourceKind kind;
  LPCSTR name;
};
constexpr Source List(LPCSTR name) { return Source{SourceKind::List, name}; }
constexpr Source Table(LPCSTR name) { return Source{SourceKind::Table, name}; }
constexpr Source kNoSource{SourceKind::None, nullptr};

// The rows of a source: the first row, the stride and where the display name stands; rows
// null when the source is empty or unknown.
struct Rows {
  const BYTE* rows;
  DWORD stride;
  DWORD nameOffset;
  DWORD nameChars;
};
Rows RowsOf(const FeatureRecord* record, const Source& source);
// The row at index (null at or past the end row).
const OptionEntry* RowAt(const Rows& rows, DWORD index);
const OptionEntry* RowByValue(const Rows& rows, LONG value);
const OptionEntry* RowByKey(const Rows& rows, LPCSTR key);
void RowName(const Rows& rows, const OptionEntry* row, LPWSTR out, int size);
// The display name of the first row whose value is `value`; empty when none.
void OptionText(const FeatureRecord* record, const Source& source, LONG value, LPWSTR out, int size);

// The lines of one tab as they are added: the line index counts up from 0.
struct Lines {
  HWND list;
  const PageContext* context;
  const SettingsRecord* record;
  const DocDMode* doc;
  const FeatureRecord* model;
  int next = 0;

  LONG Get(Field field) const { return ReadField(doc, field); }
  // Adds a line with the caption of `key`; its index.
  int Add(LPCSTR key, int indent, int hasSwitch = 0, int switchOn = 0);
  // Adds a line whose caption is the text itself.
  int AddNamed(LPCWSTR caption, int indent);
  void Separator();
  void Value(int line, int column, LPCWSTR text) const;
  void Word(int line, int column, LPCSTR key) const;
  void Option(int line, const Source& source, LONG value) const;
  void Number(int line, LONG value) const;
};

// The kinds of a table line.
enum class Kind : BYTE {
  Heading,      // caption only
  Switch,       // caption and switch image of `field`
  Option,       // name of `field` in `source`; a switch image when `switchField` is set
  Number,       // "%d" of `field`
  Text,         // the wide text of `field`
  Tenths,       // fixed-point writers of the units library
  Hundredths,
  Thousandths,
  Choice,       // `words[1]` when `field` is not 0, else `words[0]`
};

typedef bool (*Condition)(const Lines& lines);

struct Row {
  LPCSTR key;
  BYTE indent;
  Kind kind;
  Field field;
  Source source = kNoSource;
  Field switchField = kNoField;
  Condition shown = nullptr;  // null: always
  LPCSTR words[2] = {nullptr, nullptr};
};

// Adds the rows whose condition holds, in order.
void AddRows(Lines& lines, const Row* rows, size_t count);
template <size_t N>
void AddRows(Lines& lines, const Row (&rows)[N]) {
  AddRows(lines, rows, N);
}
// Adds one row (its condition is not asked).
int AddRow(Lines& lines, const Row& row);

// A tab builder's frame: redraw off and the lines deleted, the builder's lines, the columns
// sized, the separators filled when asked, redraw on.
void BuildTab(const PageContext* context, HWND list, const SettingsRecord* record, bool separators,
              void (*add)(Lines& lines));

// Entry-paper text of a selection record (its name when its index is not 0, else empty).
void EntryPaperText(const DocDMode* doc, size_t offset, LPWSTR out, int size);

// A size in inches for a paper line: thousandths (MFP figure type) or hundredths of an inch,
// fraction without trailing zeros.
void FormatInchFigure(LONG value, bool mfp, LPWSTR out, int size);
// Whole millimetres with a tenth only when it is not 0 (value in tenths).
void FormatMmTenths(LONG tenths, LPWSTR out, int size);
bool ModelFigureIsMfp(const FeatureRecord* record);
// Whether the model's colour-setting dialog is the object kind ("Dlg_ColorSetting" TYPE7), which
// the feature record cannot tell apart: read from the data file with the definition table.
bool SummaryObjectColourSettings();
// A text from a data file used as a format of numbers: each "%d" takes the next number, "%%" is a
// percent sign, anything else stands as it is.
void FormatNumbers(LPCWSTR format, const LONG* numbers, int count, LPWSTR out, int size);

}  // namespace summary
