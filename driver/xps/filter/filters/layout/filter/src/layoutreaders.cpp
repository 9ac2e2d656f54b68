/*
 * Converts print ticket options into the numbers and small structs that the layout settings hold,
 * and writes or removes a few ticket features. Most readers take an option name through
 * CPrintTicketAccessor, look it up in one of the constant tables and store its position, so table
 * order is part of the contract with the code that uses the numbers. Writers build a new feature,
 * remove those of the same name and then append it to the ticket root. Arguments are checked for
 * null before use, and failures come back as HRESULTs. Readers differ in what an unknown option
 * does: some keep the caller's value, others fail, so callers should set defaults first.
 */
#include "layoutreaders.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "xdexception.h"

namespace {

// The length comes from SysStringLen rather than a terminator, so embedded nulls survive; a null
// BSTR compares like an empty string.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// Exact, case-sensitive match: "bin1" is not found where the list has "Bin1". N is deduced from
// the array, so a longer list needs no change here.
template <size_t N>
int IndexOf(const std::u16string& option, const char16_t* const (&list)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (option == list[i]) return static_cast<int>(i);
  return -1;
}

// The position is the stored value: "Bin1" reads as 3. A name inserted in the middle would
// renumber those after it.
constexpr const char16_t* kOutputTrays[] = {u"Auto", u"MainTray", u"SubTray", u"Bin1",  u"Bin2",  u"Bin3",
                                            u"Bin4", u"Bin5",     u"Bin6",    u"Bin7",  u"Bin8",  u"Bin9",
                                            u"Bin10", u"Bin11",   u"Bin12",   u"Bin13"};
constexpr const char16_t* kMediaTypes[] = {u"Any",      u"Plain",  u"Recycled",  u"Thick1",          u"Thick2",
                                           u"Label",    u"Transparency", u"Envelope", u"Postcard", u"Letterhead",
                                           u"Gloss",    u"Special", u"SingleSidedOnly", u"Preprinted", u"Prepunched"};
// Shared by the page's input tray and the cover trays, so "TRAY1" is index 2 in both.
constexpr const char16_t* kTrays[] = {u"AutoSelect", u"Manual", u"TRAY1", u"TRAY2", u"TRAY3",   u"TRAY4",  u"TRAY5",
                                      u"TRAY6",      u"TRAY7",  u"TRAY8", u"TRAY9", u"PITRAY1", u"PITRAY2"};
// Stops the build when a tray is added here without changing kLayoutTrayCount, or the other way
// round.
static_assert(sizeof(kTrays) / sizeof(kTrays[0]) == kLayoutTrayCount);
// Binding options: edge and kind by position.
struct BindingRow {
  const char16_t* option;
  LONG edge, kind;
};
// Edge and kind are independent: "LongedgeRight" gives edge 2, kind 1, and "Right" gives the same
// edge with kind 0. ReadBinding accepts edges 0 to 4, so a new edge number needs that check
// widened too.
constexpr BindingRow kBindings[] = {
    {u"Auto", 0, 0},          {u"Left", 1, 0},           {u"Right", 2, 0},         {u"Top", 3, 0},
    {u"Bottom", 4, 0},        {u"LongedgeLeft", 1, 1},   {u"LongedgeRight", 2, 1}, {u"LongedgeTop", 3, 1},
    {u"LongedgeBottom", 4, 1}, {u"ShortedgeLeft", 1, 2}, {u"ShortedgeRight", 2, 2}, {u"ShortedgeTop", 3, 2},
    {u"ShortedgeBottom", 4, 2}};
// The order must match kCoverBlank, kCoverSimplex and kCoverDuplex in the page handler, which
// compares the mode with 0, 1 and 2.
constexpr const char16_t* kCoverModes[] = {u"Blank", u"PrintSimplex", u"PrintDuplex"};
constexpr const char16_t* kCombinationTypes[] = {u"2In1", u"2Repeat", u"2RepeatRL", u"2RepeatRR",
                                                 u"2RepeatRU", u"2RepeatRD", u"4Repeat"};
// Used for reading and for writing, so a value read as 2 is written back as "TwoSidedLongEdge".
// The writers' 0 to 2 range check depends on there being three entries.
constexpr const char16_t* kDuplexOptions[] = {u"OneSided", u"TwoSidedShortEdge", u"TwoSidedLongEdge"};

// A private option matched against a list: found gives its index; another option keeps the value
// and fails with E_FAIL when that value is outside the list.
template <size_t N>
HRESULT ReadIndexed(CPrintTicketAccessor* a, const WCHAR* feature, const char16_t* const (&list)[N], LONG* index) {
  if (!a || !index) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(feature, option.Out());
    if (FAILED(hr)) return hr;
    int i = IndexOf(Str(option.Get()), list);
    if (i >= 0) *index = i;
    // The check covers the caller's starting value as well. With 16 output trays, an unknown
    // option leaves an incoming 3 in place and succeeds, while an incoming 20 fails.
    return *index >= 0 && *index < static_cast<LONG>(N) ? S_OK : E_FAIL;
  });
}

