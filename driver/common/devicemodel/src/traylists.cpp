// Tray lists with their ticket names and paper-source codes, and the per-page output-size and
// cover size lists.
#include <cstring>
#include <string_view>

#include "devicemodelcore.h"
#include "inputtrays.h"
#include "privatedevmode.h"
#include "sectionaccess.h"

namespace {

// The length stops at the field width, so a field filled to its last character needs no
// terminator.
std::string Field(const CHAR* text, size_t width) { return std::string(text, strnlen(text, width)); }

// The tray features in the order of the tray table's list columns.
const char* const kTrayFeatures[] = {"FCoverTray", "BCoverTray", "SeparatePageTray", "OHPIntTray",
                                     "PIFrontCover", "PIBackCover", "PerPageListPaperSrc"};

}  // namespace

// Completes lists whose records lack ticket data: output sizes borrow ticket names from the
// papers, and tray options take name and code from the tray table. The paper list is fetched
// before the output list because the matching needs both.
HRESULT CDeviceModelCore::LoadTrayOptionLists() {
  HRESULT result = S_OK;
  try {
    // Both lists are only read here: they are seen where the model keeps them, not copied.
    ModelOptionList ownPapers, ownOutputs;
    const ModelOptionList* papers = &ownPapers;
    const ModelOptionList* outputs = &ownOutputs;
    result = ViewOptionList("PaperSize", &ownPapers, &papers);
    if (SUCCEEDED(result) && !papers->empty()) {
      result = ViewOptionList("OutPaperSize", &ownOutputs, &outputs);
      // The names are written into the list the model keeps, not into the view, so later readers
      // see them. If the model keeps no such list there is nothing to update.
      auto kept = optionLists_.find("OutPaperSize");
      if (SUCCEEDED(result) && !outputs->empty() && kept != optionLists_.end()) {
        for (ModelOption& q : kept->second) {
          // An output size matches the paper size whose key is its own after "Out".
          const std::string_view key = q.key;
          // "OutA4" matches paper "A4". A key without the prefix matches nothing, even if a paper
          // has the same name.
          const bool out = key.size() >= 3 && key.compare(0, 3, "Out") == 0;
          const ModelOption* match = nullptr;
          for (const ModelOption& r : *papers)
            if (out && key.substr(3) == r.key) {
              match = &r;
              break;
            }
          if (match) {
            q.ticketName = match->ticketName;
            q.ticketName2 = match->ticketName2;
          } else {
            // Without a matching paper both names are built from the whole key, "Out" included.
            q.ticketName = q.ticketName2 = "%s{NS(zvpse)}" + q.key;
          }
        }
      }
    }
    const InputTrayRow* table = InputTrayTable();
    // The text of the automatic tray is looked up beforehand, because SAMEASBODY rows below use it
    // in place of their own. It stays empty if the table has no such row.
    std::string autoText;
    for (const InputTrayRow* row = table; row && row->trayKey[0]; ++row)
      if (Field(row->trayKey, sizeof(row->trayKey)) == "InTrayAuto") {
        autoText = Field(row->text, sizeof(row->text));
        break;
      }
    // The column number indexes both kTrayFeatures and listKeys, so the two orders must stay the
    // same. `result` is overwritten on each pass, and the caller gets that of the last feature.
    for (size_t column = 0; column < std::size(kTrayFeatures); ++column) {
      ModelOptionList list;
      result = GetOptionList(kTrayFeatures[column], &list);
      if (list.empty()) continue;
      for (ModelOption& o : list) {
        for (const InputTrayRow* row = table; row && row->trayKey[0]; ++row) {
          const std::string_view key(row->listKeys[column], strnlen(row->listKeys[column], sizeof(row->listKeys[column])));
          // An empty cell means the tray is not offered in this list; skipping it keeps it from
          // matching an option with an empty key.
          if (key.empty() || key != o.key) continue;
          o.ticketName = Field(row->trayKey, sizeof(row->trayKey)) == "SAMEASBODY"
                             ? autoText
                             : Field(row->text, sizeof(row->text));
          // The code goes through SHORT and keeps its sign: 0xFFFF is stored as -1.
          o.value = static_cast<SHORT>(row->paperSource);
          o.valueSet = 1;
          // The first matching row decides. An option with no row keeps the values it was read
          // with.
          break;
        }
      }
      optionLists_.emplace(kTrayFeatures[column], std::move(list));
    }
  } catch (const std::bad_alloc&) {
  }
  return result;
}

HRESULT CDeviceModelCore::LoadValueKeyList(LPCSTR section, std::vector<ValueKey>* list, bool coverSizes) {
  if (!dataFile_) return E_INVALIDARG;
  feature::SectionInfo info;
  // A failed open ends the load quietly only if no section offset was found either.
  if (!feature::OpenSection(dataFile_, section, &info) && !info.offset) return S_OK;
  const DriverDataSectionDescriptor& d = info.descriptor;
  const DWORD fileSize = GetDriverDataFileSize(dataFile_);
  if (fileSize && d.count > fileSize / 4) return S_OK;  // a count no file could hold
  // Output-size keys are resolved to codes through this list, so it should be loaded before the
  // per-page list. Without it, keys other than the two special ones are listed with value 0.
  auto kept = optionLists_.find("OutPaperSize");
  for (DWORD i = 0; i < d.count; ++i) {
    DriverDataListNode node{};
    std::string key;
    const DWORD at = d.entryOffsets ? feature::EntryOffset(dataFile_, info, i) : 0;
    if (at && ReadEntryNode(dataFile_, at, &node)) key = ReadText(node.key);
    LONG value = 0;
    if (coverSizes) {
      // Cover lists keep just these two keys; all others, including entries that could not be
      // read, are skipped.
      if (key == "PBCoverSizeNoSet") value = PPF_INDEX_NONE;
      else if (key == "PBCoverSizeUserPaper") value = PPF_INDEX_PB_COVER_USER_PAPER;
      else continue;
    } else if (key == "PPSOutPaperSizeNoSet") {
      value = 0;
    } else if (key == "PPSOutPaperSizeUserPaper") {
      value = 256;
    } else if (kept != optionLists_.end()) {
      const ModelOption* match = nullptr;
      for (const ModelOption& o : kept->second)
        if (o.key == key) {
          match = &o;
          break;
        }
      // A size without a code is dropped, since 0 is already the value of the "NoSet" key.
      if (!match || match->value == 0) continue;
      value = match->value;
    }
    list->push_back({value, key});
  }
  return S_OK;
}

HRESULT CDeviceModelCore::LoadPerPageOutPaperSizes() {
  return LoadValueKeyList("PerPageListOutPaperSize", &perPageOutPaperSizes_, false);
}

HRESULT CDeviceModelCore::LoadCoverSizes() { return LoadValueKeyList("PBCoverSize", &coverSizes_, true); }
