/*
 * Turns print ticket options into plain numbers and strings for the separator page, N-up, duplex,
 * collate and copies settings, and writes one header page feature back. Option names are matched
 * against fixed lists, and the index found becomes the stored value. ReadSeparatorPageSettings
 * runs the separator readers in sequence and stops at the first failure, while ReadDuplexKind
 * combines the duplex setting with the N-up one. In several readers S_FALSE means that a value was
 * absent and a fallback was used, so callers should test with SUCCEEDED or FAILED rather than
 * compare with S_OK.
 */
#include "separatorsettings.h"

#include <string>

#include "xdexception.h"

namespace {

// Takes the length from the BSTR itself, so embedded null characters are kept; a null BSTR becomes
// an empty string.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

constexpr const WCHAR* kSeparatePage = u"JobZVdmSeparatePage";
constexpr const WCHAR* kNin1 = u"PageZVdmNin1";

// An option list: the option found sets the value to its index; one outside the list leaves the
// value as the caller set it, and a value so left outside the list's range gives E_FAIL.
template <size_t N>
HRESULT MatchOption(BSTR option, const WCHAR* const (&list)[N], LONG* value) {
  const std::u16string o = Str(option);
  for (size_t i = 0; i < N; ++i)
    if (o == list[i]) {
      *value = static_cast<LONG>(i);
      return S_OK;
    }
  // With a two-entry list and no match, a value preset to 1 stays 1 and gives S_OK, while one
  // preset to -1 gives E_FAIL.
  return *value >= 0 && *value < static_cast<LONG>(N) ? S_OK : E_FAIL;
}

const WCHAR* const kOffOn[] = {u"OFF", u"ON"};
const WCHAR* const kTypes[] = {u"JobHeader", u"CopyHeader", u"CopyTrailer"};
// The index is stored as NupSettings::type and compared with the kNup constants, so the order here
// must agree with them: Poster22 is 5, Poster44 is 7 and Booklet is 8.
const WCHAR* const kNupTypes[] = {u"2in1", u"4in1", u"6in1", u"9in1", u"16in1",
                                  u"Poster22", u"Poster33", u"Poster44", u"Booklet"};
const WCHAR* const kNupOrders[] = {u"LeftToRight",     u"RightToLeft",       u"TopToBottom",      u"BottomToTop",
                                   u"UpperLeft_Rows", u"UpperLeft_Columns", u"UpperRight_Rows", u"UpperRight_Columns"};
const WCHAR* const kBorderTypes[] = {u"Frame", u"Line"};
const WCHAR* const kBindings[] = {u"Left", u"Right", u"Top", u"Bottom"};

// The nine separator trays and the PageInputBin index each stands for.
struct TrayRow {
  const WCHAR* option;
  LONG inputBinIndex;
};
const TrayRow kTrays[] = {{u"AutoSelect", 0}, {u"Manual", 1}, {u"TRAY1", 2},    {u"TRAY2", 3},   {u"TRAY3", 4},
                          {u"TRAY4", 5},      {u"TRAY5", 6},  {u"PITRAY1", 11}, {u"PITRAY2", 12}};

struct FontNameRow {
  int item;
  const WCHAR* keyword;
};
const FontNameRow kFontNames[] = {{kSeparatorTitle, u"JobZVdmSeparatePageTitleFontName"},
                                  {kSeparatorUser, u"JobZVdmSeparatePageUserFontName"},
                                  {kSeparatorCopyCount, u"JobZVdmSeparatePageCopyCountFontName"},
                                  {kSeparatorModel, u"JobZVdmSeparatePageModelFontName"}};

// The optional values, in reading order, with the default each takes when it cannot be read.
struct OptionalRow {
  int item;
  // Selects which default applies: defaultSize when true, defaultText when false. The other one is
  // ignored.
  bool isSize;
  const WCHAR* keyword;
  LONG defaultSize;
  const WCHAR* defaultText;
};
const OptionalRow kOptional[] = {
    {kSeparatorTitle, false, u"JobZVdmSeparatePageTitleText", 0, u""},
    {kSeparatorTitle, true, u"JobZVdmSeparatePageTitleFontSizePoint", 72, nullptr},
    {kSeparatorUser, true, u"JobZVdmSeparatePageUserFontSizePoint", 36, nullptr},
    {kSeparatorUser, false, u"JobZVdmSeparatePageUserSubjectText", 0, u""},
    {kSeparatorCopyCount, true, u"JobZVdmSeparatePageCopyCountFontSizePoint", 36, nullptr},
    {kSeparatorCopyCount, false, u"JobZVdmSeparatePageCopyCountSubjectText", 0, u"Sheets Printed"},
    {kSeparatorModel, true, u"JobZVdmSeparatePageModelFontSizePoint", 36, nullptr},
};

const WCHAR* const kAppliedPaper = u"JobZVdmSeparatePageAppliedPaperSize";
struct AppliedRow {
  const WCHAR* keyword;
  // A pointer to member, which lets one loop in ReadAppliedPaperSize fill a different field for
  // each row.
  LONG AppliedPaperSize::*field;
};
const AppliedRow kAppliedRows[] = {
    {u"JobZVdmSeparatePageAppliedPaperSizeWidth", &AppliedPaperSize::width},
    {u"JobZVdmSeparatePageAppliedPaperSizeHeight", &AppliedPaperSize::height},
    {u"JobZVdmSeparatePageAppliedPaperSizeWidthDot", &AppliedPaperSize::widthDots},
    {u"JobZVdmSeparatePageAppliedPaperSizeHeightDot", &AppliedPaperSize::heightDots},
    {u"JobZVdmSeparatePageAppliedPaperSizeMarginDotX", &AppliedPaperSize::leftMargin},
    {u"JobZVdmSeparatePageAppliedPaperSizeMarginDotY", &AppliedPaperSize::topMargin},
    {u"JobZVdmSeparatePageAppliedPaperSizePrintableWidthDot", &AppliedPaperSize::printableWidth},
    {u"JobZVdmSeparatePageAppliedPaperSizePrintableHeightDot", &AppliedPaperSize::printableHeight},
};

// A sub-feature of PageZVdmNin1 matched against a list; absent: the fallback with S_FALSE.
template <size_t N>
HRESULT ReadNupSub(CPrintTicketAccessor* a, const WCHAR* feature, const WCHAR* sub, const WCHAR* const (&list)[N],
                   LONG fallback, LONG* value) {
  Bstr option;
  HRESULT hr = a->GetPrivateSubFeatureOptionName(feature, sub, option.Out());
  // Only absence leads to the fallback; other failures go back to the caller with the value
  // untouched.
  if (hr == kTicketNotFound) {
    *value = fallback;
    return S_FALSE;
  }
  if (FAILED(hr)) return hr;
  return MatchOption(option.Get(), list, value);
}

// "ON" 1, anything else 0.
HRESULT ReadNupFlag(CPrintTicketAccessor* a, const WCHAR* sub, LONG* value, HRESULT absent) {
  Bstr option;
  HRESULT hr = a->GetPrivateSubFeatureOptionName(kNin1, sub, option.Out());
  if (hr == kTicketNotFound) {
    *value = 0;
    return absent;
  }
  if (FAILED(hr)) return hr;
  *value = Str(option.Get()) == u"ON" ? 1 : 0;
  return S_OK;
}

}  // namespace

