/*
 * Turns the page records of a per-page setting list into small trees of XML nodes, or describes
 * the same trees for the capabilities document. One keyword table drives both jobs: BuildChildren
 * walks it once per element, asks TicketNode or CapabilityNode for a node and hangs the result
 * under its parent. The availability flags have to be read before that walk, since it skips
 * keywords that do not apply. Finished element trees and the parameter nodes made on the way are
 * left in lists owned by the driver context; nothing here attaches them to the document itself.
 */
#include "perpageelements.h"

#include <cstring>
#include <vector>

#include "ansitext.h"
#include "xdexception.h"

namespace {

// PerPageNodeName cuts keywords right after this prefix to insert the element number, so the
// keywords in the table below must start with it.
constexpr const char kElementPrefix[] = "JobZVdmPerPageSettingListElement";
constexpr LONG kDefaultLimit = 20;
constexpr LONG kLargestLimit = 256;

// How an element keyword reads its value from the 1,232-byte page record.
enum FieldKind { FIELD_U32, FIELD_I16, FIELD_U8, FIELD_WTEXT, FIELD_WTEXT_IF_SET, FIELD_FONT };

// One row describes one node: where it hangs, whether it is a parameter or an option feature, and
// where its value lies in the page record. parameterKind counts only when parameter is true, and
// offset is in bytes from the start of the record.
struct ElementKeyword {
  const char* keyword;
  const char* parent;  // the element keyword it hangs under; null for the element itself
  bool parameter;
  LONG parameterKind;
  FieldKind field;
  size_t offset;
};

// In table order, which is also the order of building and of the availability flags.
const ElementKeyword kElementKeywords[] = {
    {"JobZVdmPerPageSettingListElement", nullptr, false, 0, FIELD_I16, 1228},
    {"JobZVdmPerPageSettingListElementPageNumberText", "JobZVdmPerPageSettingListElement", true, -6, FIELD_WTEXT, 0},
    {"JobZVdmPerPageSettingListElementMode", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U32, 66},
    {"JobZVdmPerPageSettingListElementTab", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U32, 86},
    {"JobZVdmPerPageSettingListElementTabText", "JobZVdmPerPageSettingListElementTab", true, -6, FIELD_WTEXT_IF_SET, 90},
    {"JobZVdmPerPageSettingListElementTabTextOrientation", "JobZVdmPerPageSettingListElementTabText", false, 0, FIELD_U32, 696},
    {"JobZVdmPerPageSettingListElementTabTextPositionV", "JobZVdmPerPageSettingListElementTabText", false, 0, FIELD_U32, 700},
    {"JobZVdmPerPageSettingListElementTabTextPositionH", "JobZVdmPerPageSettingListElementTabText", false, 0, FIELD_U32, 704},
    {"JobZVdmPerPageSettingListElementTabTextFontName", "JobZVdmPerPageSettingListElementTabText", false, 0, FIELD_FONT, 708},
    {"JobZVdmPerPageSettingListElementTabTextFontStyle", "JobZVdmPerPageSettingListElementTabText", false, 0, FIELD_U32, 772},
    {"JobZVdmPerPageSettingListElementTabTextFontSize", "JobZVdmPerPageSettingListElementTabText", true, -8, FIELD_U32, 776},
    {"JobZVdmPerPageSettingListElementTabTextFontColor", "JobZVdmPerPageSettingListElementTabText", false, 0, FIELD_U32, 784},
    {"JobZVdmPerPageSettingListElementTabPosition", "JobZVdmPerPageSettingListElementTab", false, 0, FIELD_U32, 692},
    {"JobZVdmPerPageSettingListElementTray", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U32, 70},
    {"JobZVdmPerPageSettingListElementTabEntryPaperTray", "JobZVdmPerPageSettingListElement", false, 0, FIELD_I16, 794},
    {"JobZVdmPerPageSettingListElementFeedDirection", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U32, 74},
    {"JobZVdmPerPageSettingListElementTabOutPaperSize", "JobZVdmPerPageSettingListElement", false, 0, FIELD_I16, 1052},
    {"JobZVdmPerPageSettingListElementTabPaperProFile", "JobZVdmPerPageSettingListElement", false, 0, FIELD_I16, 1071},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeUnit", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U8, 1054},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeWidthMM", "JobZVdmPerPageSettingListElementTabUserPaperSizeUnit", true, -7, FIELD_U32, 1055},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeHeightMM", "JobZVdmPerPageSettingListElementTabUserPaperSizeUnit", true, -7, FIELD_U32, 1059},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeWidthInch", "JobZVdmPerPageSettingListElementTabUserPaperSizeUnit", true, -7, FIELD_U32, 1063},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeHeightInch", "JobZVdmPerPageSettingListElementTabUserPaperSizeUnit", true, -7, FIELD_U32, 1067},
    {"JobZVdmPerPageSettingListElementStaple", "JobZVdmPerPageSettingListElement", false, 0, FIELD_I16, 78},
    {"JobZVdmPerPageSettingListElementStapleStop", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U32, 82},
    {"JobZVdmPerPageSettingListElementHolePunch", "JobZVdmPerPageSettingListElement", false, 0, FIELD_I16, 80},
    {"JobZVdmPerPageSettingListElementGlossyMode", "JobZVdmPerPageSettingListElement", false, 0, FIELD_U32, 1224},
    {"JobZVdmPerPageSettingListElementInsertPageNumber", "JobZVdmPerPageSettingListElement", true, -7, FIELD_U32, 792},
};
// Sizes the flag and node arrays, which share the table's row numbers, and doubles as the "not
// found" answer of IndexOf.
constexpr size_t kElementKeywordCount = sizeof(kElementKeywords) / sizeof(kElementKeywords[0]);

