/*
 * Turns the print-with-black choice of a job ticket into a decision per attribute and a rewritten
 * colour text. The settings reader yields a switch and a target; the target selects rows of
 * kReached, which BlackRuleApplies searches; ConvertColorToBlack then rewrites one value. The
 * conversion knows neither target nor element, so the table has to be asked first. Nothing is kept
 * between calls.
 */
#include "blackrule.h"

#include <memory>

#include "colorvalue.h"
#include "featureowner.h"
#include "xdexception.h"

namespace {

struct ReachedAttribute {
  PrintWithBlackTarget target;
  std::u16string_view element;
  std::u16string_view attribute;
};

// What each target turns black; the graphics target reaches brushes wherever they stand (in
// property elements, resource dictionaries and the visuals of visual brushes). "All" reaches
// what the graphics target reaches: every colour of the text and the graphics. Images keep their
// colours under every target.
constexpr ReachedAttribute kReached[] = {
    {PrintWithBlackText, u"Glyphs", u"Fill"},
    {PrintWithBlackTextAndGraphics, u"Glyphs", u"Fill"},
    {PrintWithBlackTextAndGraphics, u"Path", u"Fill"},
    {PrintWithBlackTextAndGraphics, u"Path", u"Stroke"},
    {PrintWithBlackTextAndGraphics, u"SolidColorBrush", u"Color"},
    {PrintWithBlackTextAndGraphics, u"GradientStop", u"Color"},
    {PrintWithBlackAll, u"Glyphs", u"Fill"},
    {PrintWithBlackAll, u"Path", u"Fill"},
    {PrintWithBlackAll, u"Path", u"Stroke"},
    {PrintWithBlackAll, u"SolidColorBrush", u"Color"},
    {PrintWithBlackAll, u"GradientStop", u"Color"},
};

// The position in this list is the enum value that ReadPrintWithBlackSettings casts to, so the
// order must follow PrintWithBlackTarget: u"All" at index 2 is PrintWithBlackAll.
constexpr std::u16string_view kTargets[] = {u"Text", u"TextAndGraphics", u"All"};

std::u16string_view LocalName(std::u16string_view qName) {
  size_t colon = qName.find(u':');
  return colon == std::u16string_view::npos ? qName : qName.substr(colon + 1);
}

}  // namespace

HRESULT ReadPrintWithBlackOwner(CPrintTicketAccessor& ticket, std::u16string* owner) {
  return ReadFeatureOwner(ticket, kPrintWithBlackOwner, owner);
}

HRESULT ReadPrintWithBlackSettings(CPrintTicketAccessor& ticket, BOOL* enabled, PrintWithBlackTarget* target) {
  if (!enabled || !target) return E_POINTER;
  Bstr onOff, targetName;
  HRESULT hr = ticket.GetPrivateOptionName(kPrintWithBlackFeature, onOff.Out());
  if (SUCCEEDED(hr)) hr = ticket.GetPrivateSubFeatureOptionName(kPrintWithBlackFeature, kPrintWithBlackTargetFeature, targetName.Out());
  // Either feature may be the one not found, since the second read runs only after the first
  // succeeded. *target keeps the caller's value here.
  if (hr == kTicketNotFound) {
    *enabled = FALSE;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  std::u16string_view first(onOff.Get() ? onOff.Get() : u"", onOff.Length());
  std::u16string_view second(targetName.Get() ? targetName.Get() : u"", targetName.Length());
  *enabled = first == u"ON";
  // The target is looked up even when the switch is not ON, so OFF with Text still stores
  // PrintWithBlackText beside FALSE.
  for (size_t i = 0; i < std::size(kTargets); ++i) {
    if (second == kTargets[i]) {
      *target = static_cast<PrintWithBlackTarget>(i);
      return S_OK;
    }
  }
  *enabled = FALSE;
  return S_OK;
}

bool BlackRuleApplies(PrintWithBlackTarget target, std::u16string_view element, std::u16string_view attribute) {
  std::u16string_view local = LocalName(element);
  // Only the element loses its prefix; the attribute must match exactly, including case.
  for (const auto& r : kReached)
    if (r.target == target && r.element == local && r.attribute == attribute) return true;
  return false;
}

HRESULT ConvertColorToBlack(std::u16string_view attribute, const std::u16string& value, std::u16string* newValue, bool* changed) {
  if (!newValue || !changed) return E_POINTER;
  *changed = false;
  if (attribute != u"Fill" && attribute != u"Stroke" && attribute != u"Color") return S_OK;
  if (value.empty()) return E_INVALIDARG;
  CColorValue* made = nullptr;
  HRESULT hr = CreateColorValue(value.c_str(), &made);
  std::unique_ptr<CColorValue> color(made);
  if (!color) return hr;  // no colour: the value stays (a failed classification is reported)
  hr = color->Parse(value);
  if (FAILED(hr)) return hr;
  // Without this exit a white background would be turned black.
  if (color->IsWhite()) return S_OK;
  color->SetBlack();
  // Formatting goes to a local text, so a failure leaves *newValue as the caller had it.
  std::u16string formatted;
  hr = color->Format(&formatted);
  if (FAILED(hr)) return hr;
  return XDBoundary([&] {
    *newValue = std::move(formatted);
    *changed = true;
    return S_OK;
  });
}
