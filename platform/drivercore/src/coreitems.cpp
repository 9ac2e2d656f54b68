// The core's option items and how each maps to the public DEVMODE.
#include "coreitems.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "corepapers.h"
#include "qxvdrivercore.h"

namespace {

// Turns the public DEVMODE fields of the document sheet into option items and writes the changed
// ones back. The constructor reads each field, builds the list of choices and selects the one that
// matches; the plug-in then changes selections and reports them, and WriteChanged maps a selection
// back to its DEVMODE value. The vectors for items, types, parameters and values run parallel,
// with one index standing for the same item in each. A list of live objects under a lock lets an
// opaque pointer be matched to its item set.
struct Choice {
  LPCWSTR name;  // a text, or a string resource id
  LONG value;
};

const Choice kOrientations[] = {{u"Portrait", DMORIENT_PORTRAIT}, {u"Landscape", DMORIENT_LANDSCAPE}};
const Choice kBins[] = {{u"Automatically Select", DMBIN_AUTO}, {u"Upper Tray", DMBIN_UPPER},
                        {u"Lower Tray", DMBIN_LOWER},           {u"Manual Feed", DMBIN_MANUAL},
                        {u"Cassette", DMBIN_CASSETTE}};
// The core's own resolutions, for a plug-in that names none.
const Choice kQualities[] = {{u"300 x 300 dots per inch", 300},
                             {u"600 x 600 dots per inch", 600},
                             {u"1200 x 1200 dots per inch", 1200}};
// The duplex choices carry the core's string ids as names: none, long side, short side.
const Choice kDuplexes[] = {{MAKEINTRESOURCEW(9015), DMDUP_SIMPLEX},
                            {MAKEINTRESOURCEW(9016), DMDUP_VERTICAL},
                            {MAKEINTRESOURCEW(9017), DMDUP_HORIZONTAL}};
const Choice kTrueType[] = {{u"Substitute with Device Font", DMTT_SUBDEV}, {u"Download as Soft Font", DMTT_DOWNLOAD}};
const Choice kMediaTypes[] = {
    {u"Plain Paper", DMMEDIA_STANDARD}, {u"Transparency", DMMEDIA_TRANSPARENCY}, {u"Glossy", DMMEDIA_GLOSSY}};
// Pages per sheet; the one-page choice is named by the core's string id 64865.
const Choice kNups[] = {{MAKEINTRESOURCEW(64865), 1},  {u"2 Pages per Sheet", 2}, {u"4 Pages per Sheet", 4},
                        {u"6 Pages per Sheet", 6},     {u"9 Pages per Sheet", 9}, {u"16 Pages per Sheet", 16}};
constexpr LPCWSTR kUserSize = u"User-Defined Size";
constexpr LONG kMaxCopies = 999;


// One row of the item table. A null choice list with count 0 means that the constructor supplies
// the parameters itself.
struct ItemDef {
  BYTE pub;
  LPCWSTR name;
  BYTE type;
  const Choice* choices;
  WORD count;
};

// The row order is the order of the items on the sheet, and the row index is used for the parallel
// vectors too.
const ItemDef kItems[] = {
    {DMPUB_ORIENTATION, u"Orientation", TVOT_2STATES, kOrientations, 2},
    {DMPUB_COPIES_COLLATE, u"Copy Count", TVOT_UDARROW, nullptr, 0},
    {DMPUB_DEFSOURCE, u"Paper Source", TVOT_LISTBOX, kBins, (WORD)std::size(kBins)},
    {DMPUB_PRINTQUALITY, u"Print Quality", TVOT_LISTBOX, kQualities, (WORD)std::size(kQualities)},
    {DMPUB_DUPLEX, u"Two-sided Printing", TVOT_LISTBOX, kDuplexes, (WORD)std::size(kDuplexes)},
    {DMPUB_TTOPTION, u"TrueType Font", TVOT_2STATES, kTrueType, 2},
    {DMPUB_FORMNAME, u"Paper Size", TVOT_LISTBOX, nullptr, 0},  // the core's papers, then the user size
    {DMPUB_MEDIATYPE, u"Media Type", TVOT_LISTBOX, kMediaTypes, (WORD)std::size(kMediaTypes)},
    {DMPUB_NUP, u"Pages per Sheet", TVOT_LISTBOX, kNups, (WORD)std::size(kNups)},
};

// The core's part lies directly before the plug-in's block, so it is found by stepping back from
// there; null when the DEVMODE has another layout.
BYTE* CorePart(DEVMODEW* dm, size_t size) {
  BYTE* block = QxvDriverCore::PluginBlock(dm, size);
  return block ? block - kCorePrivateSize : nullptr;
}

// The DEVMODE value an item stands for.
LONG Read(BYTE pub, DEVMODEW* dm, size_t size) {
  switch (pub) {
    case DMPUB_ORIENTATION: return dm->dmOrientation;
    case DMPUB_COPIES_COLLATE: return dm->dmCopies;
    case DMPUB_DEFSOURCE: return dm->dmDefaultSource;
    case DMPUB_DUPLEX: return dm->dmDuplex;
    case DMPUB_TTOPTION: return dm->dmTTOption;
    case DMPUB_FORMNAME: return dm->dmPaperSize;
    case DMPUB_MEDIATYPE: return (LONG)dm->dmMediaType;
    // The public field only tells whether several pages share a sheet; the count itself is in the
    // core's private part. Unless dmNup is DMNUP_SYSTEM the answer is 1, whatever count is stored
    // there.
    case DMPUB_NUP: {
      WORD n = 1;
      if (BYTE* core = CorePart(dm, size)) std::memcpy(&n, core + kCoreNupAt, 2);
      return dm->dmNup == DMNUP_SYSTEM ? n : 1;
    }
  }
  return 0;
}

// Sets the field together with its dmFields flag, since a reader ignores a field whose flag is
// clear. Print quality has no case here: its value is an index that WriteChanged resolves first.
void Write(BYTE pub, LONG value, bool collate, DEVMODEW* dm, size_t size) {
  switch (pub) {
    case DMPUB_ORIENTATION: dm->dmOrientation = (short)value; dm->dmFields |= DM_ORIENTATION; break;
    case DMPUB_COPIES_COLLATE:
      dm->dmCopies = (short)value;
      dm->dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
      dm->dmFields |= DM_COPIES | DM_COLLATE;
      break;
    case DMPUB_DEFSOURCE: dm->dmDefaultSource = (short)value; dm->dmFields |= DM_DEFAULTSOURCE; break;
    case DMPUB_DUPLEX: dm->dmDuplex = (short)value; dm->dmFields |= DM_DUPLEX; break;
    case DMPUB_TTOPTION: dm->dmTTOption = (short)value; dm->dmFields |= DM_TTOPTION; break;
    case DMPUB_FORMNAME:
      dm->dmPaperSize = (short)value;
      dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
      // The user size keeps the width and length the DEVMODE holds.
      for (const auto& m : corepapers::kMediaSizes)
        if (m.paper == value) {
          // Micrometres become tenths of a millimetre: Letter, 215900 by 279400, gives 2159 by
          // 2794.
          dm->dmPaperWidth = (short)(m.width / 100);
          dm->dmPaperLength = (short)(m.height / 100);
        }
      break;
    case DMPUB_MEDIATYPE: dm->dmMediaType = (DWORD)value; dm->dmFields |= DM_MEDIATYPE; break;
    case DMPUB_NUP: {
      // A value of 4 stores DMNUP_SYSTEM and puts 4 in the core's part; a value of 1 stores
      // DMNUP_ONEUP and 1. Both places must change together for Read to give the value back.
      dm->dmNup = value > 1 ? DMNUP_SYSTEM : DMNUP_ONEUP;
      dm->dmFields |= DM_NUP;
      WORD n = (WORD)value;
      if (BYTE* core = CorePart(dm, size)) std::memcpy(core + kCoreNupAt, &n, 2);
      break;
    }
  }
}

// Guards g_live, which holds plain pointers without owning them; the constructor adds an entry and
// the destructor removes it.
std::mutex g_liveLock;
std::vector<CoreOptItems*> g_live;

}  // namespace