// The value is copied out with memcpy because record fields need not be aligned: the user paper
// width in millimetres, for one, starts at odd offset 1055. The 16-bit kind is sign-extended, so
// stored bytes FF FF give -1, while the 8-bit kind stays within 0 to 255.
LONG ReadField(const BYTE* page, const ElementKeyword& k) {
  switch (k.field) {
    case FIELD_I16: {
      SHORT v;
      std::memcpy(&v, page + k.offset, 2);
      return v;
    }
    case FIELD_U8:
      return page[k.offset];
    default: {
      LONG v;
      std::memcpy(&v, page + k.offset, 4);
      return v;
    }
  }
}

// A wide text of the page record, ended within the record.
std::u16string ReadText(const BYTE* page, size_t offset, size_t maxChars) {
  // A text that fills its field needs no terminator: reading stops at a zero character, after
  // maxChars characters, or where the next character would pass the end of the record, whichever
  // comes first.
  std::u16string out;
  for (size_t i = 0; i < maxChars && offset + 2 * i + 1 < kInterSheetPageSize; ++i) {
    char16_t c;
    std::memcpy(&c, page + offset + 2 * i, 2);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// Null on either side is an error, so a maker that gave no node cannot pass for a success. The
// reference handed back by appendChild is held in a local and released on return.
HRESULT AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  if (!parent || !child) return E_POINTER;
  ComRef<IXMLDOMNode> added;
  return parent->appendChild(child, added.Out());
}

// One build: the availability flags, the elements made so far by keyword, and the lists.
struct Build {
  CDriverContext* context;
  bool available[kElementKeywordCount];
  std::vector<ComRef<IXMLDOMElement>>* elements;
  // Points at the context's own list, so nodes pushed through it outlive the Build object.
  std::vector<ComRef<IXMLDOMNode>>* parameters;
};

// A failing availability query counts as "not available", so the keyword is left out and the build
// goes on.
void ReadAvailability(Build& b) {
  for (size_t i = 0; i < kElementKeywordCount; ++i) {
    LONG applies = 0;
    b.available[i] = SUCCEEDED(b.context->IsKeywordAvailable(kElementKeywords[i].keyword, &applies)) && applies;
  }
  b.available[0] = true;  // the element itself always exists when the list keyword does
}

size_t IndexOf(const char* keyword) {
  for (size_t i = 0; i < kElementKeywordCount; ++i) {
    if (keyword && strcmp(kElementKeywords[i].keyword, keyword) == 0) return i;
  }
  // A null or unknown keyword gives the table size, which is no valid row; callers must test for
  // it before indexing.
  return kElementKeywordCount;
}

// Makes the ticket node of one keyword for page n. A parameter keyword takes the field's value
// directly, while any other keyword becomes a feature whose option name is looked up from that
// value. The node comes back through out for the caller to attach, and the parameter nodes created
// with it are collected in the Build's list.
HRESULT TicketNode(Build& b, CPTDocument* doc, const ElementKeyword& k, LONG n, const BYTE* page,
                   ComRef<IXMLDOMElement>* out) {
  std::u16string name = Widen(PerPageNodeName(k.keyword, n));
  if (name.empty()) return E_FAIL;
  if (k.parameter) {
    ComRef<IXMLDOMElement> init;
    HRESULT hr;
    if (k.field == FIELD_WTEXT || k.field == FIELD_WTEXT_IF_SET) {
      // The lengths fill the fields exactly: 33 characters from offset 0 end at byte 66, where the
      // mode starts, and 301 characters from offset 90 end at byte 692, where the tab position
      // starts.
      std::u16string text = ReadText(page, k.offset, k.field == FIELD_WTEXT ? 33 : 301);
      // An empty tab text fails on purpose: BuildChildren then also leaves out orientation,
      // positions and font, which hang under it. An empty page number text is still written.
      if (k.field == FIELD_WTEXT_IF_SET && text.empty()) return E_FAIL;
      hr = doc->CreateParameterKeyword(name.c_str(), k.parameterKind, text.c_str(), out->Out(), init.Out());
    } else {
      LONG value = ReadField(page, k);
      hr = doc->CreateParameterKeyword(name.c_str(), k.parameterKind, &value, out->Out(), init.Out());
    }
    if (SUCCEEDED(hr)) b.parameters->push_back(ComRef<IXMLDOMNode>(init.Get()));
    return hr;
  }
  char option[256] = {};
  LONG length = sizeof(option);
  std::string standard;
  OptionEntryList properties;
  if (k.field == FIELD_FONT) {
    std::u16string face = ReadText(page, k.offset, 32);
    if (face.empty()) return E_FAIL;
    std::string ansi = WideToAnsi(face.c_str());
    // The font list must be filled before it is searched. The record holds the face's display
    // name, but the ticket needs the option name, so the list is matched on the first and gives
    // the second. A face missing from the list yields no node.
    b.context->EnsureFontList();
    const OptionRecord* match = nullptr;
    for (const OptionRecord& r : b.context->FontList()) {
      if (r.displayName == ansi) {
        match = &r;
        break;
      }
    }
    if (!match) return E_FAIL;
    lstrcpynA(option, match->name.c_str(), sizeof(option));
    properties.push_back({match->displayName, 0, match->displayName});
  } else {
    HRESULT hr = b.context->ValueToOptionName(k.keyword, ReadField(page, k), option, &length, &standard);
    // Ends the buffer whatever the lookup wrote, so the tests and the widening below cannot run
    // past it.
    option[sizeof(option) - 1] = 0;
    if (FAILED(hr) || !option[0]) return E_FAIL;
    if (strcmp(k.keyword, "JobZVdmPerPageSettingListElementTabTextFontColor") == 0) {
      LONG count = 0;
      TicketOptionPropertyMap map;
      b.context->GetOptionProperties(k.keyword, option, ReadField(page, k), &properties, &count, &map);
    }
  }
  std::u16string wideOption = Widen(option);
  std::vector<ComRef<IXMLDOMElement>> inits;
  HRESULT hr = doc->CreateOptionFeature(name.c_str(), wideOption.c_str(), properties.empty() ? nullptr : &properties,
                                        out->Out(), &inits, standard.c_str());
  for (auto& i : inits) b.parameters->push_back(ComRef<IXMLDOMNode>(i.Get()));
  return hr;
}

// The counterpart of TicketNode for capabilities: it reads no page record, only the context's
// definitions and option lists, so elements differ just in the number within their names.
HRESULT CapabilityNode(Build& b, CPCDocument* doc, const ElementKeyword& k, LONG n, ComRef<IXMLDOMElement>* out) {
  std::u16string name = Widen(PerPageNodeName(k.keyword, n));
  if (name.empty()) return E_FAIL;
  ParameterDefinition def;
  LONG found = 0;
  b.context->GetParameterDef(k.keyword, &def, &found);
  if (k.parameter) {
    ComRef<IXMLDOMElement> defNode;
    HRESULT hr;
    // The kind picks the definition type. Of the kinds used in the table, -6 is described as a
    // string, its minimum and maximum serving as length limits, while -7 and -8 are described as
    // integers with a range and a step.
    if (k.parameterKind == -6 || k.parameterKind == -5 || k.parameterKind == -3) {
      StringParameterDefinition s;
      s.displayName = def.displayName;
      s.defaultValue = def.defaultText;
      s.minLength = def.minimum;
      s.maxLength = def.maximum;
      s.unitType = def.unit;
      s.mandatory = def.mandatory;
      hr = doc->CreateStringParameter(name.c_str(), &s, out->Out(), defNode.Out());
    } else {
      IntegerParameterDefinition i;
      i.displayName = def.displayName;
      i.defaultValue = def.defaultValue;
      i.minimum = def.minimum;
      i.maximum = def.maximum;
      i.multiple = def.multiple;
      i.unitType = def.unit;
      i.mandatory = def.mandatory;
      hr = doc->CreateIntegerParameter(name.c_str(), &i, out->Out(), defNode.Out());
    }
    if (SUCCEEDED(hr)) b.parameters->push_back(ComRef<IXMLDOMNode>(defNode.Get()));
    return hr;
  }
  std::vector<KeywordOptionRecord> records;
  LONG count = 0, derived = 0;
  b.context->GetKeywordOptionList(k.keyword, &records, &count);
  OptionRecordList entries;
  b.context->ListKeywordOptions(k.keyword, &entries, &records, &derived);
  // Both calls above may add to records, so the list is put in order only after the second one.
  CDriverContext::SortUniqueOptions(&records);
  TicketOptionPropertyMap map;
  if (!records.empty() || count > 0) {
    OptionEntryList plain;
    b.context->ListOptionProperties(k.keyword, &map, nullptr, &plain, nullptr);
  }
  OptionRecordList options;
  for (const KeywordOptionRecord& r : records) options.push_back({r.optionKeyword, r.displayName, r.printSchemaName});
  // The widened strings are kept in locals because the call below takes bare pointers into them.
  // An empty selection type is passed as null, an empty display name as an empty string.
  std::u16string selection = Widen(def.selectionType), display = Widen(def.displayName);
  return doc->CreateFeatureCapability(name.c_str(), &options, &map, selection.empty() ? nullptr : selection.c_str(),
                                      display.c_str(), out->Out());
}

// Builds the children of the element in table order; a failing node leaves out its subtree.
template <class MakeNode>
void BuildChildren(Build& b, IXMLDOMElement* element, MakeNode make, bool* tabPositionFailed) {
  // One pass is enough because a parent's row stands before its children's: the tab is row 3, its
  // text row 4, the text's font and position rows 5 to 11. A row placed above its parent would
  // never be built, as made[parent] would still be empty.
  ComRef<IXMLDOMElement> made[kElementKeywordCount];
  bool failed[kElementKeywordCount] = {};
  made[0] = ComRef<IXMLDOMElement>(element);
  for (size_t i = 1; i < kElementKeywordCount; ++i) {
    const ElementKeyword& k = kElementKeywords[i];
    size_t parent = IndexOf(k.parent);
    if (!b.available[i] || parent >= kElementKeywordCount || !made[parent]) {
      failed[i] = true;
      continue;
    }
    // Each size parameter that fails leaves out the sizes after it.
    if (i > 19 && i <= 22 && failed[i - 1] && parent == 18) {
      // Row 18 is the paper size unit and rows 19 to 22 its four sizes. If row 19 fails or is
      // unavailable, 20 is marked failed, then 21, then 22. These are fixed row numbers, so adding
      // or moving table rows above them means changing the condition too.
      failed[i] = true;
      continue;
    }
    ComRef<IXMLDOMElement> node;
    if (FAILED(make(k, &node)) || !node || FAILED(AppendChild(made[parent].Get(), node.Get()))) {
      failed[i] = true;
      // Reported only when making or attaching the node fails. A tab position that is unavailable,
      // or whose parent is missing, has already left the loop body above and does not set the
      // flag.
      if (tabPositionFailed && strcmp(k.keyword, "JobZVdmPerPageSettingListElementTabPosition") == 0) {
        *tabPositionFailed = true;
      }
      continue;
    }
    made[i] = node;
  }
}

}  // namespace

