/*
 * Moves paper sizes, duplex settings, media size and input bin between a print ticket and plain
 * structures. A paper is a private Feature whose property names all start with the Feature's own
 * name, the stem, so one reader and one writer serve page, output, half and quarter sizes. Readers
 * fill the eight numbers, derive the right and bottom margins, and resolve an optional device name
 * into a namespace kind and a bare name. The Make functions then turn those structures into the
 * media size or input bin choice that the write functions put into the ticket. Writers build the
 * new element first and replace the old Feature afterwards.
 */
#include "papersizeinfo.h"

#include <string>

#include "xdexception.h"

// The row number is the tray index used by ReadPageInputBin, WriteInputBin and the per-page trays,
// so rows must keep their places; code elsewhere also loops to a literal 14. The kind is the
// namespace in which WriteInputBin writes the name when there is no device name.
const InputBinRow kInputBins[14] = {
    {u"AutoSelect", kNsKeywords},      {u"Manual", kNsKeywords},          {u"TRAY1", kNsSecondPrivate},
    {u"TRAY2", kNsSecondPrivate},      {u"TRAY3", kNsSecondPrivate},      {u"TRAY4", kNsSecondPrivate},
    {u"TRAY5", kNsSecondPrivate},      {u"TRAY6", kNsSecondPrivate},      {u"TRAY7", kNsSecondPrivate},
    {u"TRAY8", kNsSecondPrivate},      {u"TRAY9", kNsSecondPrivate},      {u"PITRAY1", kNsSecondPrivate},
    {u"PITRAY2", kNsSecondPrivate},    {u"ManualDuplex", kNsSecondPrivate},
};

