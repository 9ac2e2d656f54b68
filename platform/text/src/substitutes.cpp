// The substitution table: Windows face names that are not installed here, and the installed
// families that stand in for them (first installed candidate wins).
#include "qxvfonts.h"

namespace qxvfonts {

namespace {
// Maps a requested face name to an ordered list of families that can stand in for it. Resolve in
// resolve.cpp walks the list SubstitutesFor returns and keeps the first family that has faces in
// the catalogue, so the order inside a row is the order of preference. Nothing here checks what is
// installed. The lookup stops at the first matching row, so a second row for the same name would
// have no effect. "Calibri", for example, tries Carlito, then Liberation Sans, then DejaVu Sans.
const Substitution kTable[] = {
    // Western sans-serif faces
    {u"Arial", {u"Liberation Sans", u"DejaVu Sans"}},
    {u"Arial Narrow", {u"Liberation Sans Narrow", u"Liberation Sans", u"DejaVu Sans Condensed"}},
    {u"Arial Unicode MS", {u"DejaVu Sans", u"Liberation Sans"}},
    {u"Helvetica", {u"Liberation Sans", u"DejaVu Sans"}},
    {u"Microsoft Sans Serif", {u"Liberation Sans", u"DejaVu Sans"}},
    {u"MS Sans Serif", {u"Liberation Sans", u"DejaVu Sans"}},
    {u"MS Shell Dlg", {u"Liberation Sans", u"DejaVu Sans"}},
    {u"MS Shell Dlg 2", {u"DejaVu Sans", u"Liberation Sans"}},
    {u"Tahoma", {u"DejaVu Sans", u"Liberation Sans"}},
    {u"Verdana", {u"DejaVu Sans", u"Liberation Sans"}},
    {u"Segoe UI", {u"Liberation Sans", u"DejaVu Sans"}},
    {u"Calibri", {u"Carlito", u"Liberation Sans", u"DejaVu Sans"}},
    {u"Trebuchet MS", {u"DejaVu Sans", u"Liberation Sans"}},
    {u"Century Gothic", {u"URW Gothic", u"DejaVu Sans"}},
    {u"System", {u"Liberation Sans", u"DejaVu Sans"}},
    // Western serif faces
    {u"Times New Roman", {u"Liberation Serif", u"DejaVu Serif"}},
    {u"Times", {u"Liberation Serif", u"DejaVu Serif"}},
    {u"MS Serif", {u"Liberation Serif", u"DejaVu Serif"}},
    {u"Century", {u"C059", u"Liberation Serif", u"DejaVu Serif"}},
    {u"Century Schoolbook", {u"C059", u"Liberation Serif", u"DejaVu Serif"}},
    {u"Cambria", {u"Caladea", u"Liberation Serif", u"DejaVu Serif"}},
    {u"Georgia", {u"DejaVu Serif", u"Liberation Serif"}},
    {u"Book Antiqua", {u"P052", u"Liberation Serif"}},
    {u"Palatino Linotype", {u"P052", u"Liberation Serif"}},
    {u"Bookman Old Style", {u"URW Bookman", u"Liberation Serif"}},
    // Fixed-pitch faces
    {u"Courier New", {u"Liberation Mono", u"DejaVu Sans Mono"}},
    {u"Courier", {u"Liberation Mono", u"DejaVu Sans Mono"}},
    {u"Lucida Console", {u"DejaVu Sans Mono", u"Liberation Mono"}},
    {u"Consolas", {u"DejaVu Sans Mono", u"Liberation Mono"}},
    {u"Terminal", {u"Liberation Mono", u"DejaVu Sans Mono"}},
    {u"Fixedsys", {u"Liberation Mono", u"DejaVu Sans Mono"}},
    // Symbol faces
    {u"Symbol", {u"Standard Symbols PS", u"DejaVu Sans"}},
    {u"Wingdings", {u"D050000L", u"DejaVu Sans"}},
    // Japanese gothic faces
    {u"MS Gothic", {u"IPAGothic", u"IPAPGothic"}},
    {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", {u"IPAGothic", u"IPAPGothic"}},                // ＭＳ ゴシック
    {u"MS PGothic", {u"IPAPGothic", u"IPAGothic"}},
    {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", {u"IPAPGothic", u"IPAGothic"}},          // ＭＳ Ｐゴシック
    {u"MS UI Gothic", {u"IPAPGothic", u"IPAGothic"}},
    {u"Meiryo", {u"IPAPGothic", u"IPAGothic"}},
    {u"\u30E1\u30A4\u30EA\u30AA", {u"IPAPGothic", u"IPAGothic"}},                              // メイリオ
    {u"Meiryo UI", {u"IPAPGothic", u"IPAGothic"}},
    {u"Yu Gothic", {u"IPAPGothic", u"IPAGothic"}},
    {u"Yu Gothic UI", {u"IPAPGothic", u"IPAGothic"}},
    {u"\u6E38\u30B4\u30B7\u30C3\u30AF", {u"IPAPGothic", u"IPAGothic"}},                        // 游ゴシック
    // Japanese mincho faces
    {u"MS Mincho", {u"IPAMincho", u"IPAPMincho", u"IPAGothic"}},
    {u"\uFF2D\uFF33 \u660E\u671D", {u"IPAMincho", u"IPAPMincho", u"IPAGothic"}},               // ＭＳ 明朝
    {u"MS PMincho", {u"IPAPMincho", u"IPAMincho", u"IPAPGothic"}},
    {u"\uFF2D\uFF33 \uFF30\u660E\u671D", {u"IPAPMincho", u"IPAMincho", u"IPAPGothic"}},        // ＭＳ Ｐ明朝
    {u"Yu Mincho", {u"IPAPMincho", u"IPAMincho", u"IPAPGothic"}},
    // Chinese faces: the Japanese fonts carry the common Han characters
    {u"SimSun", {u"IPAMincho", u"IPAGothic"}},
    {u"SimHei", {u"IPAGothic", u"IPAPGothic"}},
    {u"MingLiU", {u"IPAMincho", u"IPAGothic"}},
    {u"PMingLiU", {u"IPAPMincho", u"IPAPGothic"}},
    {u"Microsoft YaHei", {u"IPAPGothic", u"IPAGothic"}},
    {u"Microsoft JhengHei", {u"IPAPGothic", u"IPAGothic"}},
};
}  // namespace

// Hands out the static table itself, not a copy, so the pointer stays valid while the program
// runs. count receives the number of rows, not of candidates, and is written without a test, so it
// must not be null.
const Substitution* SubstitutionTable(size_t* count) {
  *count = sizeof(kTable) / sizeof(kTable[0]);
  return kTable;
}

// Copies the matching row's candidates in order. A face without a row gives an empty list, and
// Resolve then goes on to fontconfig's aliases.
std::vector<std::u16string> SubstitutesFor(const std::u16string& face) {
  std::vector<std::u16string> out;
  for (const Substitution& row : kTable) {
    // The Japanese spellings in the table have rows of their own, because each row is compared
    // under one name only.
    if (!SameName(face, row.windowsFace)) continue;
    for (const char16_t* c : row.candidates) {
      // A row with fewer candidates than the array has slots leaves the rest null, so the first
      // null ends the list: "Tahoma" yields two names and "Arial Narrow" three.
      if (!c) break;
      out.emplace_back(c);
    }
    // One row answers the request; candidates of different rows are never merged.
    break;
  }
  return out;
}

}  // namespace qxvfonts