CoreOptItems::CoreOptItems(DEVMODEW* devMode, size_t size, const std::vector<Resolution>& resolutions)
    : devMode_(devMode), size_(size) {
  {
    std::lock_guard<std::mutex> lock(g_liveLock);
    g_live.push_back(this);
  }
  // Registration comes before this return, so a set without items can still be found by
  // FromObject.
  if (!devMode_ || size_ < sizeof(DEVMODEW)) return;
  const size_t n = std::size(kItems);
  // The printer's resolutions, or the core's own list; each named as the core names them.
  for (const Resolution& r : resolutions)
    if (r.x > 0 && r.y > 0) qualities_.push_back(r);
  if (qualities_.empty())
    for (const Choice& c : kQualities) qualities_.push_back({c.value, c.value});
  for (const Resolution& r : qualities_) {
    // The names are complete before a pointer to one is taken below; growing names_ later could
    // move the texts.
    const std::string text = std::to_string(r.x) + " x " + std::to_string(r.y) + " dots per inch";
    names_.emplace_back(text.begin(), text.end());
  }
  // Sized once and not grown again, because each item points to its type, and each type to its
  // parameters.
  items_.assign(n, OPTITEM{});
  types_.assign(n, OPTTYPE{});
  params_.resize(n);
  values_.resize(n);
  reported_.assign(n, false);
  for (size_t i = 0; i < n; ++i) {
    const ItemDef& def = kItems[i];
    std::vector<Choice> choices(def.choices, def.choices + def.count);
    if (def.pub == DMPUB_PRINTQUALITY) {
      // A choice's value is its index in the printer's list.
      choices.clear();
      for (size_t q = 0; q < qualities_.size(); ++q) choices.push_back({names_[q].c_str(), (LONG)q});
    }
    if (def.pub == DMPUB_FORMNAME) {
      for (const auto& m : corepapers::kMediaSizes) choices.push_back({m.form, m.paper});
      choices.push_back({kUserSize, DMPAPER_USER});
    }
    OPTITEM& item = items_[i];
    OPTTYPE& type = types_[i];
    type.cbSize = sizeof type;
    type.Type = def.type;
    LONG current = Read(def.pub, devMode_, size_);
    if (def.pub == DMPUB_PRINTQUALITY) {
      // Looks for the DEVMODE's resolution in the list; a dmYResolution of zero or less matches
      // any vertical value. With the list 600 x 600, 1200 x 600 and a DEVMODE of 1200 and 600, the
      // index is 1. No match leaves -1, which equals no choice, so the first one stays selected.
      LONG found = -1;
      for (size_t q = 0; q < qualities_.size() && found < 0; ++q)
        if (qualities_[q].x == devMode_->dmPrintQuality &&
            (qualities_[q].y == devMode_->dmYResolution || devMode_->dmYResolution <= 0))
          found = (LONG)q;
      current = found;
    }
    if (def.type == TVOT_UDARROW) {
      // Up-down: the unit, then the range (lower bound as IconID, upper as lParam).
      params_[i].assign(2, OPTPARAM{sizeof(OPTPARAM), 0, 0, nullptr, 0, 0, {}});
      params_[i][0].pData = u"";
      params_[i][1].IconID = 1;
      params_[i][1].lParam = kMaxCopies;
      // A count outside the range is brought into it, so 0 copies shows as 1.
      item.Sel = std::clamp<LONG>(current, 1, kMaxCopies);
      if (devMode_->dmCollate == DMCOLLATE_TRUE) item.Flags |= OPTIF_ECB_CHECKED;
    } else {
      // The user size is added last, so with the 15 papers of the table its index is 15.
      item.Sel = def.pub == DMPUB_FORMNAME ? (LONG_PTR)choices.size() - 1 : 0;  // unknown paper: the user size
      for (const Choice& c : choices) {
        // The parameter about to be added gets this index, and its value goes to the same place in
        // values_.
        if (c.value == current) item.Sel = (LONG_PTR)params_[i].size();
        params_[i].push_back(OPTPARAM{sizeof(OPTPARAM), 0, 0, c.name, 0, 0, {}});
        values_[i].push_back(c.value);
      }
    }
    type.Count = (WORD)params_[i].size();
    type.pOptParam = params_[i].data();
    item.cbSize = sizeof item;
    item.pName = def.name;
    item.pOptType = &type;
    item.DMPubID = def.pub;
  }
}