HRESULT ReadSeparatorTexts(CPrintTicketAccessor* a, SeparatorPageSettings* s) {
  if (!a || !s) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    // Font names come first because they are mandatory: a missing or empty one ends the read
    // before any optional value is touched. Names read before the failure stay in the settings.
    for (const FontNameRow& row : kFontNames) {
      Bstr name;
      HRESULT hr = a->GetOptionPropertyValue(kSeparatePage, row.keyword, name.Out());
      if (FAILED(hr)) return hr;
      // A font name is required: an empty one cannot set a line either.
      if (name.Empty()) return kTicketNotFound;
      s->texts[row.item].fontName = std::move(name);
    }
    for (const OptionalRow& row : kOptional) {
      SeparatorTextItem& item = s->texts[row.item];
      if (row.isSize) {
        LONG size = 0;
        // Every failure, not just absence, selects the default, so an unreadable title size
        // becomes 72.
        item.size = SUCCEEDED(a->GetOptionPropertyInt(kSeparatePage, row.keyword, &size)) ? size : row.defaultSize;
      } else {
        Bstr text;
        // A text that is present but empty stays empty; the default, such as "Sheets Printed", is
        // used only when the read fails.
        if (SUCCEEDED(a->GetOptionPropertyValue(kSeparatePage, row.keyword, text.Out())))
          item.text = text.Get() ? std::move(text) : Bstr(u"");
        else
          item.text = Bstr(row.defaultText);
      }
    }
    return S_OK;
  });
}

