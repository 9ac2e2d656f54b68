// The keywords the pipeline filters read: collate, the effective binding edge, overlay
// creation, print with black and its target, and the resolution class, written into a ticket
// (one option each) or into the capabilities (their option lists).
#include <cstddef>
#include <cstring>
#include <string>

#include "contextutil.h"
#include "drivercontext.h"
#include "privatedevmode.h"
#include "ptfeaturemodel.h"

namespace {

constexpr size_t kOrientationAt = offsetof(DocDMode, nOrientation);
// The stored binding value that names no edge; WriteFilterKeywords replaces it with the computed
// edge before it looks up the option name.
constexpr LONG kBindingAuto = 14;

// Widens char by char without decoding, which fits the ASCII feature and option names used here.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One written feature: its name, the keyword whose options it uses and when it is written.
struct FilterRow {
  const char* feature;
  const char* source;
};
constexpr FilterRow kCollate{"JobZVdmCollateForFilter", "JobZVdmCollate"};
constexpr FilterRow kBinding{"PageZVdmBindingForFilter", "PageZVdmBinding"};
constexpr FilterRow kOverlayCreate{"JobZVdmOverlayCreate", "JobZVdmOverlayCreate"};
constexpr FilterRow kPrintWithBlack{"JobZVdmPrintWithBlackForFilter", "JobZVdmPrintWithBlack"};
constexpr FilterRow kPrintWithBlackTarget{"JobZVdmPrintWithBlackTargetForFilter", "JobZVdmPrintWithBlackTarget"};
constexpr const char kResolutionFeature[] = "JobZVdmPrintQualityResolutionForFilter";
// The resolution classes as the filters read them; an option name is the local part of a QName,
// so it cannot begin with a digit.
constexpr const char* kResolutionOptions[] = {"Resolution96dpi", "Resolution600dpi", "Resolution1200dpi"};

}  // namespace

