// The overlay form file: a 224-byte header followed by a ZIP archive holding the form dictionary
// (a resource dictionary whose only entry is the visual brush "ZVFormKey"), the page's parts
// under new names and the manifest "parts.txt". The form-create filter writes it, the form-print
// filter reads it, the form list reads only the header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formfileheader.h"
#include "winerror.h"
#include "wintypes.h"

// The header of a form made from a page: paper sizes in hundredths of a millimetre (stored in
// tenths, truncated). The name goes to the ANSI field when it converts without a substitute
// character, else to the UTF-16 field; either is cut to 63 units.
void BuildFormFileHeader(const std::u16string& formName, LONG paperWidth100um, LONG paperLength100um, bool landscape,
                         FormFileHeader* header);
// True for the magic "QFM3" with version 2.
bool IsFormHeader(const BYTE* header);

// The kinds of the parts an archive holds; kind 5 is a page part that is not stored.
enum FormPartKind { FormPartImage = 0, FormPartFont = 1, FormPartObfuscatedFont = 2, FormPartResourceDictionary = 3,
                    FormPartColorProfile = 4, FormPartOther = 5 };

extern const char16_t kFormDictionaryContentType[];  // application/vnd.ms-package.xps-resourcedictionary+xml
extern const char16_t kFormColorProfileContentType[];  // application/vnd.ms-color.iccprofile
extern const char16_t kFormManifestName[];  // parts.txt
extern const char16_t kFormReferencePrefix[];  // /Resource/Form/
extern const char16_t kFormBrushKey[];  // ZVFormKey

// One line of "parts.txt".
struct FormManifestRecord {
  std::u16string name;  // archive name
  int kind = FormPartResourceDictionary;
  std::u16string contentType;
};

// The manifest text (UTF-16; the writer converts it to the ANSI code page): "Count=N+1", line 0
// for the form dictionary, then lines 1..N, every line ending in CR LF.
std::u16string FormatFormManifest(const std::u16string& dictionaryName, const std::vector<FormManifestRecord>& parts);

// A manifest line is read through a buffer of this many bytes: a longer one cannot be read.
constexpr size_t kFormManifestLineLimit = 65536;

// Reads "parts.txt" as narrow text. present=false stands for an archive without a manifest.
// Lines end in LF or CR LF. The result's first record is the form dictionary ("form.xml" when
// line 0 is missing). Only the lines the count line counts are read, in one pass. E_FAIL for a
// manifest that cannot be read (a bad count line, a count above maxCount, the number of entries
// the archive holds, a bad last line, a last line without its end or a count beyond the lines).
HRESULT ReadFormManifest(const std::string& text, bool present, std::vector<FormManifestRecord>* records,
                         size_t maxCount = static_cast<size_t>(-1));

// Which manifest records may become parts of a job's package (under "/Resource/Form/"): names
// of the writer's pattern only ("ZVForm_GP_" or "ZVForm_RD_" with its three numbers, then an
// extension; for an obfuscated font "/" and a file name of letters, digits, "-", "_" and one
// "."), "form.xml" for a form dictionary the manifest does not list, and content types of the
// kinds the writer records. first: the record is the form dictionary.
bool IsFormArchivePartName(const std::u16string& name, int kind, bool first);
bool IsFormPartContentType(int kind, const std::u16string& contentType);
// E_FAIL when a record is refused, the first is not a resource dictionary, or a name repeats
// (names compared without regard to case, as the archive looks them up).
HRESULT CheckFormManifest(const std::vector<FormManifestRecord>& records);

// The markup that opens the form dictionary (after the XML declaration) for a page of the given
// Width and Height, and the markup that closes it.
std::u16string FormDictionaryHead(double pageWidth, double pageHeight);
extern const char16_t kFormDictionaryTail[];

// Archive names: "ZVForm_GP_<s>_<ticks>_<n>" with the part's extension, or for an obfuscated font
// "<base>/<file name><extension>" (the font's key depends on its file name). uri is the part's
// name on the page. Segments longer than 255 characters: E_FAIL.
HRESULT MakeFormPartArchiveName(const std::u16string& uri, FormPartKind kind, std::u16string* name);
// The form dictionary's name: "ZVForm_RD_<s>_<ticks>_<n>.xml".
HRESULT MakeFormDictionaryName(std::u16string* name);