HRESULT ReadSeparatorType(CPrintTicketAccessor* a, SeparatorPageSettings* s) {
  if (!a || !s) return E_POINTER;
  Bstr option;
  HRESULT hr = a->GetPrivateSubFeatureOptionName(kSeparatePage, u"JobZVdmSeparatePageType", option.Out());
  if (FAILED(hr)) return hr;
  return MatchOption(option.Get(), kTypes, &s->type);
}

// Combines two independent lookups: the tray option gives the input bin index, and a property
// gives the device's own tray name. TRAY1 without a device name sets trayIndex to 2 and returns
// S_FALSE.
HRESULT ReadSeparatorTray(CPrintTicketAccessor* a, SeparatorPageSettings* s) {
  if (!a || !s) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = a->GetPrivateSubFeatureOptionName(kSeparatePage, u"JobZVdmSeparatePageTray", option.Out());
    if (FAILED(hr)) return hr;
    const TrayRow* tray = nullptr;
    for (const TrayRow& row : kTrays)
      if (Str(option.Get()) == row.option) tray = &row;
    if (tray) s->tray.trayIndex = tray->inputBinIndex;
    Bstr device;
    hr = a->GetOptionPropertyValue(u"JobZVdmSeparatePageTray", u"ZVDevicePrintTicketName", device.Out());
    HRESULT result = S_OK;
    if (SUCCEEDED(hr) && !device.Empty()) {
      int kind = kNsKeywords;
      // The namespace kind has to be taken while the name still carries its prefix, since
      // StripPrefix removes it just below.
      hr = a->GetNamespaceKind(device.Get(), &kind);
      // StripPrefix works on a raw BSTR through its address, so ownership is released here and
      // taken back by Attach. Attach comes before the failure check so that the string is freed on
      // that path too.
      BSTR raw = device.Detach();
      if (SUCCEEDED(hr)) hr = CPrintTicketAccessor::StripPrefix(&raw);
      Bstr stripped;
      stripped.Attach(raw);
      if (FAILED(hr)) return hr;
      s->tray.optionKind = kind;
      s->tray.deviceName = std::move(stripped);
    } else if (SUCCEEDED(hr) || hr == kTicketNotFound) {
      s->tray.deviceName = Bstr();
      result = S_FALSE;
    } else {
      return hr;
    }
    // Without a known tray the call fails even though the device name may already be stored. No
    // name either counts as not found; a name beside an unknown tray option is an invalid
    // argument.
    if (!tray) return s->tray.deviceName.Empty() ? kTicketNotFound : E_INVALIDARG;
    return result;
  });
}

HRESULT ReadAppliedPaperSize(CPrintTicketAccessor* a, AppliedPaperSize* p) {
  if (!a || !p) return E_POINTER;
  for (const AppliedRow& row : kAppliedRows) {
    // All eight properties are required, and those read before a failure remain written.
    HRESULT hr = a->GetOptionPropertyInt(kAppliedPaper, row.keyword, &(p->*row.field));
    if (FAILED(hr)) return hr;
  }
  // The ticket gives only the left and top margins; the other two are what remains of the sheet. A
  // width of 5000 dots with 4800 printable and a left margin of 120 leaves 80 on the right.
  p->rightMargin = p->widthDots - p->printableWidth - p->leftMargin;
  p->bottomMargin = p->heightDots - p->topMargin - p->printableHeight;
  return S_OK;
}

