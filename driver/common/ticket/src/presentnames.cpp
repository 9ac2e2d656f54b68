#include "presentnames.h"

#include <algorithm>
#include <iterator>

#include "comref.h"
#include "wstr.h"

namespace {

thread_local PresentNamesScope* g_present = nullptr;

// What a keyword's nodes are named: its Feature, its parameter's ParameterInit and the
// per-channel ParameterInits of a custom colour. Removing a keyword's nodes removes these names.
constexpr std::u16string_view kKeywordNameSuffixes[] = {u"", u"Ref", u"RCustomRef", u"GCustomRef", u"BCustomRef"};
// The per-page elements go by names that begin with this and end in their number.
constexpr char kPerPageElementName[] = "JobZVdmPerPageSettingListElement";
constexpr std::u16string_view kPerPageElementWide = u"JobZVdmPerPageSettingListElement";

// FNV-1a over the UTF-16 units: a name's hash carries on from its beginning's.
constexpr uint64_t kNameHashStart = 14695981039346656037ull;
constexpr uint64_t kNameHashPrime = 1099511628211ull;
uint64_t NameHashOver(uint64_t hash, std::u16string_view text) {
  for (char16_t c : text) hash = (hash ^ c) * kNameHashPrime;
  return hash;
}

}  // namespace

PresentNamesScope::Names& PresentNamesScope::KeptNames() {
  thread_local Names kept;
  return kept;
}

PresentNamesScope::PresentNamesScope(IXMLDOMDocument2* document) : document_(document), previous_(g_present) {
  for (const PresentNamesScope* s = g_present; s; s = s->previous_)
    if (document && s->document_ == document) return;  // joins it
  ComRef<IXMLDOMNodeList> attributes;
  Bstr query(u"//@name");
  if (!document || FAILED(document->selectNodes(query, attributes.Out())) || !attributes) return;
  if (KeptNames().inUse) {
    own_ = std::make_unique<Names>();
    names_ = own_.get();
  } else {
    names_ = &KeptNames();
    names_->texts.clear();
    std::fill(names_->table.begin(), names_->table.end(), Entry{});
    names_->held = 0;
  }
  names_->inUse = true;
  for (;;) {
    ComRef<IXMLDOMNode> a;
    if (attributes->nextNode(a.Out()) != S_OK || !a) break;
    Bstr text;
    if (FAILED(a->get_text(text.Out())) || !text.Get()) continue;
    std::u16string_view name(text.Get(), text.Length());
    size_t colon = name.find(u':');
    if (colon != std::u16string_view::npos) name.remove_prefix(colon + 1);
    size_t stemAt = std::u16string::npos;
    Insert(Probe{name, {}, 0, NameHashOver(kNameHashStart, name)}, stemAt);
  }
  open_ = true;
  g_present = this;
}

PresentNamesScope::~PresentNamesScope() {
  if (names_) names_->inUse = false;
  if (open_ && g_present == this) g_present = const_cast<PresentNamesScope*>(previous_);
}

namespace {
// The unit at `i` of a name put together from a UTF-16 or an ASCII beginning and a suffix.
char16_t UnitOf(std::u16string_view wide, std::string_view ascii, std::u16string_view suffix, size_t i) {
  if (i < wide.size()) return wide[i];
  i -= wide.size();
  if (i < ascii.size()) return char16_t(static_cast<unsigned char>(ascii[i]));
  return suffix[i - ascii.size()];
}
}  // namespace

size_t PresentNamesScope::SlotOf(const Probe& probe) const {
  const std::vector<Entry>& table = names_->table;
  const size_t mask = table.size() - 1;
  const std::u16string_view probeSuffix = kKeywordNameSuffixes[probe.suffix];
  const size_t size = probe.StemSize() + probeSuffix.size();
  const uint32_t hash = uint32_t(probe.hash);
  for (size_t i = size_t(probe.hash) & mask;; i = (i + 1) & mask) {
    const Entry& e = table[i];
    if (!e.size) return i;
    if (e.hash != hash || e.size != size + 1) continue;
    const std::u16string_view heldSuffix = kKeywordNameSuffixes[e.suffix];
    const std::u16string_view heldStem(names_->texts.data() + e.at, e.size - 1 - heldSuffix.size());
    bool same = true;
    if (e.suffix == probe.suffix) {
      // The same suffix: only the beginnings differ, if anything does.
      same = probe.wide.empty() ? std::equal(probe.ascii.begin(), probe.ascii.end(), heldStem.begin(),
                                             [](char c, char16_t u) { return char16_t(static_cast<unsigned char>(c)) == u; })
                                : probe.wide == heldStem;
    } else {
      for (size_t k = 0; same && k < size; ++k)
        same = UnitOf(probe.wide, probe.ascii, probeSuffix, k) == UnitOf(heldStem, {}, heldSuffix, k);
    }
    if (same) return i;
  }
}

bool PresentNamesScope::Holds(const Probe& probe) const {
  return !names_->table.empty() && names_->table[SlotOf(probe)].size;
}

void PresentNamesScope::Grow(size_t more) {
  std::vector<Entry>& table = names_->table;
  if ((names_->held + more) * 4 <= table.size() * 3) return;
  size_t size = std::max<size_t>(256, table.size());
  while ((names_->held + more) * 4 > size * 3) size *= 2;
  std::vector<Entry> bigger(size);
  const size_t mask = bigger.size() - 1;
  for (const Entry& e : table) {
    if (!e.size) continue;
    // The table's index comes from the low bits of the hash, which the entry keeps.
    size_t i = size_t(e.hash) & mask;
    while (bigger[i].size) i = (i + 1) & mask;
    bigger[i] = e;
  }
  table.swap(bigger);
}

