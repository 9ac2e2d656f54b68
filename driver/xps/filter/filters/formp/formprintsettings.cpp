/*
 * Turns the print ticket into FormPrintSettings and answers which pages get a form. The print
 * option is read first, and the other choices are looked at only when it is "ON"; otherwise they
 * keep their defaults. Texts come through ReadFormTicketText and are mapped to numbers by small
 * tables. White background removal needs both the option and the right parent program, and the
 * version is read only then.
 */
#include "formprintsettings.h"

#include "formticket.h"

#include "whitebackground.h"

namespace {

constexpr const WCHAR* kPrint = u"JobZVdmOverlayPrint";
constexpr const WCHAR* kPages = u"JobZVdmOverlayPrintPages";
constexpr const WCHAR* kPlacement = u"JobZVdmOverlayPrintPlacement";
constexpr const WCHAR* kOtherPrint = u"JobZVdmOtherOverlayPrint";
constexpr const WCHAR* kOtherFileName = u"JobZVdmOtherOverlayFileName";

struct NamedValue {
  const char16_t* name;
  int value;
};
// Row order matters, since Lookup falls back on row 0: all pages here, and Back in the placement
// table below.
constexpr NamedValue kPageChoices[] = {
    {u"AllPage", FormPagesAll}, {u"1stPageOnly", FormPagesFirstOnly}, {u"EvenPage", FormPagesEven}, {u"OddPage", FormPagesOdd}};
constexpr NamedValue kPlacements[] = {{u"Back", 0}, {u"Front", 1}, {u"FrontTransparent", 2}};

// Absent or another name: the first row's value.
template <size_t N>
int Lookup(const NamedValue (&table)[N], const std::u16string& name) {
  for (const auto& row : table)
    if (name == row.name) return row.value;
  return table[0].value;
}


// A sub-feature of JobZVdmOverlayPrint, as the driver's tickets nest it, else a feature of that
// name at the top.
HRESULT ReadSubOption(CPrintTicketAccessor& ticket, const WCHAR* feature, std::u16string* option) {
  HRESULT hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivateSubFeatureOptionName(kPrint, feature, v); }, option);
  // An error ends the search at once; only a successful but empty answer leads to the second
  // lookup at the top level.
  if (FAILED(hr) || !option->empty()) return hr;
  return ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivateOptionName(feature, v); }, option);
}

}  // namespace

HRESULT ReadFormPrintSettings(CPrintTicketAccessor& ticket, FormPrintSettings* settings) {
  if (!settings) return E_POINTER;
  // The caller has filled in the owner before this call, so it is carried over the reset of the
  // other fields.
  std::u16string owner = settings->owner;
  *settings = FormPrintSettings();
  settings->owner = owner;
  std::u16string print;
  HRESULT hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivateOptionName(kPrint, v); }, &print);
  if (FAILED(hr)) return hr;
  // The comparison is exact, so "On" or an empty text leaves printing off.
  if (print == u"ON") {
    settings->print = TRUE;
    std::u16string pages, placement, other, remove, name;
    hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetOptionPropertyValue(kFormFileNameFeature, u"Ref", v); }, &settings->formFileName);
    if (SUCCEEDED(hr)) hr = ReadSubOption(ticket, kPages, &pages);
    if (SUCCEEDED(hr)) hr = ReadSubOption(ticket, kPlacement, &placement);
    if (SUCCEEDED(hr)) hr = ReadSubOption(ticket, kOtherPrint, &other);
    if (FAILED(hr)) return hr;
    settings->pages = Lookup(kPageChoices, pages);
    settings->placement = Lookup(kPlacements, placement);
    settings->secondForm = other == u"ON";
    if (settings->secondForm) {
      hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetOptionPropertyValue(kOtherFileName, u"Ref", v); },
                    &settings->secondFormFileName);
      if (FAILED(hr)) return hr;
    }
    hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivateOptionName(kFormRemoveBackgroundFeature, v); }, &remove);
    if (FAILED(hr)) return hr;
    if (remove == u"ON") {
      hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivatePropertyValue(kFormParentNameProperty, v); }, &name);
      if (FAILED(hr)) return hr;
      // Only ASCII letters are raised, so the result does not depend on a locale: "powerpnt.exe"
      // becomes "POWERPNT.EXE" and matches below.
      for (auto& c : name)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      if (name == u"POWERPNT.EXE") {
        settings->removeWhiteBackground = TRUE;
        std::u16string version;
        hr = ReadFormTicketText([&](BSTR* v) { return ticket.GetPrivatePropertyValue(kFormParentVersionProperty, v); }, &version);
        if (FAILED(hr)) return hr;
        settings->version12 = WhiteBackgroundDetector::IsPresentationVersion12(version) ? TRUE : FALSE;
      }
    }
  }
  // The form name is only shown, never needed: one that cannot be read stays empty.
  if (FAILED(ReadFormTicketText([&](BSTR* v) { return ticket.GetOptionPropertyValue(kFormNameFeature, u"Ref", v); }, &settings->formName)))
    settings->formName.clear();
  return S_OK;
}

bool IsPageSelected(int pages, LONG pageNumber) {
  // Pages count from 1: page 2 has remainder 0 and is even, page 3 has remainder 1 and is odd. A
  // value outside the listed choices selects every page.
  switch (pages) {
    case FormPagesFirstOnly: return pageNumber == 1;
    case FormPagesEven: return pageNumber % 2 == 0;
    case FormPagesOdd: return pageNumber % 2 == 1;
    default: return true;
  }
}
