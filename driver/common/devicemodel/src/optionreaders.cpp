// The record readers that turn a section's records into model options, the lookups over the
// kept lists, the copy-security renaming and the media weight units.
#include <algorithm>
#include <cstring>
#include <vector>

#include "devicemodelcore.h"
#include "mediatypes.h"
#include "sectionaccess.h"
#include "sectionreaders.h"

namespace {


struct AliasRow {
  const char* feature;
  const char* alias;
};
// The empty last row matches no feature, since GetCopyProtectAlias turns away empty names before
// it gets to the table.
const AliasRow kCopyProtectAliases[] = {
    {"CPE_String", "CSE_String"},       {"CPE_TextSize", "CSE_TextSize"},
    {"CPE_TextAngle", "CSE_TextAngle"}, {"CPE_CP_Color", "CSE_CP_Color"},
    {"CPE_CP_Placement", "CSE_CP_Placement"}, {"CPE_CP_Pattern", "CSE_CP_Pattern"},
    {"CPE_CP_Effect", "CSE_CP_Effect"}, {"", ""},
};

// Links the key found in the file's section to the key the option carries after
// ApplyCopySecurityNames.
struct NameRow {
  const char* privateKey;
  const char* fileKey;
  LONG value;  // -1: the option keeps its value
};
const NameRow kCopySecurityText[] = {
    {"CPE_InvalidCopy", "CSE_InvalidCopy", -1}, {"CPE_COPY", "CSE_COPY", -1},
    {"CPE_Invalid", "CSE_Invalid", -1}, {"CPE_InternalUse", "CSE_InternalUse", -1},
    {"CPE_Confidential", "CSE_Confidential", -1}, {"CPE_DRAFT", "CSE_DRAFT", -1},
    {"CPE_TopSecret", "CSE_TopSecret", -1}, {"CPE_IllegalCopy", "CSE_IllegalCopy", -1},
    {"CPE_MachineSetting1", "CSE_MachineSetting1", 101}, {"CPE_MachineSetting2", "CSE_MachineSetting2", 102},
    {"CPE_MachineSetting3", "CSE_MachineSetting3", 103}, {"CPE_MachineSetting4", "CSE_MachineSetting4", 104},
    {"CPE_MachineSetting5", "CSE_MachineSetting5", 105}, {"CPE_MachineSetting6", "CSE_MachineSetting6", 106},
    {"CPE_MachineSetting7", "CSE_MachineSetting7", 107}, {"CPE_MachineSetting8", "CSE_MachineSetting8", 108},
    {"", "", 0},
};
const NameRow kCopySecuritySize[] = {
    {"CPE_TextSize_Small", "CSE_TextSize_Small", -1}, {"CPE_TextSize_Normal", "CSE_TextSize_Normal", -1},
    {"CPE_TextSize_Large", "CSE_TextSize_Large", -1}, {"", "", -1},
};
const NameRow kCopySecurityAngle[] = {
    {"CPE_TextAngle_P45", "CSE_TextAngle_P45", -1}, {"CPE_TextAngle_0", "CSE_TextAngle_0", -1},
    {"CPE_TextAngle_M45", "CSE_TextAngle_M45", -1}, {"", "", -1},
};
const NameRow kCopySecurityColor[] = {
    {"CPE_CP_Black", "CSE_CP_Black", -1}, {"CPE_CP_Magenta", "CSE_CP_Magenta", -1},
    {"CPE_CP_Cyan", "CSE_CP_Cyan", -1}, {"", "", -1},
};
const NameRow kCopySecurityPlacement[] = {
    {"CPE_CP_Front", "CSE_CP_Front", -1}, {"CPE_CP_Back", "CSE_CP_Back", -1}, {"", "", -1},
};
const NameRow kCopySecurityPattern[] = {
    {"CPE_CP_Pattern1", "CSE_CP_Pattern1", -1}, {"CPE_CP_Pattern2", "CSE_CP_Pattern2", -1},
    {"CPE_CP_Pattern3", "CSE_CP_Pattern3", -1}, {"CPE_CP_Pattern4", "CSE_CP_Pattern4", -1},
    {"CPE_CP_Pattern5", "CSE_CP_Pattern5", -1}, {"CPE_CP_Pattern6", "CSE_CP_Pattern6", -1},
    {"CPE_CP_Pattern7", "CSE_CP_Pattern7", -1}, {"CPE_CP_Pattern8", "CSE_CP_Pattern8", -1},
    {"", "", -1},
};
const NameRow kCopySecurityEffect[] = {
    {"CPE_CP_EmbossText", "CSE_CP_EmbossText", -1}, {"CPE_CP_EmbossBackground", "CSE_CP_EmbossBackground", -1},
    {"", "", -1},
};
struct NameGroup {
  const NameRow* rows;
  size_t count;
};
// Indexed by the group number that AdjustOptionList passes, so rows may not be reordered on their
// own. The counts include each table's empty end row.
const NameGroup kCopySecurityGroups[] = {
    {kCopySecurityText, std::size(kCopySecurityText)},     {kCopySecuritySize, std::size(kCopySecuritySize)},
    {kCopySecurityAngle, std::size(kCopySecurityAngle)},   {kCopySecurityColor, std::size(kCopySecurityColor)},
    {kCopySecurityPlacement, std::size(kCopySecurityPlacement)},
    {kCopySecurityPattern, std::size(kCopySecurityPattern)}, {kCopySecurityEffect, std::size(kCopySecurityEffect)},
};

// Searches only the lists already kept. Nothing is read on demand, so null can mean that the
// feature has not been requested yet.
const ModelOptionList* FindList(const CDeviceModelCore::OptionListMap& lists, LPCSTR feature) {
  auto it = lists.find(feature);
  return it == lists.end() ? nullptr : &it->second;
}

}  // namespace

