// Complex-script itemising, shaping and placing in the Uniscribe shape: items by script and
// bidirectional level, glyphs with logical clusters, advances and offsets, font script and
// language tags and single-glyph substitution by OpenType feature. HarfBuzz shapes, ICU
// supplies the bidirectional levels and the scripts.
#pragma once

#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

// The top bit of 0x80040200 is set, so the cast to HRESULT gives a negative value and FAILED()
// holds for it.
#define USP_E_SCRIPT_NOT_IN_FONT ((HRESULT)0x80040200L)
#define SCRIPT_UNDEFINED 0

// Opaque to the caller, who starts it at null, keeps one for each font and size, and ends it with
// ScriptFreeCache.
typedef void* SCRIPT_CACHE;
typedef ULONG OPENTYPE_TAG;

// The bit fields add up to 16 + 10 + 6 = 32, a single DWORD; a new flag has to come out of
// fReserved or the layout grows.
typedef struct tag_SCRIPT_CONTROL {
  DWORD uDefaultLanguage : 16;
  DWORD fContextDigits : 1;
  DWORD fInvertPreBoundDir : 1;
  DWORD fInvertPostBoundDir : 1;
  DWORD fLinkStringBefore : 1;
  DWORD fLinkStringAfter : 1;
  DWORD fNeutralOverride : 1;
  DWORD fNumericOverride : 1;
  DWORD fLegacyBidiClass : 1;
  DWORD fMergeNeutralItems : 1;
  DWORD fUseStandardBidi : 1;
  DWORD fReserved : 6;
} SCRIPT_CONTROL;

// Five bits hold levels 0 to 31; an odd level runs right to left.
typedef struct tag_SCRIPT_STATE {
  WORD uBidiLevel : 5;
  WORD fOverrideDirection : 1;
  WORD fInhibitSymSwap : 1;
  WORD fCharShape : 1;
  WORD fDigitSubstitute : 1;
  WORD fInhibitLigate : 1;
  WORD fDisplayZWG : 1;
  WORD fArabicNumContext : 1;
  WORD fGcpClusters : 1;
  WORD fReserved : 1;
  WORD fEngineReserved : 2;
} SCRIPT_STATE;

typedef struct tag_SCRIPT_ANALYSIS {
  WORD eScript : 10;
  WORD fRTL : 1;
  WORD fLayoutRTL : 1;
  WORD fLinkBefore : 1;
  WORD fLinkAfter : 1;
  WORD fLogicalOrder : 1;
  WORD fNoGlyphIndex : 1;
  SCRIPT_STATE s;
} SCRIPT_ANALYSIS;

// An item stores no length: it ends where the next one starts. With starts 0 and 5 and a closing
// item at 9, the runs are 5 and 4 characters long.
typedef struct tag_SCRIPT_ITEM {
  int iCharPos;
  SCRIPT_ANALYSIS a;
} SCRIPT_ITEM;

#define SCRIPT_JUSTIFY_NONE 0
#define SCRIPT_JUSTIFY_ARABIC_BLANK 1
#define SCRIPT_JUSTIFY_CHARACTER 2
#define SCRIPT_JUSTIFY_BLANK 4

typedef struct tag_SCRIPT_VISATTR {
  WORD uJustification : 4;
  WORD fClusterStart : 1;
  WORD fDiacritic : 1;
  WORD fZeroWidth : 1;
  WORD fReserved : 1;
  WORD fShapeReserved : 8;
} SCRIPT_VISATTR;

typedef struct tagGOFFSET {
  LONG du;
  LONG dv;
} GOFFSET;

// The fields up to fInvalidGlyph fill the first 32 bits (16 + 4 + 8 + 4), so fInvalidLogAttr opens
// a second DWORD.
typedef struct {
  DWORD langid : 16;
  DWORD fNumeric : 1;
  DWORD fComplex : 1;
  DWORD fNeedsWordBreaking : 1;
  DWORD fNeedsCaretInfo : 1;
  DWORD bCharSet : 8;
  DWORD fControl : 1;
  DWORD fPrivateUseArea : 1;
  DWORD fNeedsCharacterJustify : 1;
  DWORD fInvalidGlyph : 1;
  DWORD fInvalidLogAttr : 1;
  DWORD fCDM : 1;
  DWORD fAmbiguousCharSet : 1;
  DWORD fClusterSizeVaries : 1;
  DWORD fRejectInvalid : 1;
} SCRIPT_PROPERTIES;

// The caller sets cBytes to the structure's size before asking for the properties.
typedef struct {
  int cBytes;
  WORD wgBlank;
  WORD wgDefault;
  WORD wgInvalid;
  WORD wgKashida;
  int iKashidaWidth;
} SCRIPT_FONTPROPERTIES;

// GOFFSET is 8 bytes only while LONG is 32 bits wide; a LONG defined as a 64-bit long would double
// it and stop the build here.
static_assert(sizeof(SCRIPT_ITEM) == 8 && sizeof(SCRIPT_FONTPROPERTIES) == 16 && sizeof(GOFFSET) == 8,
              "Uniscribe layouts");

HRESULT ScriptItemize(const WCHAR* chars, int count, int maxItems, const SCRIPT_CONTROL* control,
                      const SCRIPT_STATE* state, SCRIPT_ITEM* items, int* itemCount);
HRESULT ScriptGetProperties(const SCRIPT_PROPERTIES*** properties, int* scriptCount);
// Takes one level per run, not per character. Levels 0, 1, 1, 0 show the runs in the order 0, 2,
// 1, 3, since the odd stretch is reversed.
HRESULT ScriptLayout(int runs, const BYTE* levels, int* visualToLogical, int* logicalToVisual);
// logClusters has one entry per character, while glyphs and visAttrs have one per glyph, so the
// arrays differ in length when ligatures or decomposition occur.
HRESULT ScriptShape(HDC dc, SCRIPT_CACHE* cache, const WCHAR* chars, int count, int maxGlyphs, SCRIPT_ANALYSIS* analysis,
                    WORD* glyphs, WORD* logClusters, SCRIPT_VISATTR* visAttrs, int* glyphCount);
// Here count is the number of glyphs ScriptShape returned, not of characters; glyphs, visAttrs and
// analysis are that call's results.
HRESULT ScriptPlace(HDC dc, SCRIPT_CACHE* cache, const WORD* glyphs, int count, const SCRIPT_VISATTR* visAttrs,
                    SCRIPT_ANALYSIS* analysis, int* advances, GOFFSET* offsets, ABC* abc);
HRESULT ScriptGetFontProperties(HDC dc, SCRIPT_CACHE* cache, SCRIPT_FONTPROPERTIES* properties);
HRESULT ScriptGetFontScriptTags(HDC dc, SCRIPT_CACHE* cache, SCRIPT_ANALYSIS* analysis, int maxTags,
                                OPENTYPE_TAG* scriptTags, int* tagCount);
HRESULT ScriptGetFontLanguageTags(HDC dc, SCRIPT_CACHE* cache, SCRIPT_ANALYSIS* analysis, OPENTYPE_TAG scriptTag,
                                  int maxTags, OPENTYPE_TAG* languageTags, int* tagCount);
HRESULT ScriptSubstituteSingleGlyph(HDC dc, SCRIPT_CACHE* cache, SCRIPT_ANALYSIS* analysis, OPENTYPE_TAG scriptTag,
                                    OPENTYPE_TAG languageTag, OPENTYPE_TAG featureTag, LONG parameter, WORD glyph,
                                    WORD* outGlyph);
HRESULT ScriptFreeCache(SCRIPT_CACHE* cache);

#ifdef __cplusplus
}
#endif