std::string PerPageNodeName(const std::string& keyword, LONG n) {
  size_t prefix = sizeof(kElementPrefix) - 1;
  if (keyword.compare(0, prefix, kElementPrefix) != 0) return {};
  // For example, the keyword ending in "ElementTab" with n = 3 becomes
  // "JobZVdmPerPageSettingListElement3Tab".
  return std::string(kElementPrefix) + std::to_string(n) + keyword.substr(prefix);
}

LONG PerPageElementLimit(CDriverContext* context) {
  LONG lines = 0;
  // An out-of-range count is replaced, not clamped: 256 is used as it is, but 257 gives 20.
  // Negative counts and a null context give 20 as well.
  if (!context || FAILED(context->GetPerPageEditLines(&lines)) || lines <= 0 || lines > kLargestLimit) {
    return kDefaultLimit;
  }
  return lines;
}

HRESULT BuildTicketElements(CPTListStore* store, CDriverContext* context, CPTDocument* document, CKeywordNode* node) {
  if (!context || !document || !node) return E_POINTER;
  if (node->Kind() != KEYWORD_FEATURE || node->name != "JobZVdmPerPageSettingListElements") return E_INVALIDARG;
  try {
    LONG list = 0, size = sizeof(list);
    HRESULT hr = context->GetKeywordValue("JobZVdmPerPageSettingList", &list, &size);
    if (FAILED(hr)) return hr;
    DWORD pages = 0, recordSize = 0;
    // The store is checked only here, and all of these early returns come before the lists are
    // cleared, so a failure up to this point leaves the nodes of an earlier build in place.
    hr = store ? store->GetPageCount(list, &pages, &recordSize) : E_POINTER;
    if (FAILED(hr)) return hr;
    LONG limit = PerPageElementLimit(context);
    auto& elements = context->PerPageNodes(PER_PAGE_TICKET_ELEMENTS);
    auto& parameters = context->PerPageNodes(PER_PAGE_TICKET_PARAMETERS);
    elements.clear();
    parameters.clear();
    Build b{context, {}, nullptr, &parameters};
    std::vector<ComRef<IXMLDOMElement>> made;
    b.elements = &made;
    ReadAvailability(b);
    // Pages count from 1 and stop at the smaller of the two bounds: 30 pages with a limit of 20
    // give elements 1 to 20.
    for (LONG n = 1; n <= (LONG)pages && n <= limit; ++n) {
      // Zeroed anew for each page, so bytes the store does not fill read as zero and not as the
      // previous page's settings.
      BYTE page[kInterSheetPageSize] = {};
      DWORD pageSize = sizeof(page);
      // An unreadable page is skipped without renumbering: if page 2 fails, elements 1 and 3
      // remain and still match their pages.
      if (FAILED(store->GetPage(list, n, page, &pageSize))) continue;
      ComRef<IXMLDOMElement> element;
      hr = TicketNode(b, document, kElementKeywords[0], n, page, &element);
      if (FAILED(hr) || !element) continue;
      // Failing children only thin out the tree; they do not change hr or keep the element from
      // being collected.
      BuildChildren(b, element.Get(),
                    [&](const ElementKeyword& k, ComRef<IXMLDOMElement>* out) {
                      return TicketNode(b, document, k, n, page, out);
                    },
                    nullptr);
      elements.push_back(ComRef<IXMLDOMNode>(element.Get()));
    }
    return hr;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT BuildCapabilityElements(CPTListStore*, CDriverContext* context, CPCDocument* document, CKeywordNode* node) {
  if (!context || !document || !node) return E_POINTER;
  if (node->Kind() != KEYWORD_FEATURE || node->name != "JobZVdmPerPageSettingListElements") return E_INVALIDARG;
  try {
    LONG limit = PerPageElementLimit(context);
    auto& elements = context->PerPageNodes(PER_PAGE_CAPABILITY_ELEMENTS);
    auto& parameters = context->PerPageNodes(PER_PAGE_CAPABILITY_PARAMETERS);
    LONG built = 0;
    for (auto& e : elements) {
      if (!e) break;
      ++built;
    }
    // The list lives on in the context between calls, so a full set is reused. A shorter one is
    // thrown away and rebuilt from 1: with a limit of 20, finding 12 elements means making all of
    // them again.
    if (built == limit) return S_OK;
    elements.clear();
    parameters.clear();
    Build b{context, {}, nullptr, &parameters};
    ReadAvailability(b);
    HRESULT hr = S_OK;
    for (LONG n = 1; n <= limit; ++n) {
      ComRef<IXMLDOMElement> element;
      hr = CapabilityNode(b, document, kElementKeywords[0], n, &element);
      // Unlike the ticket build, the first failure ends the loop, so the collected elements are
      // numbered from 1 without gaps.
      if (FAILED(hr) || !element) break;
      bool tabPositionFailed = false;
      BuildChildren(b, element.Get(),
                    [&](const ElementKeyword& k, ComRef<IXMLDOMElement>* out) {
                      return CapabilityNode(b, document, k, n, out);
                    },
                    &tabPositionFailed);
      // The element at hand is dropped and no further ones are tried, yet hr still holds the
      // success of its root node.
      if (tabPositionFailed) break;
      elements.push_back(ComRef<IXMLDOMNode>(element.Get()));
    }
    return hr;
  } catch (const std::exception&) {
    // Elements collected before the exception stay in the context's list; the next call finds it
    // short of the limit and starts over.
    return E_FAIL;
  }
}
