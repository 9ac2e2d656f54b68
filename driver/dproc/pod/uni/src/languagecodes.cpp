// The language-code texts by language id, searched in table order.
#include "smallutils.h"

namespace {

const LanguageCode kLanguages[] = {
    {9, "EN"},      {1033, "EN-US"}, {2057, "EN-GB"}, {12, "FR"},  {7, "DE"},   {16, "IT"},
    {10, "ES"},     {17, "JA"},      {2052, "ZH-CN"}, {1028, "ZH-TW"}, {18, "KO"}, {5, "CS"},
    {13, "HE"},     {14, "HU"},      {21, "PL"},      {22, "PT"},  {1046, "PT-BR"}, {2070, "PT-PT"},
    {25, "RU"},     {27, "SK"},      {1, "AR"},       {6, "DA"},   {29, "SV"},  {11, "FI"},
    {20, "NO"},     {19, "NL"},      {24, "RO"},      {31, "TR"},  {8, "EL"},   {39, "LT"},
    {37, "ET"},     {38, "LV"},      {36, "SL"},      {34, "UK"},  {26, "HR"},  {62, "MS"},
    {33, "ID"},     {30, "TH"},      {42, "VI"},      {32, "UR"},  {57, "HI"},  {80, "MN"},
    {54, "AF"},     {3, "CA"},       {41, "FA"},      {35, "BE"},  {2, "BG"},   {58, "MT"},
    {15, "IS"},
};
// The build stops when a row is added or lost without this number being changed as well.
static_assert(sizeof kLanguages / sizeof kLanguages[0] == 49);

}  // namespace

// The count may be null when the caller wants just the rows; the table has no end row, so walking
// it needs the count.
const LanguageCode* LanguageCodeTable(DWORD* count) {
  if (count) *count = sizeof kLanguages / sizeof kLanguages[0];
  return kLanguages;
}

// The id must match exactly, with no fall back from a regional id to its main language: 1033 gives
// "EN-US", while 1031 gives null although 7 ("DE") is listed. The text is a constant that the
// caller must not free.
LPCSTR GetLanguageCodeText(LONG languageId) {
  for (const LanguageCode& l : kLanguages)
    if (l.id == languageId) return l.code;
  return nullptr;
}