// The model's option lists read the section's records through the feature library's entry
// readers; what a list takes of a record depends on its kind.
HRESULT CDeviceModelCore::ReadOptionRecords(const feature::SectionInfo& section, RecordKind kind, ModelOptionList* out) {
  // Appends one option per entry and works for all kinds but the watermark, with kind deciding the
  // record layout, the ticket text and the value. It is S_OK even when memory runs out, in which
  // case the options that could not be built are missing.
  if (!section.descriptor.entryOffsets || !out) return E_INVALIDARG;
  if (!dataFile_ || kind == kWatermark) return S_OK;  // the watermark list stays empty
  const EntryRecord record = kind == kCollate || kind == kMediaTray ? EntryRecord::ExtOption
                             : kind == kResolution                  ? EntryRecord::Resolution
                             : kind == kShort                       ? EntryRecord::TabPaper
                                                                    : EntryRecord::Option;
  // The entry-offset array ends inside the file, whatever count the descriptor claims.
  const DWORD count = feature::EntryCount(dataFile_, section);
  // Reserving only saves reallocations; if it fails, the options are still added one at a time.
  try {
    // A damaged count bounded only by the file size reserves no more than a real list needs.
    out->reserve(out->size() + std::min<DWORD>(count, 1024));
  } catch (const std::bad_alloc&) {
  }
  for (DWORD i = 0; i < count; ++i) {
    EntryRecordData rec;
    ReadEntryRecord(dataFile_, record, feature::EntryOffset(dataFile_, section, i), &rec);
    try {
      ModelOption o;
      o.key = ReadText(rec.option.key);
      std::string display = ReadDisplayText(rec.option.reserved, rec.option.name);
      // An option without a display text shows its key.
      o.displayName = !display.empty() ? std::move(display) : o.key;
      DWORD room = 0;
      const CHAR* text = kind == kFeature || kind == kMediaTray ? EntryRecordText(record, rec, &room) : nullptr;
      // The text may fill its field without a terminator, so the length is bounded by the field's
      // size, or by the room reported for the media tray record.
      if (text) o.ticketName.assign(text, strnlen(text, kind == kFeature ? sizeof(rec.option.text) : room));
      // Both names start out equal, so HasSecondTicketName finds a difference only where one of
      // them is changed later.
      o.ticketName2 = o.ticketName;
      if (kind == kSimple) {
        o.value = 0;
        o.valueSet = 0;
      } else if (kind == kResolution) {
        // The value of a resolution is its record index, the same index GetResolutionDpi takes:
        // the third record gets 2.
        o.value = static_cast<LONG>(i);
        o.valueSet = 1;
      } else {
        o.value = EntryRecordValue(record, rec);
        o.valueSet = 1;
      }
      out->push_back(std::move(o));
    } catch (const std::bad_alloc&) {
    }
  }
  return S_OK;
}