CoreOptItems::~CoreOptItems() {
  std::lock_guard<std::mutex> lock(g_liveLock);
  g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

// Compares addresses and does not read through the given pointer, so a foreign object gives null.
// The lock ends with the call; the caller must make sure that the set outlives its use.
CoreOptItems* CoreOptItems::FromObject(const void* poemuiobj) {
  std::lock_guard<std::mutex> lock(g_liveLock);
  for (CoreOptItems* c : g_live)
    if (c == poemuiobj) return c;
  return nullptr;
}

// An item is recognised by its address in items_, so a copy of it is not accepted. The report is
// also kept in reported_, and thus survives the plug-in clearing the flag.
bool CoreOptItems::Update(const void* item) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (&items_[i] == item) {
      items_[i].Flags |= OPTIF_CHANGED;
      reported_[i] = true;
      ++updates_;
      return true;
    }
  return false;
}

void CoreOptItems::WriteChanged() {
  for (size_t i = 0; i < items_.size(); ++i) {
    const OPTITEM& item = items_[i];
    // Either sign of a change is enough. Neither is cleared afterwards, so a second call writes
    // the same items again.
    if (!reported_[i] && !(item.Flags & OPTIF_CHANGED)) continue;
    LONG value;
    if (item.pOptType->Type == TVOT_UDARROW) {
      if (item.Sel < 1 || item.Sel > kMaxCopies) continue;
      value = (LONG)item.Sel;
    } else {
      if (item.Sel < 0 || (size_t)item.Sel >= values_[i].size()) continue;
      value = values_[i][(size_t)item.Sel];
    }
    if (item.DMPubID == DMPUB_PRINTQUALITY) {
      // The value indexes qualities_ and is in range, as the constructor numbered the choices from
      // 0 to the list's size minus 1. One selection sets both resolutions.
      const Resolution& r = qualities_[(size_t)value];
      devMode_->dmPrintQuality = (short)r.x;
      devMode_->dmYResolution = (short)r.y;
      devMode_->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
      continue;
    }
    Write(item.DMPubID, value, (item.Flags & OPTIF_ECB_CHECKED) != 0, devMode_, size_);
  }
}