// A stored number of `keyword` in the given private block (0 when the keyword has no place).
static LONG FieldOf(const KeywordLocationMap& locations, const DocDMode* block, const char* keyword) {
  // A negative offset means the keyword has no place in the block, so it reads as 0 like an
  // unknown one.
  auto it = locations.find(keyword);
  if (it == locations.end() || it->second.offset < 0) return 0;
  const size_t at = size_t(it->second.offset), size = size_t(it->second.size);
  // A negative size turns into a huge size_t and is caught by the first test, before it can enter
  // the sum.
  if (size > 4 || at + size > kDocDModeSize) return 0;
  const BYTE* b = reinterpret_cast<const BYTE*>(block) + at;
  // One byte reads as unsigned, two bytes with their sign.
  if (size == 1) return b[0];
  if (size == 2) {
    int16_t v;
    std::memcpy(&v, b, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// The mode and the document's class must agree: a ticket takes a CPTDocument, the capabilities a
// CPCDocument, and a mismatch gives E_INVALIDARG. A mode that is neither returns S_OK and leaves
// the document alone. Stored values come from the block passed in, not from the one bound by
// SetDevMode.
HRESULT CDriverContext::WriteFilterKeywords(LONG mode, CPrintSchemaDocument* document, const DEVMODEW* devMode,
                                            const DocDMode* privateBlock) {
  if (!document) return E_INVALIDARG;
  if (mode == CONTEXT_MODE_TICKET) {
    if (!devMode || !privateBlock) return E_INVALIDARG;
    auto* ticket = dynamic_cast<CPTDocument*>(document);
    if (!ticket) return E_INVALIDARG;
    const KeywordLocationMap& at = tables_.Locations();
    HRESULT result = S_OK;
    // Makes the feature with the option for `value` of the source keyword; null when skipped.
    auto make = [&](const FilterRow& row, LONG value, ComRef<IXMLDOMElement>* out) -> HRESULT {
      char name[256] = {};
      LONG length = sizeof(name);
      // The value is turned into a name through the source keyword's options, while the element
      // gets the filter feature's name. A value without an option name gives S_FALSE, which the
      // callers take as "write nothing".
      HRESULT hr = TableValueToName(row.source, value, name, &length, nullptr);
      if (FAILED(hr) || length <= 1 || !name[0]) return S_FALSE;
      return ticket->CreateOptionFeature(Wide(row.feature).c_str(), Wide(name).c_str(), nullptr, out->Out(), nullptr,
                                         nullptr);
    };
    // An existing feature of the same name is removed first, so writing into the same ticket again
    // replaces it and does not add a second one.
    auto append = [&](const char* feature, IXMLDOMElement* element) {
      HRESULT hr = ticket->RemoveKeyword(Wide(feature).c_str());
      if (SUCCEEDED(hr)) hr = ticket->AppendToRoot(element);
      return hr;
    };
    // A feature that is skipped leaves result alone, and one that fails does not keep the
    // following ones from being written.
    auto write = [&](const FilterRow& row, LONG value) {
      ComRef<IXMLDOMElement> element;
      HRESULT hr = make(row, value, &element);
      if (hr == S_FALSE) return;
      result = SUCCEEDED(hr) ? append(row.feature, element.Get()) : hr;
    };

    // Either source can turn collate on: dmCollate 0 with a stored 1 writes the option for 1.
    const LONG collate = (devMode->dmCollate == 1 || FieldOf(at, privateBlock, "JobZVdmCollate") == 1) ? 1 : 0;
    write(kCollate, collate);

    LONG binding = FieldOf(at, privateBlock, "PageZVdmBinding");
    // Auto is resolved here, with the orientation byte of the same block, so the ticket carries
    // the name of the edge in effect.
    if (binding == kBindingAuto)
      binding = GetEffectiveBindingEdge(GetTicketFeatureRecord(), reinterpret_cast<const BYTE*>(privateBlock)[kOrientationAt],
                                        privateBlock);
    write(kBinding, binding);

    // Modes 1 and 4 write the option for 1, any other mode the option for 0. Without this dialog
    // type the feature is left out altogether.
    if (SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay")) {
      const LONG overlayMode = FieldOf(at, privateBlock, "JobZVdmOverlayMode");
      write(kOverlayCreate, (overlayMode == 1 || overlayMode == 4) ? 1 : 0);
    }

    if (SettingIs("PrintWithBlack", "Driver")) {
      // Print with black as the user chose it, in colour as in greyscale: the colour mode does
      // not decide whether coloured text and graphics come out black.
      const LONG on = FieldOf(at, privateBlock, "JobZVdmPrintWithBlack") == 1 ? 1 : 0;
      ComRef<IXMLDOMElement> element;
      HRESULT hr = make(kPrintWithBlack, on, &element);
      if (hr != S_FALSE) {
        // The target only has a meaning while print with black is on. It becomes a child of the
        // feature element, so it is attached before that element goes to the root.
        if (SUCCEEDED(hr) && on == 1) {
          ComRef<IXMLDOMElement> target;
          HRESULT t = make(kPrintWithBlackTarget, FieldOf(at, privateBlock, "JobZVdmPrintWithBlackTarget"), &target);
          // S_FALSE, a target value without an option name, is neither appended nor counted as a
          // failure.
          if (t == S_OK) {
            ComRef<IXMLDOMNode> added;
            t = element->appendChild(target.Get(), added.Out());
          }
          if (FAILED(t)) result = t;
        }
        result = SUCCEEDED(hr) ? append(kPrintWithBlack.feature, element.Get()) : hr;
      }
    }

    const int resolution = GetResolution(privateBlock);
    // 600 picks entry 1 and 1200 entry 2 of the option table. For any other resolution no feature
    // is written.
    if (resolution == 600 || resolution == 1200) {
      ComRef<IXMLDOMElement> element;
      const std::u16string option = Wide(kResolutionOptions[resolution == 600 ? 1 : 2]);
      HRESULT hr = ticket->CreateOptionFeature(Wide(kResolutionFeature).c_str(), option.c_str(), nullptr, element.Out(),
                                               nullptr, nullptr);
      result = SUCCEEDED(hr) ? append(kResolutionFeature, element.Get()) : hr;
    }
    return result;
  }
  if (mode != CONTEXT_MODE_CAPABILITIES) return S_OK;
  auto* caps = dynamic_cast<CPCDocument*>(document);
  if (!caps) return E_INVALIDARG;
  try {
    HRESULT result = S_OK;
    // Returns false for an unknown keyword and for one without options, so that no capability with
    // an empty option list is built.
    auto options = [&](const char* source, OptionRecordList* out) {
      std::vector<KeywordOptionRecord> records;
      if (FAILED(GetKeywordOptionList(source, &records, nullptr))) return false;
      for (const KeywordOptionRecord& r : records)
        out->push_back(OptionRecord{r.optionKeyword, r.displayName, std::string()});
      return !out->empty();
    };
    auto build = [&](const char* feature, const OptionRecordList& list, ComRef<IXMLDOMElement>* out) {
      return caps->CreateFeatureCapability(Wide(feature).c_str(), &list, nullptr, nullptr, nullptr, out->Out());
    };
    // Replaces an earlier capability of the same name, as the ticket branch does with its
    // features.
    auto append = [&](const char* feature, IXMLDOMElement* element) {
      HRESULT hr = caps->RemoveKeyword(Wide(feature).c_str());
      if (SUCCEEDED(hr)) hr = caps->AppendToRoot(element);
      return hr;
    };
    auto write = [&](const FilterRow& row) {
      OptionRecordList list;
      if (!options(row.source, &list)) return;
      ComRef<IXMLDOMElement> element;
      HRESULT hr = build(row.feature, list, &element);
      result = SUCCEEDED(hr) ? append(row.feature, element.Get()) : hr;
    };
    write(kCollate);
    write(kBinding);
    if (SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay")) write(kOverlayCreate);
    // The capabilities describe what can be chosen, so the target's options are nested here
    // whether or not print with black is currently on. The feature is still written when the
    // target has no options.
    if (SettingIs("PrintWithBlack", "Driver")) {
      OptionRecordList list;
      if (options(kPrintWithBlack.source, &list)) {
        ComRef<IXMLDOMElement> element;
        HRESULT hr = build(kPrintWithBlack.feature, list, &element);
        OptionRecordList targets;
        if (SUCCEEDED(hr) && options(kPrintWithBlackTarget.source, &targets)) {
          ComRef<IXMLDOMElement> target;
          HRESULT t = build(kPrintWithBlackTarget.feature, targets, &target);
          ComRef<IXMLDOMNode> added;
          if (SUCCEEDED(t)) t = element->appendChild(target.Get(), added.Out());
          if (FAILED(t)) result = t;
        }
        result = SUCCEEDED(hr) ? append(kPrintWithBlack.feature, element.Get()) : hr;
      }
    }
    // These names are fixed and belong to no keyword's option list, so they carry no display name.
    // All three are listed, also the 96 dpi one that the ticket branch does not write.
    OptionRecordList resolutions;
    for (const char* r : kResolutionOptions) resolutions.push_back(OptionRecord{r, std::string(), std::string()});
    ComRef<IXMLDOMElement> element;
    HRESULT hr = build(kResolutionFeature, resolutions, &element);
    result = SUCCEEDED(hr) ? append(kResolutionFeature, element.Get()) : hr;
    return result;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}