HRESULT ReadSeparatorPageSettings(CPrintTicketAccessor* a, SeparatorPageSettings* s) {
  if (!a || !s) return E_POINTER;
  Bstr option;
  HRESULT hr = a->GetPrivateOptionName(kSeparatePage, option.Out());
  if (FAILED(hr)) return hr;
  hr = MatchOption(option.Get(), kOffOn, &s->enabled);
  if (FAILED(hr)) return hr;
  // When the separator page is off the remaining fields keep the caller's values, and missing
  // separator options are no error.
  if (s->enabled != 1) return S_OK;
  hr = ReadSeparatorTexts(a, s);
  if (SUCCEEDED(hr)) hr = ReadSeparatorType(a, s);
  if (SUCCEEDED(hr)) hr = ReadSeparatorTray(a, s);
  // This result replaces the S_FALSE that ReadSeparatorTray may have given, so a missing device
  // tray name does not show in the return value.
  if (SUCCEEDED(hr)) hr = ReadAppliedPaperSize(a, &s->appliedPaper);
  return hr;
}

// Reads the on/off option, then the type, and then only the sub-features belonging to that type:
// posters have a margin line, booklets a binding and a border, and the rest an order and a border.
HRESULT ReadNupSettings(CPrintTicketAccessor* a, NupSettings* nup) {
  if (!a || !nup) return E_POINTER;
  Bstr option;
  HRESULT hr = a->GetPrivateOptionName(kNin1, option.Out());
  if (FAILED(hr)) {
    nup->on = 0;
    // The code is passed on unchanged because ReadDuplexKind treats kTicketNotFound from here as
    // "no N-up in the ticket".
    return hr;
  }
  if (Str(option.Get()) != u"ON") {
    nup->on = 0;
    return S_OK;
  }
  nup->on = 1;
  Bstr type;
  hr = a->GetPrivateSubFeatureOptionName(kNin1, u"PageZVdmNin1Type", type.Out());
  if (SUCCEEDED(hr)) {
    hr = S_OK;
    // Unlike MatchOption, an unknown type fails even if nup->type already held a valid index.
    bool known = false;
    for (size_t i = 0; i < sizeof kNupTypes / sizeof kNupTypes[0]; ++i)
      if (Str(type.Get()) == kNupTypes[i]) {
        nup->type = static_cast<LONG>(i);
        known = true;
      }
    if (!known) hr = E_FAIL;
  }
  // A missing type also becomes E_FAIL, so that callers do not mistake it for an absent N-up
  // feature. N-up is switched off again as well.
  if (FAILED(hr)) {
    nup->on = 0;
    return E_FAIL;
  }
  if (nup->type >= kNupPoster22 && nup->type <= kNupPoster44)
    return ReadNupFlag(a, u"PageZVdmNin1PosterMarginLine", &nup->posterMarginLine, S_OK);
  if (nup->type == kNupBooklet) {
    hr = ReadNupSub(a, kNin1, u"PageZVdmBookletBindingType", kBindings, 0, &nup->bookletBinding);
    if (FAILED(hr)) return hr;
    // Kept apart from hr so that an S_FALSE from the binding is not overwritten when the border is
    // present.
    HRESULT border = ReadNupFlag(a, u"PageZVdmBookletBorder", &nup->bookletBorder, S_FALSE);
    if (FAILED(border)) return border;
    if (border == S_FALSE) hr = S_FALSE;
    return nup->bookletBinding < 0 || nup->bookletBinding > 3 ? E_FAIL : hr;
  }
  if (nup->type < kNup2in1 || nup->type > kNup16in1) return E_FAIL;
  hr = ReadNupSub(a, kNin1, u"PageZVdmNin1OrderType", kNupOrders, kOrderUpperLeftRows, &nup->order);
  if (FAILED(hr)) return hr;
  HRESULT border = ReadNupSub(a, kNin1, u"PageZVdmNin1Border", kOffOn, 0, &nup->border);
  if (FAILED(border)) return border;
  if (border == S_FALSE) hr = S_FALSE;
  // The border type is nested under the border feature and is read only when the border is on;
  // otherwise borderType is left as it was.
  if (nup->border == 1) {
    HRESULT borderType = ReadNupSub(a, u"PageZVdmNin1Border", u"PageZVdmNin1BorderType", kBorderTypes, kBorderFrame,
                                    &nup->borderType);
    if (FAILED(borderType)) return borderType;
    if (borderType == S_FALSE) hr = S_FALSE;
  }
  return hr;
}