// An unknown feature, an unknown key and an empty ticket name all look alike to the caller: S_OK
// with a null pointer. Only the first option with the key counts.
HRESULT CDeviceModelCore::FindOptionTicketName(LPCSTR feature, LPCSTR key, LPCSTR* ticketName) const {
  if (!feature || !*feature || !key || !*key || !ticketName) return E_INVALIDARG;
  *ticketName = nullptr;
  if (const ModelOptionList* list = FindList(optionLists_, feature))
    for (const ModelOption& o : *list)
      if (o.key == key) {
        if (!o.ticketName.empty()) *ticketName = o.ticketName.c_str();
        break;
      }
  return S_OK;
}

// The first option with the value decides, and its name may be an empty text. With no match the
// result is S_FALSE and ticketName is not written, which a SUCCEEDED test does not show.
HRESULT CDeviceModelCore::GetOptionTicketNameByValue(LONG value, LPCSTR feature, BOOL second, LPCSTR* ticketName) const {
  if (!feature || !ticketName) return S_OK;
  if (const ModelOptionList* list = FindList(optionLists_, feature))
    for (const ModelOption& o : *list)
      if (o.value == value) {
        *ticketName = second ? o.ticketName2.c_str() : o.ticketName.c_str();
        return S_OK;
      }
  return S_FALSE;
}

// Several options may share a value, so the search goes on past those with equal names until one
// differs. If none does, has is 0 and the result is S_FALSE.
HRESULT CDeviceModelCore::HasSecondTicketName(LONG value, LPCSTR feature, LONG* has) const {
  if (!feature || !has) return S_OK;
  *has = 0;
  if (const ModelOptionList* list = FindList(optionLists_, feature))
    for (const ModelOption& o : *list)
      if (o.value == value && o.ticketName != o.ticketName2) {
        *has = 1;
        return S_OK;
      }
  return S_FALSE;
}

// Writes alias only when CopyProtect is TYPE2, so the caller must set it to null first, as
// ViewOptionList does. S_OK alone does not mean that there is an alias.
HRESULT CDeviceModelCore::GetCopyProtectAlias(LPCSTR feature, LPCSTR* alias) const {
  if (!feature || !*feature || !alias) return E_INVALIDARG;
  // Every feature with an alias is a copy-protect one; the others, nearly all asked, end here.
  if (std::strncmp(feature, "CPE_", 4) != 0) return S_OK;
  for (const AliasRow& row : kCopyProtectAliases) {
    if (std::strcmp(row.feature, feature) != 0) continue;
    LPCSTR value = nullptr;
    HRESULT hr = GetFeatureSetting("CopyProtect", &value);
    if (SUCCEEDED(hr) && value && std::strcmp(value, "TYPE2") == 0) *alias = row.alias;
    return hr;
  }
  return S_OK;
}

// Undoes the effect of the alias on the option keys, so callers that asked for a CPE_ feature also
// get CPE_ keys. For example, "CSE_MachineSetting3" becomes "CPE_MachineSetting3" with value 103.
// Unless CopyProtect is TYPE2, the list stays as read.
HRESULT CDeviceModelCore::ApplyCopySecurityNames(LPCSTR feature, int group, ModelOptionList* list) const {
  if (!feature || !*feature || !list || list->empty() || group < 0 || group > 6) return E_INVALIDARG;
  LPCSTR value = nullptr;
  HRESULT hr = GetFeatureSetting("CopyProtect", &value);
  if (FAILED(hr) || !value || std::strcmp(value, "TYPE2") != 0) return hr;
  const NameGroup& g = kCopySecurityGroups[group];
  for (size_t r = 0; r < g.count; ++r) {
    const NameRow& row = g.rows[r];
    for (ModelOption& o : *list) {
      if (o.key != row.fileKey) continue;
      o.key = row.privateKey;
      // Only the text group carries values of its own. A row with -1 changes the key and leaves
      // the value from the record.
      if (group == 0 && row.value >= 0) {
        o.value = row.value;
        o.valueSet = 1;
      }
      // Each row renames one option at most; a second one with the same file key keeps it.
      break;
    }
  }
  return hr;
}

HRESULT CDeviceModelCore::GetMediaWeightCode(LPCSTR unit, LONG* code) {
  if (!unit || !code) return E_INVALIDARG;
  // The code is the unit's place in the feature record's unit table; an empty name is the
  // table's end row, code 0.
  const LONG index = *unit ? FindWeightUnitIndex(unit) : 0;
  // An unknown unit fails without writing code, which lets AdjustOptionList keep the option's
  // former value.
  if (index < 0) return E_INVALIDARG;
  *code = index;
  return S_OK;
}
