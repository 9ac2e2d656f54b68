// What a form archive's dictionaries may hold before any of it goes into a job's package. The
// form dictionary is the head the form-create side writes (a ResourceDictionary whose one entry
// is the VisualBrush "ZVFormKey", holding one VisualBrush.Visual, holding one Canvas) around
// page content; every dictionary holds XPS markup only, and every reference in it (ImageSource,
// Source, FontUri, a ContextColor's profile, the two of a ColorConvertedBitmap) names a part of
// the archive itself: "/Resource/Form/" and a name its manifest lists. Anything else (a
// reference to a file of the system, a part of the job the form does not carry, markup the
// form-create side never writes) makes the form unusable.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "winerror.h"
#include "wintypes.h"

// The manifest's names, compared without regard to case (as the archive's entries are).
using FormArchiveNames = std::set<std::u16string>;
// A name as FormArchiveNames holds it.
std::u16string FoldFormArchiveName(std::u16string_view name);

// S_OK when the dictionary's UTF-8 markup keeps to the rules; E_FAIL with why in *reason.
// formDictionary: the archive's form dictionary (its first record), else another dictionary.
HRESULT CheckFormDictionary(std::string_view markup, bool formDictionary, const FormArchiveNames& names, std::u16string* reason);
