// The separator-page defaults of the "SeparatorPage" record and its trailer title.
#include <cstddef>
#include <cstring>
#include <string>

#include "devicemodel.h"
#include "recordlayout.h"
#include "sectionaccess.h"

// Works as an overlay: the caller passes entries that already hold a name and a fallback value,
// and only values the record supplies are replaced. A null or empty list is rejected before the
// file is looked at.
HRESULT CDeviceModel::ReadSeparatorPageDefaults(std::vector<SeparatorPageDefault>* list) {
  if (!list || list->empty()) return E_INVALIDARG;
  if (!DataFile()) return E_FAIL;
  feature::SectionInfo section;
  // A model without the section is not an error: the list goes back with the caller's values and
  // S_OK, as it does when the record can't be read.
  if (!feature::OpenSection(DataFile(), "SeparatorPage", &section)) return S_OK;
  SeparatorPageRecord rec{};
  if (!section.descriptor.defaultEntry ||
      !ReadDriverDataBlock(DataFile(), section.descriptor.defaultEntry, sizeof(rec), &rec))
    return S_OK;
  struct Field {
    const char* name;
    size_t offset;
    bool text;
  };
  static const Field kFields[] = {
      {"TitleText", offsetof(SeparatorPageRecord, titleText), true},
      {"TitleFontName", offsetof(SeparatorPageRecord, titleFontName), true},
      {"TitleFontSizePoint", offsetof(SeparatorPageRecord, titleFontSizePoint), false},
      {"UserSubjectText", offsetof(SeparatorPageRecord, userSubjectText), true},
      {"UserFontName", offsetof(SeparatorPageRecord, userFontName), true},
      {"UserFontSizePoint", offsetof(SeparatorPageRecord, userFontSizePoint), false},
      {"ModelFontName", offsetof(SeparatorPageRecord, modelFontName), true},
      {"ModelFontSizePoint", offsetof(SeparatorPageRecord, modelFontSizePoint), false},
      {"CopyCountSubjectText", offsetof(SeparatorPageRecord, copyCountSubjectText), true},
      {"CopyCountFontName", offsetof(SeparatorPageRecord, copyCountFontName), true},
      {"CopyCountFontSizePoint", offsetof(SeparatorPageRecord, copyCountFontSizePoint), false},
  };
  try {
    for (SeparatorPageDefault& entry : *list) {
      for (const Field& f : kFields) {
        // The scan goes on after a match, so two entries of the same name are both filled, and a
        // name outside kFields keeps its value.
        if (entry.name != f.name) continue;
        LONG word = 0;
        // Both kinds of field are fetched as one LONG: for a text it is the reference that
        // ReadText resolves, otherwise the number itself, where zero or less leaves the fallback.
        std::memcpy(&word, reinterpret_cast<const BYTE*>(&rec) + f.offset, sizeof(word));
        if (f.text) {
          std::string text = ReadText(static_cast<DWORD>(word));
          if (!text.empty()) entry.value = text;
        } else if (word > 0) {
          entry.value = std::to_string(word);
        }
      }
    }
    std::string trailer = ReadText(rec.trailerTitleText);
    if (!trailer.empty()) trailerTitleText_ = trailer;
  } catch (const std::bad_alloc&) {
    // Entries filled before the allocation failed keep their new values.
    return E_FAIL;
  }
  return S_OK;
}
