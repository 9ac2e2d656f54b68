// Items: the script table (as data), script runs from ICU's script property and bidirectional
// levels from ICU's bidi algorithm, and the visual order of runs.
#include "uniscribe_internal.h"

#include <unicode/ubidi.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <vector>

namespace qxvusp {

// Index 0 is SCRIPT_UNDEFINED. langid is the primary language the script is written in.
const ScriptRow kScripts[] = {
    {USCRIPT_COMMON, HB_SCRIPT_COMMON, 0x00, false, false, ANSI_CHARSET},
    {USCRIPT_LATIN, HB_SCRIPT_LATIN, 0x09, false, false, ANSI_CHARSET},
    {USCRIPT_GREEK, HB_SCRIPT_GREEK, 0x08, false, false, GREEK_CHARSET},
    {USCRIPT_CYRILLIC, HB_SCRIPT_CYRILLIC, 0x19, false, false, RUSSIAN_CHARSET},
    {USCRIPT_ARMENIAN, HB_SCRIPT_ARMENIAN, 0x2B, false, false, DEFAULT_CHARSET},
    {USCRIPT_GEORGIAN, HB_SCRIPT_GEORGIAN, 0x37, false, false, DEFAULT_CHARSET},
    {USCRIPT_HEBREW, HB_SCRIPT_HEBREW, 0x0D, true, true, HEBREW_CHARSET},
    {USCRIPT_ARABIC, HB_SCRIPT_ARABIC, 0x01, true, true, ARABIC_CHARSET},
    {USCRIPT_SYRIAC, HB_SCRIPT_SYRIAC, 0x5A, true, true, DEFAULT_CHARSET},
    {USCRIPT_THAANA, HB_SCRIPT_THAANA, 0x65, true, true, DEFAULT_CHARSET},
    {USCRIPT_DEVANAGARI, HB_SCRIPT_DEVANAGARI, 0x39, true, false, DEFAULT_CHARSET},
    {USCRIPT_BENGALI, HB_SCRIPT_BENGALI, 0x45, true, false, DEFAULT_CHARSET},
    {USCRIPT_GURMUKHI, HB_SCRIPT_GURMUKHI, 0x46, true, false, DEFAULT_CHARSET},
    {USCRIPT_GUJARATI, HB_SCRIPT_GUJARATI, 0x47, true, false, DEFAULT_CHARSET},
    {USCRIPT_ORIYA, HB_SCRIPT_ORIYA, 0x48, true, false, DEFAULT_CHARSET},
    {USCRIPT_TAMIL, HB_SCRIPT_TAMIL, 0x49, true, false, DEFAULT_CHARSET},
    {USCRIPT_TELUGU, HB_SCRIPT_TELUGU, 0x4A, true, false, DEFAULT_CHARSET},
    {USCRIPT_KANNADA, HB_SCRIPT_KANNADA, 0x4B, true, false, DEFAULT_CHARSET},
    {USCRIPT_MALAYALAM, HB_SCRIPT_MALAYALAM, 0x4C, true, false, DEFAULT_CHARSET},
    {USCRIPT_SINHALA, HB_SCRIPT_SINHALA, 0x5B, true, false, DEFAULT_CHARSET},
    {USCRIPT_THAI, HB_SCRIPT_THAI, 0x1E, true, false, THAI_CHARSET},
    {USCRIPT_LAO, HB_SCRIPT_LAO, 0x54, true, false, DEFAULT_CHARSET},
    {USCRIPT_TIBETAN, HB_SCRIPT_TIBETAN, 0x51, true, false, DEFAULT_CHARSET},
    {USCRIPT_MYANMAR, HB_SCRIPT_MYANMAR, 0x55, true, false, DEFAULT_CHARSET},
    {USCRIPT_KHMER, HB_SCRIPT_KHMER, 0x53, true, false, DEFAULT_CHARSET},
    {USCRIPT_MONGOLIAN, HB_SCRIPT_MONGOLIAN, 0x50, true, false, DEFAULT_CHARSET},
    {USCRIPT_ETHIOPIC, HB_SCRIPT_ETHIOPIC, 0x5E, false, false, DEFAULT_CHARSET},
    {USCRIPT_HANGUL, HB_SCRIPT_HANGUL, 0x12, true, false, HANGUL_CHARSET},
    {USCRIPT_HAN, HB_SCRIPT_HAN, 0x11, false, false, SHIFTJIS_CHARSET},
    {USCRIPT_HIRAGANA, HB_SCRIPT_HIRAGANA, 0x11, false, false, SHIFTJIS_CHARSET},
    {USCRIPT_KATAKANA, HB_SCRIPT_KATAKANA, 0x11, false, false, SHIFTJIS_CHARSET},
    {USCRIPT_BOPOMOFO, HB_SCRIPT_BOPOMOFO, 0x04, false, false, CHINESEBIG5_CHARSET},
};
// The count has to be taken here, where the array's size is known; the header declares the array
// without one.
const int kScriptCount = int(sizeof(kScripts) / sizeof(kScripts[0]));

// Returns the script's row number, which ScriptItemize stores as eScript and ScriptShape uses to
// index kScripts, so row order and indexes must stay in step.
int ScriptIndex(int uscript) {
  // The search starts at 1 because 0 doubles as the answer for common characters and for scripts
  // without a row.
  for (int i = 1; i < kScriptCount; i++)
    if (kScripts[i].uscript == uscript) return i;
  return 0;
}

}  // namespace qxvusp