void PresentNamesScope::Keep(const Probe& probe, size_t slot, size_t& stemAt) {
  std::u16string& texts = names_->texts;
  const size_t stem = probe.StemSize();
  if (stemAt == std::u16string::npos) {
    stemAt = texts.size();
    // Grown by doubling: a conversion keeps the beginnings of a few hundred keywords.
    if (stemAt + stem > texts.capacity()) texts.reserve(std::max<size_t>(2048, 2 * (stemAt + stem)));
    texts.resize(stemAt + stem);
    char16_t* to = std::copy(probe.wide.begin(), probe.wide.end(), texts.data() + stemAt);
    for (char c : probe.ascii) *to++ = char16_t(static_cast<unsigned char>(c));
  }
  const std::u16string_view suffix = kKeywordNameSuffixes[probe.suffix];
  names_->table[slot] = Entry{uint32_t(probe.hash), uint32_t(stemAt), uint32_t(stem + suffix.size() + 1), probe.suffix};
  ++names_->held;
  if (!perPageNames_ && stem + suffix.size() >= kPerPageElementWide.size()) {
    // The name begins with the element name when its beginning and then its suffix hold the
    // element name's parts: two comparisons of whole runs instead of one unit at a time.
    const std::u16string_view held(texts.data() + stemAt, stem);
    const size_t inStem = std::min(held.size(), kPerPageElementWide.size());
    perPageNames_ = held.substr(0, inStem) == kPerPageElementWide.substr(0, inStem) &&
                    suffix.substr(0, kPerPageElementWide.size() - inStem) == kPerPageElementWide.substr(inStem);
  }
}

void PresentNamesScope::Insert(const Probe& probe, size_t& stemAt) {
  if (Holds(probe)) return;
  Grow(1);
  Keep(probe, SlotOf(probe), stemAt);
}

template <typename Visit>
bool PresentNamesScope::ForEachName(std::u16string_view wide, std::string_view ascii, Visit visit) {
  uint64_t stem = kNameHashStart;
  for (char c : ascii) stem = (stem ^ char16_t(static_cast<unsigned char>(c))) * kNameHashPrime;
  stem = NameHashOver(stem, wide);
  for (uint32_t suffix = 0; suffix < std::size(kKeywordNameSuffixes); ++suffix) {
    const Probe probe{wide, ascii, suffix, NameHashOver(stem, kKeywordNameSuffixes[suffix])};
    if (visit(probe)) return true;
  }
  return false;
}

namespace {
// use(wide, ascii) with a keyword as the beginning of a name: its bytes when they are ASCII,
// else its UTF-16 form.
template <typename Use>
bool WithKeyword(const std::string& keyword, Use use) {
  const bool ascii = std::all_of(keyword.begin(), keyword.end(), [](char c) { return (unsigned char)c < 0x80; });
  if (ascii) return use(std::u16string_view(), std::string_view(keyword));
  const std::u16string wide = Utf8ToUtf16(keyword);
  return use(std::u16string_view(wide), std::string_view());
}
}  // namespace

template <typename Visit>
bool PresentNamesScope::ForEachName(const std::string& keyword, Visit visit) {
  return WithKeyword(keyword, [&](std::u16string_view wide, std::string_view ascii) {
    return ForEachName(wide, ascii, visit);
  });
}

bool PresentNamesScope::MayHold(const std::string& keyword) {
  if (!g_present) return true;
  if (keyword.find(kPerPageElementName) != std::string::npos) return g_present->perPageNames_;
  return ForEachName(keyword, [](const Probe& probe) { return g_present->Holds(probe); });
}

void PresentNamesScope::Add(const std::string& name) {
  if (!g_present) return;
  size_t stemAt = std::u16string::npos;
  ForEachName(name, [&](const Probe& probe) {
    g_present->Insert(probe, stemAt);
    return false;
  });
}

bool PresentNamesScope::MayHoldThenAdd(std::u16string_view wide, std::string_view ascii, bool perPage) {
  PresentNamesScope* const present = g_present;  // the thread's scope, looked up once
  if (!present) return true;
  bool held = perPage && present->perPageNames_;
  present->Grow(std::size(kKeywordNameSuffixes));
  size_t stemAt = std::u16string::npos;
  ForEachName(wide, ascii, [&](const Probe& probe) {
    const size_t slot = present->SlotOf(probe);
    if (present->names_->table[slot].size) {
      if (!perPage) held = true;
    } else {
      present->Keep(probe, slot, stemAt);
    }
    return false;
  });
  return held;
}

bool PresentNamesScope::MayHoldThenAdd(const std::string& keyword) {
  if (!g_present) return true;
  const bool perPage = keyword.find(kPerPageElementName) != std::string::npos;
  return WithKeyword(keyword, [&](std::u16string_view wide, std::string_view ascii) {
    return MayHoldThenAdd(wide, ascii, perPage);
  });
}

bool PresentNamesScope::MayHoldThenAdd(std::u16string_view name) {
  if (!g_present) return true;
  return MayHoldThenAdd(name, std::string_view(), name.find(kPerPageElementWide) != std::u16string_view::npos);
}