// The ZVDevicePrintTicketName of a tray feature: S_FALSE with an empty name when absent or empty.
HRESULT ReadTrayDeviceName(CPrintTicketAccessor* a, const WCHAR* feature, LONG* kind, Bstr* name) {
  Bstr text;
  HRESULT hr = a->GetOptionPropertyValue(feature, u"ZVDevicePrintTicketName", text.Out());
  // *kind is left alone on this path, so callers keep the kind they passed in.
  if (hr == kTicketNotFound || (SUCCEEDED(hr) && text.Empty())) {
    *name = Bstr(u"");
    return S_FALSE;
  }
  if (FAILED(hr)) return hr;
  int k = kNsKeywords;
  // The namespace is worked out while the text still has its prefix; after StripPrefix there would
  // be nothing left to tell it from.
  hr = a->GetNamespaceKind(text.Get(), &k);
  if (FAILED(hr)) return hr;
  // StripPrefix may replace the string, so ownership is released to it and taken back before the
  // result is tested. Testing first would leak the string on failure. The outputs are set only
  // after both steps succeed.
  BSTR raw = text.Detach();
  hr = CPrintTicketAccessor::StripPrefix(&raw);
  text.Attach(raw);
  if (FAILED(hr)) return hr;
  *kind = k;
  *name = std::move(text);
  return S_OK;
}

// The caller chooses the error for an option that is neither ON nor OFF: the cover and on/off
// readers use E_FAIL, PrivateToggleFeature uses E_INVALIDARG. *on changes only when one of the two
// words is found.
HRESULT ReadOnOff(CPrintTicketAccessor* a, const WCHAR* feature, LONG* on, HRESULT other) {
  Bstr option;
  HRESULT hr = a->GetPrivateOptionName(feature, option.Out());
  if (FAILED(hr)) return hr;
  std::u16string o = Str(option.Get());
  if (o == u"OFF") *on = 0;
  else if (o == u"ON") *on = 1;
  else return other;
  return S_OK;
}

// Removal must come before the append, because it works by name and would otherwise take the new
// feature as well. If it fails, nothing is appended.
HRESULT RemoveAndAppend(CPrintTicketAccessor* a, const std::u16string& prefix, const WCHAR* name, IXMLDOMElement* feature) {
  HRESULT hr = a->RemoveFeatures(prefix.c_str(), name);
  if (SUCCEEDED(hr)) hr = a->AppendToRoot(u"PrintTicket", feature);
  return hr;
}

HRESULT WriteKeywordOption(CPrintTicketAccessor* a, const WCHAR* feature, const WCHAR* option) {
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> f, o;
    HRESULT hr = a->AddKeywordFeature(feature, kNsKeywords, option, f.Out(), o.Out());
    if (FAILED(hr)) return hr;
    return RemoveAndAppend(a, a->KeywordsPrefix(), feature, f.Get());
  });
}

}  // namespace

HRESULT ReadOutputTray(CPrintTicketAccessor* a, LONG* index) { return ReadIndexed(a, u"PageZVdmOutputTray", kOutputTrays, index); }
HRESULT ReadMediaType(CPrintTicketAccessor* a, LONG* index) { return ReadIndexed(a, u"PageZVdmMediaType", kMediaTypes, index); }