using namespace qxvusp;

extern "C" {

// Returns a pointer to static data that the caller must not free. Entry i describes kScripts[i],
// so an item's eScript indexes it directly.
HRESULT ScriptGetProperties(const SCRIPT_PROPERTIES*** properties, int* scriptCount) {
  static SCRIPT_PROPERTIES table[sizeof(kScripts) / sizeof(kScripts[0])];
  static const SCRIPT_PROPERTIES* pointers[sizeof(kScripts) / sizeof(kScripts[0])];
  // The initializer of a function-local static runs once, even with concurrent first calls, so the
  // tables are filled before anyone reads them.
  static bool built = [] {
    for (int i = 0; i < kScriptCount; i++) {
      SCRIPT_PROPERTIES p{};
      p.langid = kScripts[i].langid;
      p.fComplex = kScripts[i].complex;
      p.bCharSet = kScripts[i].charset;
      // These four scripts are written without spaces between words, so line breaks need a
      // dictionary or similar analysis.
      p.fNeedsWordBreaking = kScripts[i].uscript == USCRIPT_THAI || kScripts[i].uscript == USCRIPT_LAO ||
                             kScripts[i].uscript == USCRIPT_KHMER || kScripts[i].uscript == USCRIPT_MYANMAR;
      p.fNeedsCaretInfo = p.fNeedsWordBreaking;
      p.fClusterSizeVaries = kScripts[i].complex;
      table[i] = p;
      pointers[i] = &table[i];
    }
    return true;
  }();
  (void)built;
  if (!properties && !scriptCount) return E_INVALIDARG;
  if (properties) *properties = pointers;
  if (scriptCount) *scriptCount = kScriptCount;
  return S_OK;
}

// Splits the text into items of one script and one level in three stages: levels from ICU, a
// script for each unit, then a cut wherever either changes.
HRESULT ScriptItemize(const WCHAR* chars, int count, int maxItems, const SCRIPT_CONTROL* control,
                      const SCRIPT_STATE* state, SCRIPT_ITEM* items, int* itemCount) {
  // At least two slots are needed, one for an item and one for the end marker.
  if (!chars || count <= 0 || !items || maxItems < 2) return E_INVALIDARG;
  const UChar* text = reinterpret_cast<const UChar*>(chars);
  // Bidirectional levels over the paragraph.
  std::vector<UBiDiLevel> levels(size_t(count), 0);
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(count, 0, &err);
  if (U_FAILURE(err)) return E_OUTOFMEMORY;
  // Only the parity of the caller's level counts, so the paragraph starts at 0 or 1 and its
  // direction is never guessed from the text.
  UBiDiLevel base = state ? UBiDiLevel(state->uBidiLevel & 1) : 0;
  ubidi_setPara(bidi, text, count, base, nullptr, &err);
  if (U_SUCCESS(err)) {
    const UBiDiLevel* lv = ubidi_getLevels(bidi, &err);
    if (U_SUCCESS(err))
      for (int i = 0; i < count; i++) levels[size_t(i)] = lv[i];
  }
  // Closing comes before the error test so that the failure path releases the object too; the
  // levels have been copied by now.
  ubidi_close(bidi);
  if (U_FAILURE(err)) return E_FAIL;
  // Script of each unit; common and inherited characters join the script around them.
  std::vector<int> scripts(size_t(count), 0);
  for (int i = 0; i < count;) {
    UChar32 c;
    int start = i;
    // U16_NEXT moves i by one unit or by two for a surrogate pair, and the loop below gives both
    // halves the same script so that no item splits them.
    U16_NEXT(text, i, count, c);
    UErrorCode e = U_ZERO_ERROR;
    int sc = uscript_getScript(c, &e);
    if (U_FAILURE(e)) sc = USCRIPT_COMMON;
    for (int k = start; k < i; k++) scripts[size_t(k)] = sc;
  }
  // Neutral characters (common, inherited) join the script before them when they share its
  // level, else the script after them, so that a space between two directions goes with the
  // run of its own level.
  auto neutral = [](int sc) { return sc == USCRIPT_COMMON || sc == USCRIPT_INHERITED || sc == USCRIPT_UNKNOWN; };
  // Marks the neutral characters that have not yet found a script.
  std::vector<bool> open(size_t(count), false);
  for (int i = 0; i < count; i++) {
    if (!neutral(scripts[size_t(i)])) continue;
    // The script before may itself have been inherited, so a whole row of neutrals is settled from
    // left to right.
    if (i > 0 && levels[size_t(i - 1)] == levels[size_t(i)] && !open[size_t(i - 1)]) scripts[size_t(i)] = scripts[size_t(i - 1)];
    else open[size_t(i)] = true;
  }
  // Running backwards lets a row of neutrals pass the following script along from its right end.
  for (int i = count - 1; i >= 0; i--) {
    if (!open[size_t(i)]) continue;
    if (i + 1 < count && levels[size_t(i + 1)] == levels[size_t(i)] && !open[size_t(i + 1)]) {
      scripts[size_t(i)] = scripts[size_t(i + 1)];
      open[size_t(i)] = false;
    }
  }
  // What is still open takes the script before it even across a level change. Digits at the end of
  // Hebrew text sit at level 2 beside level 1, so they get the Hebrew script but an item of their
  // own. A leading neutral has nothing before it and ends up as script 0.
  for (int i = 1; i < count; i++)
    if (open[size_t(i)]) scripts[size_t(i)] = scripts[size_t(i - 1)];
  // Items break where the script or the level changes.
  int n = 0;
  for (int i = 0; i < count; i++) {
    if (i > 0 && scripts[size_t(i)] == scripts[size_t(i - 1)] && levels[size_t(i)] == levels[size_t(i - 1)]) continue;
    // One slot is held back for the end marker: maxItems 3 allows two items.
    if (n + 1 >= maxItems) return E_OUTOFMEMORY;
    SCRIPT_ITEM it{};
    it.iCharPos = i;
    it.a.eScript = WORD(ScriptIndex(scripts[size_t(i)]));
    // Odd levels run right to left.
    it.a.fRTL = levels[size_t(i)] & 1;
    it.a.fLayoutRTL = levels[size_t(i)] & 1;
    it.a.s.uBidiLevel = levels[size_t(i)] & 0x1F;
    if (state) it.a.s.fInhibitLigate = state->fInhibitLigate;
    items[n++] = it;
  }
  // The end marker lets a caller compute every item's length as the next iCharPos minus its own.
  // itemCount does not include it.
  SCRIPT_ITEM end{};
  end.iCharPos = count;
  items[n] = end;
  if (itemCount) *itemCount = n;
  (void)control;
  return S_OK;
}

// Either output may be null, so a caller can ask for just one of the two mappings.
HRESULT ScriptLayout(int runs, const BYTE* levels, int* visualToLogical, int* logicalToVisual) {
  if (runs <= 0 || !levels) return E_INVALIDARG;
  std::vector<int32_t> v2l(static_cast<size_t>(runs));
  // v2l[i] is the logical run shown at visual place i. Levels {1, 2, 2} give {1, 2, 0}: the level
  // 2 pair is reversed first, then the whole line.
  ubidi_reorderVisual(levels, runs, v2l.data());
  for (int i = 0; i < runs; i++) {
    if (visualToLogical) visualToLogical[i] = v2l[size_t(i)];
    // This is the inverse mapping; the same example gives {2, 0, 1}.
    if (logicalToVisual) logicalToVisual[v2l[size_t(i)]] = i;
  }
  return S_OK;
}

}  // extern "C"
