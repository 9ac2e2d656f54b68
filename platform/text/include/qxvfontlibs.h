// FreeType and fontconfig as the font and drawing families call them: bound at run time by file
// name when a font file is first read or fontconfig is first asked (qxvlatebind.h). A process
// whose font list comes from the description caches and that opens no face (the ticket side of
// the driver) never maps either library, nor what they bring (libpng, expat, brotli). One table
// of each library serves both families: the drawing family calls the same accessors.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <string>

#include "qxvlatebind.h"

// Every FreeType function the families call.
#define QXV_FREETYPE_FUNCTIONS(X)                                                                   \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_New_Memory_Face) X(FT_Done_Face)       \
  X(FT_Get_Sfnt_Table) X(FT_Get_Sfnt_Name_Count) X(FT_Get_Sfnt_Name) X(FT_Get_Font_Format)           \
  X(FT_Get_Char_Index) X(FT_Set_Charmap) X(FT_Get_Advance) X(FT_Load_Glyph)

// Every fontconfig function the families call.
#define QXV_FONTCONFIG_FUNCTIONS(X)                                                                 \
  X(FcInitLoadConfigAndFonts) X(FcConfigDestroy) X(FcConfigSubstitute) X(FcConfigGetConfigFiles)      \
  X(FcConfigGetConfigDirs) X(FcConfigGetFontDirs) X(FcStrListNext) X(FcStrListDone) X(FcFontList)     \
  X(FcFontSetDestroy) X(FcObjectSetBuild) X(FcObjectSetDestroy) X(FcPatternCreate)                    \
  X(FcPatternDestroy) X(FcPatternAddString) X(FcPatternAddInteger) X(FcPatternAddBool)               \
  X(FcPatternGetString) X(FcPatternGetInteger)

namespace qxvfonts {

struct FreeTypeApi {
  QXV_FREETYPE_FUNCTIONS(QXV_LATE_POINTER)
};
struct FontconfigApi {
  QXV_FONTCONFIG_FUNCTIONS(QXV_LATE_POINTER)
};

// The bound functions; the first call loads the library.
const FreeTypeApi& FreeType();
const FontconfigApi& Fontconfig();

// The file fontconfig was loaded from, as the loader found it (loads fontconfig).
std::string FontconfigFile();

}  // namespace qxvfonts