HRESULT ReadBinding(CPrintTicketAccessor* a, const WCHAR* keyword, BindingSetting* binding) {
  if (!a || !binding || !keyword) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(keyword, option.Out());
    if (FAILED(hr)) return hr;
    std::u16string o = Str(option.Get());
    // The option names are unique, so at most one row matches. With no match the incoming binding
    // stays, and the result then depends on whether its edge lies in 0 to 4.
    for (const BindingRow& row : kBindings)
      if (o == row.option) {
        binding->edge = row.edge;
        binding->kind = row.kind;
      }
    return binding->edge >= 0 && binding->edge <= 4 ? S_OK : E_FAIL;
  });
}

HRESULT ReadInputTray(CPrintTicketAccessor* a, InputBinSelection* tray) {
  if (!a || !tray) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(u"PageZVdmInputTray", option.Out());
    if (FAILED(hr)) return hr;
    int i = IndexOf(Str(option.Get()), kTrays);
    if (i >= 0) tray->trayIndex = i;
    // The kind goes through a local so that a failed name read leaves tray->optionKind as it was.
    LONG kind = tray->optionKind;
    hr = ReadTrayDeviceName(a, u"PageZVdmInputTray", &kind, &tray->deviceName);
    if (FAILED(hr)) return hr;
    tray->optionKind = kind;
    // An unlisted tray reports E_INVALIDARG, but only after the device name and kind are stored,
    // so the caller can still use them. For a listed tray the result may be S_FALSE, meaning no
    // device name; test it with SUCCEEDED, not against S_OK.
    return i < 0 ? E_INVALIDARG : hr;
  });
}

HRESULT ReadScaling(CPrintTicketAccessor* a, LONG* manual, LONG* scale) {
  if (!a || !manual || !scale) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(u"PageZVdmScaling", option.Out());
    if (FAILED(hr)) return hr;
    // Any option but "Manual" turns manual scaling off and leaves *scale untouched.
    if (Str(option.Get()) != u"Manual") {
      *manual = 0;
      return S_OK;
    }
    *manual = 1;
    // Read into a local so that a missing or refused percentage never reaches *scale. *manual is
    // already 1 by then, so on failure the caller must not rely on the pair.
    LONG value = 0;
    if (FAILED(a->GetOptionPropertyInt(u"PageZVdmScaling", u"Ref", &value))) return E_FAIL;
    // The percentage sizes the output paper: one the provider never writes is refused rather
    // than multiplied into a paper of any size.
    if (value < kMinScale || value > kMaxScale) return E_FAIL;
    *scale = value;
    return S_OK;
  });
}

// Limits a shift to 0 to 1960: -5 becomes 0 and 2500 becomes 1960.
LONG ClampShiftLength(LONG length) { return std::clamp<LONG>(length, 0, 1960); }

HRESULT ReadBindShift(CPrintTicketAccessor* a, BindShiftSettings* s) {
  if (!a || !s) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(u"PageZVdmBindShift", option.Out());
    // A failed read also switches the shift off before the error is returned. Options other than
    // ON count as off and succeed, unlike ReadImageShift, which refuses unknown words.
    if (FAILED(hr) || Str(option.Get()) != u"ON") {
      s->on = 0;
      return FAILED(hr) ? hr : S_OK;
    }
    s->on = 1;
    Bstr mode;
    // A missing or unknown mode is not an error here: the caller's mode stays, and the final check
    // decides whether it is usable.
    if (SUCCEEDED(a->GetPrivateSubFeatureOptionName(u"PageZVdmBindShift", u"PageZVdmBindShiftMode", mode.Out()))) {
      if (Str(mode.Get()) == u"Auto") s->mode = kBindShiftAuto;
      else if (Str(mode.Get()) == u"Parallel") s->mode = kBindShiftParallel;
    }
    if (FAILED(a->GetOptionPropertyInt(u"PageZVdmBindShiftLengthFront", u"Ref", &s->frontLength))) return E_FAIL;
    Bstr same;
    hr = a->GetPrivateSubFeatureOptionName(u"PageZVdmBindShift", u"PageZVdmBindShiftLengthSame", same.Out());
    if (FAILED(hr)) return hr;
    // With equal lengths the front value is copied before clamping, and both are clamped below: a
    // front of 2500 gives 1960 on both sides. Otherwise the back length must be present in the
    // ticket.
    if (Str(same.Get()) == u"ON") {
      s->sameLength = 1;
      s->backLength = s->frontLength;
    } else {
      s->sameLength = 0;
      if (FAILED(a->GetOptionPropertyInt(u"PageZVdmBindShiftLengthBack", u"Ref", &s->backLength))) return E_FAIL;
    }
    s->frontLength = ClampShiftLength(s->frontLength);
    s->backLength = ClampShiftLength(s->backLength);
    return s->mode == kBindShiftAuto || s->mode == kBindShiftParallel ? S_OK : E_FAIL;
  });
}