namespace {

// The eight numbers of a paper Feature, in reading and writing order, by their keyword suffix.
const WCHAR* const kSuffixes[8] = {u"Width",          u"Height",          u"WidthDot",         u"HeightDot",
                                   u"PrintableWidthDot", u"PrintableHeightDot", u"MarginDotX", u"MarginDotY"};

// Runs parallel to kSuffixes: entry i is the member that holds the property with suffix i.
// Reordering one array without the other would put values under wrong names in both directions.
LONG PaperSizeInfo::*const kFields[8] = {
    &PaperSizeInfo::width,         &PaperSizeInfo::height,         &PaperSizeInfo::widthDots,
    &PaperSizeInfo::heightDots,    &PaperSizeInfo::printableWidthDots, &PaperSizeInfo::printableHeightDots,
    &PaperSizeInfo::leftMarginDots, &PaperSizeInfo::topMarginDots};

const WCHAR kDeviceName[] = u"ZVDevicePrintTicketName";

std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The ticket stores just the left and top margins; the other two are what remains of the sheet.
// With 5000 dots of width, a left margin of 100 and 4800 printable, the right margin is 100.
// Nothing is clamped, so inconsistent numbers can give a negative margin.
void ComputeMargins(PaperSizeInfo* p) {
  p->rightMarginDots = p->widthDots - p->leftMarginDots - p->printableWidthDots;
  p->bottomMarginDots = p->heightDots - p->topMarginDots - p->printableHeightDots;
}

// Reads the eight numbers; stops at the first failure, keeping what was read.
HRESULT ReadNumbers(CPrintTicketAccessor* r, const std::u16string& stem, PaperSizeInfo* p) {
  HRESULT hr = S_OK;
  for (int i = 0; i < 8; ++i) {
    LONG value = 0;
    // The Feature name is repeated in the property name: stem PageZVdmPaperSize with suffix
    // WidthDot gives PageZVdmPaperSizeWidthDot.
    hr = r->GetOptionPropertyInt(stem.c_str(), (stem + kSuffixes[i]).c_str(), &value);
    if (FAILED(hr)) return hr;
    p->*kFields[i] = value;
  }
  return hr;
}

// The device ticket name: kind and name without its prefix. `emptyIsAbsent` when an empty value
// counts as no name.
HRESULT ReadDeviceName(CPrintTicketAccessor* r, const std::u16string& stem, PaperSizeInfo* p, bool tolerateBadName) {
  Bstr text;
  HRESULT hr = r->GetOptionPropertyValue(stem.c_str(), kDeviceName, text.Out());
  // A paper need not have a device name. Both a missing property and an empty one become an empty
  // name with S_OK, and deviceNameKind is left untouched.
  if (hr == kTicketNotFound || (SUCCEEDED(hr) && text.Empty())) {
    p->deviceName.Attach(SysAllocString(u""));
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  int kind = kNsKeywords;
  // The kind has to be resolved while the prefix is still on the text, because StripPrefix removes
  // the part it is derived from.
  hr = r->GetNamespaceKind(text.Get(), &kind);
  if (SUCCEEDED(hr)) {
    // StripPrefix works on the BSTR through a pointer and may put another in its place, so
    // ownership leaves the wrapper for the call and is taken back afterwards, on failure as well.
    BSTR raw = text.Detach();
    hr = CPrintTicketAccessor::StripPrefix(&raw);
    text.Attach(raw);
  }
  // Covers a failure of either step above. ReadPaperSizeFeature tolerates such a name and treats
  // the paper as unnamed; ReadOutputStem passes false and gets the error.
  if (hr == E_INVALIDARG && tolerateBadName) {
    p->deviceName.Attach(SysAllocString(u""));
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  p->deviceNameKind = kind;
  p->deviceName = text;
  return S_OK;
}

HRESULT ReadOutputStem(CPrintTicketAccessor* reader, const std::u16string& stem, PaperSizeInfo* paper) {
  if (!reader || !paper) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    // The option name is read first because ReadPaperSizes looks at it even when this function
    // fails later: options such as UsePaperSize are recognised without the numbers being present.
    HRESULT hr = reader->GetPrivateOptionName(stem.c_str(), paper->optionName.Out());
    if (FAILED(hr)) return hr;
    hr = ReadDeviceName(reader, stem, paper, false);
    if (FAILED(hr)) return hr;
    hr = ReadNumbers(reader, stem, paper);
    if (SUCCEEDED(hr)) ComputeMargins(paper);
    return hr;
  });
}

// The option name is required, the device name is not. Margins on the right and bottom are not
// written, since ComputeMargins derives them again on reading.
HRESULT WritePaper(CPrintTicketAccessor* a, const std::u16string& stem, const PaperSizeInfo* p) {
  if (!a || !p) return E_POINTER;
  if (p->optionName.Empty()) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> feature, option;
    HRESULT hr = a->AddPrivateFeature(stem.c_str(), p->optionName.Get(), feature.Out(), option.Out());
    for (int i = 0; SUCCEEDED(hr) && i < 8; ++i) {
      ComRef<IXMLDOMElement> scored;
      hr = a->CreateIntegerPrivateScoredProperty((stem + kSuffixes[i]).c_str(), p->*kFields[i], scored.Out());
      if (SUCCEEDED(hr)) hr = a->AppendChild(option.Get(), scored.Get());
    }
    if (SUCCEEDED(hr) && !p->deviceName.Empty()) {
      // Puts back the prefix that ReadDeviceName stripped, chosen from the kind stored at that
      // time, so the value is again a qualified name.
      std::u16string text = a->PrefixOfKind(p->deviceNameKind) + Str(p->deviceName.Get());
      ComRef<IXMLDOMElement> scored;
      hr = a->CreatePrivateScoredPropertyValue(kDeviceName, u"QName", text.c_str(), scored.Out());
      if (SUCCEEDED(hr)) hr = a->AppendChild(option.Get(), scored.Get());
    }
    if (FAILED(hr)) return hr;
    // A paper without a device name keeps its Feature: later filters read the sizes from it.
    return a->ReplaceFeature(a->DevmodePrefix().c_str(), stem.c_str(), feature.Get());
  });
}

int IndexIn(const std::u16string& option, std::initializer_list<const WCHAR*> list) {
  int i = 0;
  for (const WCHAR* o : list) {
    if (option == o) return i;
    ++i;
  }
  return -1;
}

}  // namespace

