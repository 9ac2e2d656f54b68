/*
 * Turns the options of single page Features in a print ticket into list indexes and back. Reading
 * asks the accessor for the option name and looks it up in a fixed table; writing takes the name
 * at the index from the same kind of table and replaces the Feature with a newly built one. The
 * index is therefore the shared currency between callers and ticket, and the order of each table
 * is part of the contract. PageCopies is the exception: it is a number held in a parameter, not an
 * option.
 */
#include "pagesettings.h"

#include <string>

#include "xdexception.h"

namespace {

const WCHAR* const kOutputBins[] = {u"Auto", u"MAIN",  u"SUB",   u"Bin1",  u"Bin2",  u"Bin3",  u"Bin4",  u"Bin5",
                                    u"Bin6", u"Bin7",  u"Bin8",  u"Bin9",  u"Bin10", u"Bin11", u"Bin12", u"Bin13"};
const WCHAR* const kMediaTypes[] = {u"Any",         u"Plain",    u"Recycled",   u"Thick1",   u"Thick2",
                                    u"Label",       u"Transparency", u"Envelope", u"Postcard", u"Letterhead",
                                    u"Gloss",       u"Special",  u"SingleSidedOnly", u"Preprinted", u"Prepunched"};
const WCHAR* const kOrientations[] = {u"Landscape", u"Portrait"};
const WCHAR* const kDuplexes[] = {u"OneSided", u"TwoSidedShortEdge", u"TwoSidedLongEdge"};
// WriteDuplexType can write just these two. ReadDuplexSettings gives them the same indexes, 0 and
// 1, and also knows two booklet types at 2 and 3.
const WCHAR* const kDuplexTypes[] = {u"Simplex", u"Duplex"};
const WCHAR* const kInsertPageTypes[] = {u"SeparatorPage", u"BlankPage", u"CoverPage"};

template <size_t N>
constexpr int Count(const WCHAR* const (&)[N]) {
  return int(N);
}

// The length comes from the BSTR itself, so a null BSTR gives an empty string and embedded nulls
// survive.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The caller's value in index is an input too. A missing Feature sets it to 0, the first name in
// the table, while a name outside the table leaves it as it was and succeeds only if it already
// lies in range. With 15 media types, an unknown name keeps a preset 3 but fails on a preset -1,
// so callers must initialise it.
HRESULT IndexOf(HRESULT readResult, BSTR option, const WCHAR* const* options, int count, LONG* index) {
  if (readResult == kTicketNotFound) {
    *index = 0;
    return S_OK;
  }
  if (FAILED(readResult)) return readResult;
  std::u16string o = Str(option);
  for (int i = 0; i < count; ++i)
    if (o == options[i]) {
      *index = i;
      return S_OK;
    }
  return *index >= 0 && *index < count ? S_OK : E_FAIL;
}

// The index is checked before the table is touched. ReplaceFeature comes last, so a failure to
// build the new Feature returns before the replacement is tried.
HRESULT WriteFromList(CPrintTicketAccessor* a, const PageOptionList& list, LONG index) {
  if (!a) return E_POINTER;
  if (index < 0 || index >= list.count) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> feature, option;
    HRESULT hr = a->AddFeatureOfKinds(list.featureKind, list.feature, list.optionKind, list.options[index],
                                      feature.Out(), option.Out());
    if (FAILED(hr)) return hr;
    return a->ReplaceFeature(a->PrefixOfKind(list.featureKind).c_str(), list.feature, feature.Get());
  });
}

}  // namespace

const PageOptionList kPageOutputBinList{u"PageOutputBin", kOutputBins, Count(kOutputBins), kNsKeywords,
                                        kNsSecondPrivate};
const PageOptionList kPageMediaTypeList{u"PageMediaType", kMediaTypes, Count(kMediaTypes), kNsKeywords, kNsKeywords};
const PageOptionList kPageOrientationList{u"PageOrientation", kOrientations, Count(kOrientations), kNsKeywords,
                                          kNsKeywords};
const PageOptionList kPageDuplexList{u"PageDuplex", kDuplexes, Count(kDuplexes), kNsSecondPrivate, kNsSecondPrivate};
const PageOptionList kDuplexTypeList{u"PageZVdmDuplexType", kDuplexTypes, Count(kDuplexTypes), kNsDevmode, kNsDevmode};
const PageOptionList kInsertPageTypeList{u"PageFilterInsertPageType", kInsertPageTypes, Count(kInsertPageTypes),
                                         kNsSecondPrivate, kNsSecondPrivate};

HRESULT ReadPageOutputBin(CPrintTicketAccessor* a, LONG* index) {
  if (!a || !index) return E_POINTER;
  Bstr option;
  // No option kind is passed here, unlike for the media type below: the output bin list combines
  // two namespace kinds, whereas the media type list uses the keywords kind for both.
  HRESULT hr = a->GetOptionName(kNsKeywords, u"PageOutputBin", option.Out());
  return IndexOf(hr, option.Get(), kOutputBins, Count(kOutputBins), index);
}

HRESULT ReadPageMediaType(CPrintTicketAccessor* a, LONG* index) {
  if (!a || !index) return E_POINTER;
  Bstr option;
  HRESULT hr = a->GetOptionNameOfKind(kNsKeywords, u"PageMediaType", kNsKeywords, option.Out());
  return IndexOf(hr, option.Get(), kMediaTypes, Count(kMediaTypes), index);
}

HRESULT ReadPageInputBin(CPrintTicketAccessor* a, LONG* index) {
  if (!a || !index) return E_POINTER;
  Bstr option;
  HRESULT hr = a->GetOptionName(kNsKeywords, u"PageInputBin", option.Out());
  if (hr == kTicketNotFound) {
    *index = 0;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  std::u16string o = Str(option.Get());
  // The names sit in rows of kInputBins together with their namespace kind, so IndexOf cannot
  // search them; the loop follows the same rules, including the fallback to a preset index in
  // 0..13.
  for (int i = 0; i < 14; ++i)
    if (o == kInputBins[i].option) {
      *index = i;
      return S_OK;
    }
  return *index >= 0 && *index < 14 ? S_OK : E_FAIL;
}

HRESULT WritePageDuplex(CPrintTicketAccessor* a, LONG index) { return WriteFromList(a, kPageDuplexList, index); }
HRESULT WriteDuplexType(CPrintTicketAccessor* a, LONG index) { return WriteFromList(a, kDuplexTypeList, index); }
HRESULT WritePageOrientation(CPrintTicketAccessor* a, LONG index) {
  return WriteFromList(a, kPageOrientationList, index);
}
HRESULT WriteInsertPageType(CPrintTicketAccessor* a, LONG index) { return WriteFromList(a, kInsertPageTypeList, index); }
HRESULT WritePageOutputBin(CPrintTicketAccessor* a, LONG index) { return WriteFromList(a, kPageOutputBinList, index); }
HRESULT WritePageMediaType(CPrintTicketAccessor* a, LONG index) { return WriteFromList(a, kPageMediaTypeList, index); }

HRESULT WritePageCopies(CPrintTicketAccessor* a, LONG copies) {
  if (!a) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> init;
    // The new parameter is created before the old one is removed, so a failure here leaves the old
    // copy count in the ticket.
    HRESULT hr = a->CreateIntegerParameterInit(u"PageCopies", copies, init.Out());
    if (FAILED(hr)) return hr;
    // One PageCopies per ticket: the new one replaces the one there.
    hr = a->RemoveParameterInit(kNsKeywords, u"PageCopies");
    if (FAILED(hr)) return hr;
    return a->AppendToRoot(u"PrintTicket", init.Get());
  });
}