HRESULT ReadImageShift(CPrintTicketAccessor* a, ImageShiftSettings* s) {
  if (!a || !s) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(u"PageZVdmImageShift", option.Out());
    if (FAILED(hr)) return hr;
    // Cleared only after the option was read, so a failed read keeps the caller's setting, while
    // an unknown word leaves the shift off and fails.
    s->on = 0;
    std::u16string o = Str(option.Get());
    if (o == u"OFF") return S_OK;
    if (o != u"ON") return E_FAIL;
    s->on = 1;
    struct Length {
      const char16_t* feature;
      LONG ImageShiftSettings::*field;
    };
    // Pairs each ticket feature with the member it fills, so the loop below serves all four
    // lengths. The first one that fails ends the read; those before it are already stored.
    static constexpr Length kLengths[] = {
        {u"PageZVdmImageShiftLengthFrontHorizontal", &ImageShiftSettings::frontHorizontal},
        {u"PageZVdmImageShiftLengthFrontVertical", &ImageShiftSettings::frontVertical},
        {u"PageZVdmImageShiftLengthBackHorizontal", &ImageShiftSettings::backHorizontal},
        {u"PageZVdmImageShiftLengthBackVertical", &ImageShiftSettings::backVertical}};
    for (const Length& l : kLengths) {
      hr = a->GetOptionPropertyInt(l.feature, u"Ref", &(s->*l.field));
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

// Turns an absent or null property into an allocated string, so on success the caller has a BSTR
// to free. *owner must come in as null or as a valid BSTR, since it may be freed here.
HRESULT ReadFeatureOwner(CPrintTicketAccessor* a, const WCHAR* property, BSTR* owner) {
  if (!a || !owner) return E_POINTER;
  HRESULT hr = a->GetPrivatePropertyValue(property, owner);
  if (hr == kTicketNotFound || (SUCCEEDED(hr) && !*owner)) {
    // SysFreeString accepts null, so both cases of the condition can pass through here.
    SysFreeString(*owner);
    *owner = SysAllocString(u"");
    return *owner ? S_OK : E_OUTOFMEMORY;
  }
  return hr;
}

HRESULT ReadRotate180(CPrintTicketAccessor* a, LONG* rotate) {
  if (!a || !rotate) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr owner;
    HRESULT hr = ReadRotate180Owner(a, owner.Out());
    if (FAILED(hr)) return hr;
    // The option counts only when the owner is "Driver"; otherwise the call succeeds without
    // reading it. *rotate is only ever set to 1, so the caller supplies the starting value.
    if (Str(owner.Get()) != u"Driver") return S_OK;
    Bstr option;
    hr = a->GetPrivateOptionName(u"PageZVdmRotate180", option.Out());
    if (FAILED(hr)) return hr;
    std::u16string o = Str(option.Get());
    if (o == u"ON") *rotate = 1;
    else if (o != u"OFF") return E_FAIL;
    return S_OK;
  });
}