HRESULT ReadPagePaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper) {
  return ReadPaperSizeFeature(reader, u"PageZVdmPaperSize", paper);
}

HRESULT ReadPaperSizeFeature(CPrintTicketAccessor* reader, const WCHAR* stemName, PaperSizeInfo* paper) {
  if (!reader || !paper || !stemName) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    const std::u16string stem = stemName;
    // The numbers come before the names here, the reverse of ReadOutputStem, so when a number is
    // missing the margins, device name and option name are not updated.
    HRESULT hr = ReadNumbers(reader, stem, paper);
    if (FAILED(hr)) return hr;
    ComputeMargins(paper);
    hr = ReadDeviceName(reader, stem, paper, true);
    if (FAILED(hr)) return hr;
    return reader->GetPrivateOptionName(stem.c_str(), paper->optionName.Out());
  });
}

HRESULT ReadOutputPaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper) {
  return ReadOutputStem(reader, u"PageZVdmOutputPaperSize", paper);
}

HRESULT ReadOutputHalfPaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper) {
  return ReadPaperSizeFeature(reader, u"PageZVdmOutputHalfPaperSize", paper);
}

HRESULT ReadOutputQuarterPaperSize(CPrintTicketAccessor* reader, PaperSizeInfo* paper) {
  return ReadPaperSizeFeature(reader, u"PageZVdmOutputQuarterPaperSize", paper);
}

// The page size must be readable, as the output size may be defined by it. The output option then
// decides: two special names copy the page over the output and set one flag, any other name keeps
// the output's own numbers with both flags 0.
HRESULT ReadPaperSizes(CPrintTicketAccessor* reader, PaperSizePair* pair) {
  if (!reader || !pair) return E_POINTER;
  HRESULT hr = ReadPagePaperSize(reader, &pair->page);
  if (FAILED(hr)) return hr;
  // The result is held back rather than checked at once, because the option name may already be
  // filled although the numbers failed.
  HRESULT r = ReadOutputPaperSize(reader, &pair->output);
  std::u16string option = Str(pair->output.optionName.Get());
  if (option == u"UsePaperSize") {
    pair->output = pair->page;
    pair->outputIsPageSize = 1;
    pair->outputIsTwicePageSize = 0;
    return r;
  }
  if (option == u"PaperSizeTwice") {
    // The output takes the page's numbers unchanged; they are not doubled here, and the flag tells
    // the caller that the output is twice that size.
    pair->output = pair->page;
    pair->outputIsPageSize = 0;
    pair->outputIsTwicePageSize = 1;
    // The numbers of the output Feature are not needed once the page has been copied, so a missing
    // one counts as success. Other failures are still passed on.
    return r == kTicketNotFound ? S_OK : r;
  }
  pair->outputIsPageSize = 0;
  pair->outputIsTwicePageSize = 0;
  return r;
}

