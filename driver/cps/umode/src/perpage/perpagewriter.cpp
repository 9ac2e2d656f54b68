// The per-page entries of the ticket: the job's copy of the user's per-page list is copied, put
// into page order, and each entry is written from the keys of "Embeded_1" and of the groups the
// entries name, while the per-page value formatters read the entry from the current state.
#include <cstring>
#include <new>

#include "featurerecord.h"
#include "jobcmdtemplates.h"
#include "joblookups.h"
#include "perpagewriter.h"
#include "rndmodule.h"
#include "templateexpand.h"

namespace {

constexpr SHORT kUserOutPaper = 256;

PerPageState& State() {
  static PerPageState state;
  return state;
}

// Clears the current state whatever way the writer leaves.
struct StateScope {
  explicit StateScope(const PerPageState& state) { SetCurrentPerPage(&state); }
  ~StateScope() { SetCurrentPerPage(nullptr); }
};

struct Writer {
  PDEVOBJ devobj;
  DWORD formatterArg;
  IUnknown* ticket;
  IStream* stream;
  JobCommandRow* rows;
  const FeatureRecord& model;
  PerPageState& state;

  void Key(LPCSTR key) const { ExpandJobCommand(devobj, formatterArg, ticket, rows, key, stream, nullptr); }
  // The key of the group named like it ("PPSUserMediaName", "PPSInsertPage").
  void OwnGroupKey(LPCSTR name) const {
    const JobCommandGroup* group = FindJobCommandGroup(Render().templates.start, name);
    if (group && group->rows) ExpandJobCommand(devobj, formatterArg, ticket, group->rows, name, stream, nullptr);
  }
};

bool IsPostInserterSource(LONG tray) {
  LONG low = GetTraySourceByKey(Render().record, "PITray1");
  LONG high = GetTraySourceByKey(Render().record, "PITray5");
  return low >= 0 && high >= 0 && tray >= low && tray <= high;
}

void WriteEntry(const Writer& w, const PerPageEntry& e) {
  const FeatureRecord& m = w.model;
  w.Key("PerPageSet");
  if (m.EntryPaperType == 2) {
    if (m.PPS_PaperProfile && e.nTabPaperProfile) w.Key("PerPageListPaperProFile");
  } else if (e.nTabEntryPaperTray != 0) {
    w.OwnGroupKey("PPSUserMediaName");
  }
  if (m.PPS_OutPaperSize)
    w.Key(e.nTabOutPaperSize == kUserOutPaper ? "PPSOutPaperSizeUserPaper" : "PerPageListOutPaperSize");
  if (m.PPS_FeedDirection) {
    LONG feed = e.nFeedDirection;
    if (e.nTabOutPaperSize == 0 && e.nPPFPaper != 0) feed = e.nPPFFeedDirection;
    w.Key(feed == 1 ? "PPSFeedDirection_SEF" : feed == 2 ? "PPSFeedDirection_LEF" : "PPSFeedDirection_AUTO");
  }
  if (m.PPS_InsertPage && e.bEntrySet == 0 && IsPostInserterSource(e.nPaperSource) && e.nInsertPageNumber > 1)
    w.OwnGroupKey("PPSInsertPage");
  if (m.PPS_GlossyMode) w.Key("PPSGLOSSYMODE");
}

}  // namespace

const PerPageEntry* PerPageState::Entry() const {
  if (!list || !list->pEntries || index < 0 || (DWORD)index >= list->nCount) return nullptr;
  return &list->pEntries[index];
}

std::string PerPageState::Text() const {
  return texts && index >= 0 && (size_t)index < texts->size() ? (*texts)[(size_t)index] : std::string();
}

LONG PerPageState::Mode() const { return modes && index >= 0 && (size_t)index < modes->size() ? (*modes)[(size_t)index] : 0; }

const PerPageState& CurrentPerPage() { return State(); }

void SetCurrentPerPage(const PerPageState* state) { State() = state ? *state : PerPageState(); }

void WritePerPageSettings(PDEVOBJ devobj, int groupIndex, DWORD formatterArg, IUnknown* ticket, IStream* stream) {
  if (!devobj || !devobj->pdevOEM || !devobj->pOEMDM || !stream) return;
  const auto* doc = static_cast<const DocDMode*>(devobj->pOEMDM);
  const auto* source = static_cast<const PerPageEntryList*>(static_cast<OemPdev*>(devobj->pdevOEM)->perPageList);
  if (!doc->CoverMFP_bUsePerPageSet || !source || source->nCount == 0 || !source->pEntries) return;
  const JobCommandTable* table = Render().templates.start;
  if (!table || groupIndex < 0 || (size_t)groupIndex >= table->groups.size()) return;
  JobCommandRow* rows = table->groups[(size_t)groupIndex].rows;
  if (!rows) return;
  static const FeatureRecord kNoModel{};
  const FeatureRecord& model = Render().record ? *Render().record : kNoModel;

  try {
    // The working copy: the header and every entry, the header pointing at the copied entries.
    PerPageEntryList header = *source;
    std::vector<PerPageEntry> entries(source->pEntries, source->pEntries + source->nCount);
    header.pEntries = entries.data();
    std::vector<std::string> texts;
    std::vector<LONG> modes;
    if (!PreparePerPageList(entries.data(), (LONG)entries.size(), model.PPS_TabPaperSetting, &texts, &modes)) return;

    PerPageState state;
    state.list = &header;
    state.texts = &texts;
    state.modes = &modes;
    StateScope scope(state);
    Writer w{devobj, formatterArg, ticket, stream, rows, model, State()};
    for (SHORT pass = 1; pass <= 2; ++pass) {
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].bEntrySet != pass) continue;
        State().pass = pass;
        State().index = (LONG)i;
        w.Key("PerPageZVIndexInfo");
        break;
      }
    }
    State().pass = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      State().index = (LONG)i;
      WriteEntry(w, entries[i]);
    }
  } catch (const std::bad_alloc&) {
    // Memory ran short: no per-page entries (what was written stays whole; each is one fragment).
  }
}