HRESULT ReadCover(CPrintTicketAccessor* a, bool front, CoverSettings* c) {
  if (!a || !c) return E_POINTER;
  const WCHAR* feature = front ? u"JobZVdmFrontCover" : u"JobZVdmBackCover";
  const WCHAR* modeFeature = front ? u"JobZVdmFrontCoverMode" : u"JobZVdmBackCoverMode";
  const WCHAR* trayFeature = front ? u"JobZVdmFrontCoverTray" : u"JobZVdmBackCoverTray";
  return XDBoundary([&]() -> HRESULT {
    // Off until the switch has been read, so a failure there leaves no cover. Later failures leave
    // it on with the fields read so far, and an off cover skips mode and tray altogether.
    c->on = 0;
    LONG on = 0;
    HRESULT hr = ReadOnOff(a, feature, &on, E_FAIL);
    if (FAILED(hr)) return hr;
    c->on = on;
    if (!on) return S_OK;
    Bstr mode;
    hr = a->GetPrivateSubFeatureOptionName(feature, modeFeature, mode.Out());
    if (FAILED(hr)) return hr;
    int m = IndexOf(Str(mode.Get()), kCoverModes);
    if (m < 0) return E_FAIL;
    c->mode = m;
    Bstr tray;
    // Kept apart from hr because an unlisted tray must not end the read yet: its device name is
    // still wanted.
    HRESULT trayResult = a->GetPrivateSubFeatureOptionName(feature, trayFeature, tray.Out());
    if (SUCCEEDED(trayResult)) {
      int t = IndexOf(Str(tray.Get()), kTrays);
      if (t >= 0) c->trayIndex = t;
      else trayResult = E_INVALIDARG;
    }
    // E_INVALIDARG here means the tray option exists but is not in kTrays. Other tray errors skip
    // the device name. The tray result is returned at the end, so an S_FALSE from the name read
    // does not reach the caller.
    if (SUCCEEDED(trayResult) || trayResult == E_INVALIDARG) {
      LONG kind = c->trayKind;
      hr = ReadTrayDeviceName(a, trayFeature, &kind, &c->trayDeviceName);
      if (FAILED(hr)) return hr;
      c->trayKind = kind;
    }
    return trayResult;
  });
}

InputBinSelection MakeCoverInputBinSelection(const CoverSettings& cover) {
  return MakeInputBinSelection(cover.trayIndex, cover.trayKind, cover.trayDeviceName.Get());
}

HRESULT ReadOnOffFeature(CPrintTicketAccessor* a, const WCHAR* feature, LONG* on) {
  if (!a || !on) return E_POINTER;
  return XDBoundary([&]() -> HRESULT { return ReadOnOff(a, feature, on, E_FAIL); });
}

// *on is cleared first, so a missing or unknown option reads as off even when the call fails.
HRESULT PrivateToggleFeature::Read(LONG* on) {
  if (!m_a || !on) return E_POINTER;
  *on = 0;
  return XDBoundary([&]() -> HRESULT { return ReadOnOff(m_a, m_feature, on, E_INVALIDARG); });
}

// Any nonzero value is written as ON. The old feature is replaced through RemoveAndAppend, so
// repeated writes do not pile up copies.
HRESULT PrivateToggleFeature::Write(LONG on) {
  if (!m_a) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> f, o;
    HRESULT hr = m_a->AddPrivateFeature(m_feature, on ? u"ON" : u"OFF", f.Out(), o.Out());
    if (FAILED(hr)) return hr;
    return RemoveAndAppend(m_a, m_a->DevmodePrefix(), m_feature, f.Get());
  });
}

HRESULT PrivateToggleFeature::Remove() {
  if (!m_a) return E_POINTER;
  return XDBoundary([&]() -> HRESULT { return m_a->RemoveFeatures(m_a->DevmodePrefix().c_str(), m_feature); });
}

HRESULT ReadCombinationType(CPrintTicketAccessor* a, LONG* index) {
  if (!a || !index) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(u"JobZVdmCombinationType", option.Out());
    if (FAILED(hr)) return hr;
    int i = IndexOf(Str(option.Get()), kCombinationTypes);
    // Unlike ReadIndexed, an unknown name always fails here, whatever the caller's index was;
    // *index stays unchanged.
    if (i < 0) return E_INVALIDARG;
    *index = i;
    return S_OK;
  });
}

HRESULT ReadChapter(CPrintTicketAccessor* a, LONG* on, BSTR* text) {
  if (!a || !on || !text) return E_POINTER;
  // The text is read even when the chapter switch is off, and a failure to read it becomes the
  // result although *on is already set. If the switch itself fails, *text is not touched.
  HRESULT hr = PrivateToggleFeature(a, u"JobZVdmChapter").Read(on);
  if (FAILED(hr)) return hr;
  return a->GetOptionPropertyValue(u"JobZVdmChapterText", u"Ref", text);
}

HRESULT ReadPerPageSettingFlag(CPrintTicketAccessor* a, PerPageSettingList* list) {
  if (!a || !list) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateOptionName(u"JobZVdmPerPageSetting", option.Out());
    if (FAILED(hr)) return hr;
    // Only the flag is set; the entries are left as they are. Any option but ON disables the list
    // without an error.
    list->enabled = Str(option.Get()) == u"ON" ? 1 : 0;
    return S_OK;
  });
}