// Gives S_OK when all was read, and S_FALSE when a booklet keyword was missing and its default 0
// was used instead. Names outside the lists keep the caller's values, which must then be in 0..3,
// so the structure has to be initialised beforehand.
HRESULT ReadDuplexSettings(CPrintTicketAccessor* reader, DuplexSettings* duplex) {
  if (!reader || !duplex) return E_POINTER;
  Bstr option;
  HRESULT hr = reader->GetPrivateOptionName(u"PageZVdmDuplexType", option.Out());
  if (hr == kTicketNotFound) {
    duplex->duplexType = 0;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  int type = IndexIn(Str(option.Get()), {u"Simplex", u"Duplex", u"Booklet", u"BookletNoreduction"});
  if (type >= 0) duplex->duplexType = type;
  if (duplex->duplexType < 0 || duplex->duplexType > 3) return E_FAIL;
  // Binding and border are read just for Booklet, index 2. The test uses the name found in the
  // ticket, not duplexType, so a Booklet value kept from the caller does not lead to reading them.
  if (type != 2) return S_OK;
  Bstr binding;
  hr = reader->GetPrivateSubFeatureOptionName(u"PageZVdmDuplexType", u"PageZVdmBookletBindingType", binding.Out());
  if (hr == kTicketNotFound) {
    duplex->bookletBinding = 0;
    hr = S_FALSE;
  } else if (SUCCEEDED(hr)) {
    int b = IndexIn(Str(binding.Get()), {u"Left", u"Right", u"Top", u"Bottom"});
    if (b >= 0) duplex->bookletBinding = b;
  }
  if (FAILED(hr)) return hr;
  Bstr border;
  // The border has its own result variable, so that reading it successfully does not erase an
  // S_FALSE left by a missing binding.
  HRESULT br = reader->GetPrivateSubFeatureOptionName(u"PageZVdmDuplexType", u"PageZVdmBookletBorder", border.Out());
  if (br == kTicketNotFound) {
    duplex->bookletBorder = 0;
    hr = S_FALSE;
  } else if (FAILED(br)) {
    return br;
  } else {
    duplex->bookletBorder = Str(border.Get()) == u"ON" ? 1 : 0;
  }
  if (duplex->bookletBinding < 0 || duplex->bookletBinding > 3) return E_FAIL;
  return hr;
}

// Picks the name under which a paper appears as PageMediaSize: the device name with its kind if
// there is one, otherwise the option name.
MediaSizeOption MakeMediaSizeOption(const PaperSizeInfo& p) {
  MediaSizeOption m;
  // Print Schema media sizes are in microns, and the paper holds hundredths of a millimetre: 21000
  // becomes 210000, which is 210 mm.
  m.width = p.width * 10;
  m.height = p.height * 10;
  if (!p.deviceName.Empty()) {
    m.optionName = p.deviceName;
    m.optionKind = p.deviceNameKind;
  } else {
    m.optionName = p.optionName;
    std::u16string name = Str(p.optionName.Get());
    // These two tab papers are named in the second private namespace; other option names count as
    // standard keywords.
    m.optionKind = name == u"FBA4TAB" || name == u"FBLETTERTAB" ? kNsSecondPrivate : kNsKeywords;
  }
  // Matches on the start of the name, so numbered user papers are caught too, and it also applies
  // to a device name. The switch to CustomMediaSize makes WritePageMediaSize write the dimensions
  // as parameters.
  if (Str(m.optionName.Get()).rfind(u"UserPaper", 0) == 0) {
    m.optionName = Bstr(u"CustomMediaSize");
    m.optionKind = kNsKeywords;
  }
  return m;
}

// Only 1 selects the output paper; any other value gives the page paper.
MediaSizeOption MakeMediaSizeOptionFromPair(const PaperSizePair& pair, int which) {
  return MakeMediaSizeOption(which == 1 ? pair.output : pair.page);
}

InputBinSelection MakeInputBinSelection(LONG trayIndex, LONG kind, const WCHAR* deviceName) {
  InputBinSelection s;
  s.trayIndex = trayIndex;
  s.optionKind = kind;
  s.deviceName = Bstr(deviceName ? deviceName : u"");
  return s;
}

HRESULT WritePagePaperSize(CPrintTicketAccessor* accessor, const PaperSizeInfo* paper) {
  return WritePaper(accessor, u"PageZVdmPaperSize", paper);
}

HRESULT WriteOutputPaperSize(CPrintTicketAccessor* accessor, const PaperSizeInfo* paper) {
  return WritePaper(accessor, u"PageZVdmOutputPaperSize", paper);
}

HRESULT WritePaperSizes(CPrintTicketAccessor* accessor, const PaperSizePair* pair) {
  if (!accessor || !pair) return E_POINTER;
  HRESULT hr = WritePagePaperSize(accessor, &pair->page);
  if (FAILED(hr)) return hr;
  return WriteOutputPaperSize(accessor, &pair->output);
}

// A fixed size carries its numbers inside the option. CustomMediaSize instead holds references to
// two parameters, whose values are written as separate elements under the ticket root.
HRESULT WritePageMediaSize(CPrintTicketAccessor* a, const MediaSizeOption* m) {
  if (!a || !m) return E_POINTER;
  if (m->optionName.Empty()) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> feature, option;
    HRESULT hr = a->AddKeywordFeature(u"PageMediaSize", m->optionKind, m->optionName.Get(), feature.Out(), option.Out());
    if (FAILED(hr)) return hr;
    const bool custom = Str(m->optionName.Get()) == u"CustomMediaSize";
    ComRef<IXMLDOMElement> width, height, widthInit, heightInit;
    if (custom) {
      ComRef<IXMLDOMElement> widthRef, heightRef;
      hr = a->CreateScoredProperty(u"MediaSizeWidth", width.Out());
      if (SUCCEEDED(hr)) hr = a->CreateScoredProperty(u"MediaSizeHeight", height.Out());
      if (SUCCEEDED(hr)) hr = a->CreateParameterRef(u"PageMediaSizeMediaSizeWidth", widthRef.Out());
      if (SUCCEEDED(hr)) hr = a->CreateParameterRef(u"PageMediaSizeMediaSizeHeight", heightRef.Out());
      if (SUCCEEDED(hr)) hr = a->AppendChild(width.Get(), widthRef.Get());
      if (SUCCEEDED(hr)) hr = a->AppendChild(height.Get(), heightRef.Get());
      if (SUCCEEDED(hr)) hr = a->CreateIntegerParameterInit(u"PageMediaSizeMediaSizeWidth", m->width, widthInit.Out());
      if (SUCCEEDED(hr))
        hr = a->CreateIntegerParameterInit(u"PageMediaSizeMediaSizeHeight", m->height, heightInit.Out());
    } else {
      hr = a->CreateIntegerScoredProperty(u"MediaSizeWidth", m->width, width.Out());
      if (SUCCEEDED(hr)) hr = a->CreateIntegerScoredProperty(u"MediaSizeHeight", m->height, height.Out());
    }
    if (SUCCEEDED(hr)) hr = a->AppendChild(option.Get(), width.Get());
    if (SUCCEEDED(hr)) hr = a->AppendChild(option.Get(), height.Get());
    if (FAILED(hr)) return hr;
    // Everything is built: now the old media size and its parameters go.
    hr = a->ReplaceFeature(a->KeywordsPrefix().c_str(), u"PageMediaSize", feature.Get());
    // The old parameters are removed for a fixed size too, so that a change from a custom size
    // leaves no stale dimensions. The new ones are appended after this, since they have the same
    // names and would otherwise be removed with the old.
    if (SUCCEEDED(hr)) hr = a->RemoveParameterInit(kNsKeywords, u"PageMediaSizeMediaSizeWidth");
    if (SUCCEEDED(hr)) hr = a->RemoveParameterInit(kNsKeywords, u"PageMediaSizeMediaSizeHeight");
    if (SUCCEEDED(hr) && custom) hr = a->AppendToRoot(u"PrintTicket", widthInit.Get());
    if (SUCCEEDED(hr) && custom) hr = a->AppendToRoot(u"PrintTicket", heightInit.Get());
    return hr;
  });
}

HRESULT WriteInputBin(CPrintTicketAccessor* a, const InputBinSelection* s) {
  if (!a || !s) return E_POINTER;
  // Checked even when a device name will be used and the table is not consulted, so the tray index
  // must be in 0..13 in both cases.
  if (s->trayIndex < 0 || s->trayIndex > 13) return E_INVALIDARG;
  ComRef<IXMLDOMElement> feature, option;
  HRESULT hr = !s->deviceName.Empty()
                   ? a->AddKeywordFeature(u"PageInputBin", s->optionKind, s->deviceName.Get(), feature.Out(), option.Out())
                   : a->AddKeywordFeature(u"PageInputBin", kInputBins[s->trayIndex].kind, kInputBins[s->trayIndex].option,
                                          feature.Out(), option.Out());
  if (FAILED(hr)) return hr;
  return a->ReplaceFeature(a->KeywordsPrefix().c_str(), u"PageInputBin", feature.Get());
}

HRESULT RemoveInsertPageType(CPrintTicketAccessor* a) {
  if (!a) return E_POINTER;
  return a->RemoveFeatures(a->SecondPrivatePrefix().c_str(), u"PageFilterInsertPageType");
}