// Reports a booklet only when the ticket asks for both duplex and booklet N-up. If reading N-up
// fails for a reason other than absence, the error is returned although *kind already holds the
// plain duplex type.
HRESULT ReadDuplexKind(CPrintTicketAccessor* a, LONG* kind) {
  if (!a || !kind) return E_POINTER;
  DuplexSettings duplex;
  HRESULT hr = ReadDuplexSettings(a, &duplex);
  if (FAILED(hr)) return hr;
  *kind = duplex.duplexType;
  if (duplex.duplexType != kDuplexKindDuplex) return S_OK;
  NupSettings nup;
  hr = ReadNupSettings(a, &nup);
  if (hr == kTicketNotFound) return S_OK;
  if (FAILED(hr)) return hr;
  if (nup.on && nup.type == kNupBooklet) *kind = kDuplexKindBooklet;
  return S_OK;
}

HRESULT ReadCollateForFilter(CPrintTicketAccessor* a, LONG* collate) {
  if (!a || !collate) return E_POINTER;
  Bstr option;
  HRESULT hr = a->GetPrivateOptionName(u"JobZVdmCollateForFilter", option.Out());
  if (hr == kTicketNotFound) {
    *collate = 0;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  return MatchOption(option.Get(), kOffOn, collate);
}

HRESULT ReadCopiesAllDocuments(CPrintTicketAccessor* a, LONG* copies) {
  if (!a || !copies) return E_POINTER;
  return a->GetIntegerParameter(u"JobCopiesAllDocuments", kNsKeywords, copies);
}

// *owner must be null or a valid BSTR on entry, because it is freed when the property is absent.
// The caller then gets null with S_OK, which IsFeatureOwnerNotPrinter reads as "not the printer".
HRESULT ReadSeparatePagePrintOwner(CPrintTicketAccessor* a, BSTR* owner) {
  if (!a || !owner) return E_POINTER;
  HRESULT hr = a->GetPrivatePropertyValue(u"ZVdmSeparatePagePrint", owner);
  if (hr == kTicketNotFound) {
    SysFreeString(*owner);
    *owner = nullptr;
    return S_OK;
  }
  return hr;
}

HRESULT ReadPrinterNameProperty(CPrintTicketAccessor* a, BSTR* name) {
  if (!a || !name) return E_POINTER;
  return a->GetPrivatePropertyValue(u"ZVdmPrinterName", name);
}

bool IsFeatureOwnerNotPrinter(const WCHAR* owner) { return !owner || std::u16string(owner) != u"Printer"; }

HRESULT WriteJobWithHeaderPage(CPrintTicketAccessor* a, LONG index) {
  if (!a) return E_POINTER;
  // The index picks the option from kOffOn, 0 for OFF and 1 for ON, so this check also guards the
  // array access below.
  if (index != 0 && index != 1) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> feature, option;
    HRESULT hr = a->AddPrivateFeature(u"JobWITHHEADERPAGE", kOffOn[index], feature.Out(), option.Out());
    if (FAILED(hr)) return hr;
    return a->ReplaceFeature(a->DevmodePrefix().c_str(), u"JobWITHHEADERPAGE", feature.Get());
  });
}