HRESULT NormalizePerPageSettingList(PerPageSettingList* list) {
  if (!list) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    // Sorts by descending page number, then by descending element number. Page and element pairs
    // 2/1, 5/3, 5/4 become 5/4, 5/3, 2/1. Entries must not be null, as the comparison dereferences
    // them.
    std::stable_sort(list->entries.begin(), list->entries.end(),
                     [](const std::unique_ptr<PerPageSettingEntry>& a, const std::unique_ptr<PerPageSettingEntry>& b) {
                       // The comparison is unsigned, so a negative page number would count as a
                       // very large one and sort to the front.
                       auto va = static_cast<ULONG>(PageNumberValue(a->pageNumberText));
                       auto vb = static_cast<ULONG>(PageNumberValue(b->pageNumberText));
                       if (va != vb) return va > vb;
                       return a->elementNumber > b->elementNumber;
                     });
    // Validation runs on the sorted list, so it must stay after the sort.
    return PerPageSettingList::Validate(list);
  });
}

HRESULT ReadDocumentDuplex(CPrintTicketAccessor* a, const WCHAR* feature, LONG* value) {
  if (!a || !value) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetOptionName(kNsKeywords, feature, option.Out());
    if (FAILED(hr)) return hr;
    int i = IndexOf(Str(option.Get()), kDuplexOptions);
    // An unknown duplex option succeeds and keeps the caller's value, so S_OK alone does not prove
    // that *value was set.
    if (i >= 0) *value = i;
    return S_OK;
  });
}

HRESULT WritePageForceFrontSide(CPrintTicketAccessor* a, LONG value) {
  if (!a) return E_POINTER;
  // Only 1 forces the front side; every other value writes "None" rather than failing.
  return WriteKeywordOption(a, u"PageForceFrontSide", value == 1 ? u"ForceFrontSide" : u"None");
}

HRESULT WriteDocumentDuplex(CPrintTicketAccessor* a, LONG value) {
  if (!a) return E_POINTER;
  // The value indexes kDuplexOptions directly, so this check must come before the lookup.
  if (value < 0 || value > 2) return E_INVALIDARG;
  return WriteKeywordOption(a, u"DocumentDuplex", kDuplexOptions[value]);
}

HRESULT WriteJobDuplexAllDocuments(CPrintTicketAccessor* a, LONG value) {
  if (!a) return E_POINTER;
  if (value < 0 || value > 2) return E_INVALIDARG;
  return WriteKeywordOption(a, u"JobDuplexAllDocumentsContiguously", kDuplexOptions[value]);
}

namespace {
HRESULT RemoveNamed(CPrintTicketAccessor* a, int kind, const WCHAR* name) {
  if (!a) return E_POINTER;
  // The prefix is looked up in the ticket by namespace kind rather than fixed, so the callers
  // below pass only a kind and a bare name.
  return XDBoundary([&]() -> HRESULT { return a->RemoveFeatures(a->PrefixOfKind(kind).c_str(), name); });
}
}  // namespace

HRESULT RemoveOutputPaperSize(CPrintTicketAccessor* a) { return RemoveNamed(a, kNsDevmode, u"PageZVdmOutputPaperSize"); }
HRESULT RemovePaperOrientation(CPrintTicketAccessor* a) { return RemoveNamed(a, kNsDevmode, u"PageZVdmPaperOrientation"); }
HRESULT RemovePageOrientation(CPrintTicketAccessor* a) { return RemoveNamed(a, kNsKeywords, u"PageOrientation"); }
HRESULT RemovePageForceFrontSide(CPrintTicketAccessor* a) { return RemoveNamed(a, kNsKeywords, u"PageForceFrontSide"); }
// The width and height parameters are removed separately because a print ticket keeps
// ParameterInit elements at its root, outside the feature. RemoveNamed refuses a null accessor,
// and the SUCCEEDED tests then keep the later calls from using it.
HRESULT RemovePageMediaSize(CPrintTicketAccessor* a) {
  HRESULT hr = RemoveNamed(a, kNsKeywords, u"PageMediaSize");
  if (SUCCEEDED(hr)) hr = a->RemoveParameterInit(kNsKeywords, u"PageMediaSizeMediaSizeWidth");
  if (SUCCEEDED(hr)) hr = a->RemoveParameterInit(kNsKeywords, u"PageMediaSizeMediaSizeHeight");
  return hr;
}
