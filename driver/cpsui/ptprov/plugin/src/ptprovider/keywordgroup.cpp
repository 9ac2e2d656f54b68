/*
 * Carries printer settings between the private DEVMODE block and PrintTicket or PrintCapabilities
 * XML, one group of keywords at a time. RegisterKeywords turns a constant table into a tree of the
 * keywords this model has. Writing a ticket and completing capabilities take two passes over the
 * tree: the first asks the context for values and builds XML nodes, marking keywords without one
 * inactive, and AppendTree then hangs the nodes into the document. Reading takes one pass and
 * stores values through the context, which WriteTicket and ReadTicket must first point at the
 * caller's block.
 */
#include "keywordgroup.h"

#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ansitext.h"
#include "perpageelements.h"
#include "winprocess.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

constexpr const char kPerPageElements[] = "JobZVdmPerPageSettingListElements";
constexpr const char kFontColor[] = "PageZVdmWatermarkTextFontColor";
constexpr const char kFontName[] = "PageZVdmWatermarkTextFontName";
constexpr size_t kOptionNameBytes = 256;

// A second parent for a keyword whose own parent this model lacks; it applies when the device
// model's setting has the given value. With CopyProtect_DlgType at TYPE3,
// JobZVdmCopyProtectStringType goes under JobZVdmCopyProtect.
struct ParentOverride {
  const char* keyword;
  const char* parent;
  const char* setting;
  const char* value;
};
const ParentOverride kParentOverrides[] = {
    {"JobZVdmCopyProtectStringType", "JobZVdmCopyProtect", "CopyProtect_DlgType", "TYPE3"},
    {"JobZVdmCopyProtectCopyProtectPattern", "JobZVdmCopyProtect", "CopyProtect_DlgType", "TYPE3"},
};

// A failed query counts as not available, so the keyword is left out instead of failing the whole
// group.
bool Available(CDriverContext* context, const char* keyword) {
  LONG applies = 0;
  return SUCCEEDED(context->IsKeywordAvailable(keyword, &applies)) && applies;
}

OptionRecordList ToTicketOptions(const std::vector<KeywordOptionRecord>& records) {
  OptionRecordList out;
  out.reserve(records.size());
  for (const KeywordOptionRecord& r : records) out.push_back({r.optionKeyword, r.displayName, r.printSchemaName});
  return out;
}

HRESULT AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  ComRef<IXMLDOMNode> added;
  return parent->appendChild(child, added.Out());
}

}  // namespace

// A constructor has no result to return, so a null context, an empty table or a failed
// registration is thrown as CXDException.
CKeywordGroup::CKeywordGroup(CDriverContext* context, CDeviceModel* model, const KeywordGroupTables& table)
    : context_(context), model_(model), handler_(table.handler) {
  if (!context_) throw CXDException(E_POINTER);
  HRESULT hr = RegisterKeywords(table.nesting, table.nestingRows);
  if (FAILED(hr)) throw CXDException(hr);
}

CKeywordGroup::~CKeywordGroup() { ClearKeywords(); }

// Searches in row order, so the first of two equal names is found. Null means that the keyword is
// not in the table or was dropped for this model.
CKeywordNode* CKeywordGroup::Find(const std::string& keyword) const {
  for (CKeywordNode* node : keywords_) {
    if (node->name == keyword) return node;
  }
  return nullptr;
}

// The child lists and keywords_ point into the two node arrays, so they are emptied before the
// arrays are released.
HRESULT CKeywordGroup::ClearKeywords() {
  root_.children.clear();
  keywords_.clear();
  options_.reset();
  parameters_.reset();
  return S_OK;
}

// Works in three steps: pick the rows the model has, decide which of them reach the top, then
// allocate and link the nodes. An earlier registration is replaced, and after a failure the tree
// is empty.
HRESULT CKeywordGroup::RegisterKeywords(const KeywordGroupRow* rows, size_t rowCount) {
  if (!rows || rowCount < 1) return E_INVALIDARG;
  ClearKeywords();
  try {
    // Each keyword's availability is asked once: a parent is asked for by each of its children.
    std::unordered_map<std::string_view, bool> availability;
    auto available = [&](const char* keyword) {
      auto [at, added] = availability.try_emplace(keyword, false);
      if (added) at->second = Available(context_, keyword);
      return at->second;
    };
    // The rows this model has, with the parent each goes under; their names and parents are the
    // constant tables' texts, so nothing is copied until the nodes are made.
    struct Candidate {
      const char* keyword;
      std::string_view parent;
      LONG type;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(rowCount);
    // A row without a keyword ends the table, even when rowCount is larger.
    for (size_t i = 0; i < rowCount && rows[i].keyword; ++i) {
      const char* keyword = rows[i].keyword;
      const char* parent = rows[i].parent ? rows[i].parent : "";
      if (!available(keyword)) continue;
      if (*parent && !available(parent)) {
        const ParentOverride* over = nullptr;
        for (const ParentOverride& o : kParentOverrides) {
          if (strcmp(o.keyword, keyword) == 0) over = &o;
        }
        // Without a matching override the row is dropped. The override's parent is not asked for
        // here; if it is not registered, the walk up the chain below drops the row.
        if (!over || !model_ || !model_->FeatureSettingEquals(over->setting, over->value)) continue;
        parent = over->parent;
      }
      // The sign of the type chooses the node class: negative makes a parameter, zero or more an
      // option.
      LONG type = 0;
      HRESULT hr = context_->GetKeywordType(keyword, &type);
      if (FAILED(hr)) return hr;
      candidates.push_back({keyword, parent, type});
    }
    // A node stays when its parent chain reaches the top through registered nodes; the rest
    // (a parent not registered, or itself dropped) are never made. A name registered twice is
    // found as its first row.
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) index.emplace(candidates[i].keyword, i);
    // A verdict is stored for the whole chain walked, so no row is resolved twice. With the rows C
    // under B, B under A, and A at the top, the walk from C visits all three and keeps them; B and
    // A then find their verdict at once.
    std::vector<signed char> keep(candidates.size(), -1);  // -1 unknown, 0 drop, 1 keep
    std::vector<size_t> chain;
    size_t options = 0, parameters = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      chain.clear();
      size_t at = i;
      signed char verdict = -1;
      while (verdict < 0) {
        if (keep[at] >= 0) {
          verdict = keep[at];
          break;
        }
        chain.push_back(at);
        const std::string_view parent = candidates[at].parent;
        if (parent.empty()) {
          verdict = 1;
          break;
        }
        auto found = index.find(parent);
        // A chain longer than the number of rows must be going round in a circle. Two rows naming
        // each other give a chain of 3 against 2 rows and are both dropped.
        if (found == index.end() || chain.size() > candidates.size()) {
          verdict = 0;
          break;
        }
        at = found->second;
      }
      for (size_t c : chain) keep[c] = verdict;
      // Each kept row is counted once, which gives the exact array sizes. The arrays must not grow
      // later, as that would move nodes that others point to.
      if (verdict == 1) ++(candidates[i].type < 0 ? parameters : options);
    }
    // The kept nodes of each kind in one allocation of the exact size, linked in row order.
    options_ = std::make_unique<COptionKeyword[]>(options);
    parameters_ = std::make_unique<CParameterKeyword[]>(parameters);
    keywords_.reserve(options + parameters);
    std::vector<CKeywordNode*> nodeOf(candidates.size(), nullptr);
    size_t nextOption = 0, nextParameter = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (keep[i] != 1) continue;
      const Candidate& c = candidates[i];
      CKeywordNode* node = c.type < 0 ? static_cast<CKeywordNode*>(&parameters_[nextParameter++])
                                      : static_cast<CKeywordNode*>(&options_[nextOption++]);
      HRESULT hr = node->Init(c.keyword, 1, c.type);
      if (FAILED(hr)) {
        ClearKeywords();
        return hr;
      }
      nodeOf[i] = node;
      keywords_.push_back(node);
    }
    // Linked once every kept node exists: a row may name a parent that comes after it.
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (keep[i] != 1) continue;
      const Candidate& c = candidates[i];
      // The lookup cannot miss: a row with a parent is kept only when that parent was found in the
      // index and kept too.
      CKeywordNode* parent = c.parent.empty() ? &root_ : nodeOf[index.find(c.parent)->second];
      nodeOf[i]->parent = parent;
      parent->children.push_back(nodeOf[i]);
    }
    return S_OK;
  } catch (...) {
    // An exception, such as running out of memory, leaves no half-linked tree behind.
    ClearKeywords();
    return E_FAIL;
  }
}

void CKeywordGroup::ResetRoot() {
  root_.name.clear();
  root_.active = 1;
}

HRESULT CKeywordGroup::SetCoreHelper(IPrintCoreHelper* helper) {
  if (!helper) return E_POINTER;
  helper_ = ComRef<IPrintCoreHelper>(helper);
  return S_OK;
}

HRESULT CKeywordGroup::WriteTicket(ULONG, PDEVMODEW devMode, ULONG, PVOID block, IXMLDOMDocument2* ticket,
                                   CPTDocument* document) {
  // The values are fetched through the context, so it has to be pointed at this DEVMODE and
  // private block before the tree is walked.
  context_->SetDevMode(devMode, static_cast<DocDMode*>(block));
  ResetRoot();
  return XDBoundary([&] { return DoWriteTicket(ticket, document); });
}

HRESULT CKeywordGroup::ReadTicket(IXMLDOMDocument2* ticket, ULONG, PDEVMODEW devMode, ULONG, PVOID block,
                                  CPTDocument* document) {
  context_->SetDevMode(devMode, static_cast<DocDMode*>(block));
  ResetRoot();
  return XDBoundary([&] { return DoReadTicket(ticket, document); });
}

// Uses only the second document and sets no DEVMODE, so the context is taken as the caller left
// it.
HRESULT CKeywordGroup::CompleteCapabilities(IXMLDOMDocument2*, IXMLDOMDocument2* capabilities) {
  ResetRoot();
  return XDBoundary([&] { return DoCompleteCapabilities(capabilities); });
}

// ---- DEVMODE to ticket -----------------------------------------------------------------------

HRESULT CKeywordGroup::DoWriteTicket(IXMLDOMDocument2* ticket, CPTDocument* shared) {
  std::optional<CPTDocument> own;
  CPTDocument* document = shared ? shared : &own.emplace(ticket);
  // The results are not needed here: a keyword that failed is marked inactive, and AppendTree
  // passes over it.
  for (CKeywordNode* child : root_.children) PrepareTicketKeyword(child, document, ticket);
  return AppendTree(document, ticket, MODE_TICKET);
}

// The mode decides the cast below, so the document must be a CPTDocument for MODE_TICKET and a
// CPCDocument otherwise.
HRESULT CKeywordGroup::AppendTree(CPrintSchemaDocument* document, IXMLDOMDocument2* dom, int mode) {
  ComRef<IXMLDOMElement> rootElement;
  PresentNamesScope present(dom);
  const bool pageFeature = PresentNamesScope::MayHold("PageZVdm");
  HRESULT hr = mode == MODE_TICKET ? static_cast<CPTDocument*>(document)->GetRootElement(rootElement.Out(), pageFeature)
                                   : static_cast<CPCDocument*>(document)->GetRootElement(rootElement.Out(), pageFeature);
  if (FAILED(hr) || !rootElement) return E_FAIL;
  hr = S_OK;
  for (CKeywordNode* child : root_.children) {
    // An inactive keyword takes everything under it along, since its children would have no
    // element to hang from.
    if (!child->active) continue;
    hr = child->AppendNodes(rootElement.Get(), document, mode);
    if (SUCCEEDED(hr)) AppendChildNodes(child, document, mode);
  }
  return hr;
}

namespace {
// A value that could not be read because the store refused (a Win32 error from the registry).
bool StoreFailure(HRESULT hr) { return FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_WIN32; }

// The debug text shows the plain Win32 code taken out of the HRESULT: 0x80070005 is reported as
// error 5.
void ReportSettingNotKept(const std::string& keyword, HRESULT hr) {
  const std::u16string note = u"PrintTicket: the setting " + Utf8ToUtf16(keyword) +
                              u" is left out: the user's stored settings could not be read (error " +
                              Utf8ToUtf16(std::to_string(HRESULT_CODE(hr))) + u")\n";
  OutputDebugStringW(note.c_str());
}
}  // namespace

// Builds the XML node of one keyword and then those of its children. A keyword that simply has no
// value becomes inactive with S_OK; a failure makes it inactive with an error. Either way its
// children are not prepared.
HRESULT CKeywordGroup::PrepareTicketKeyword(CKeywordNode* node, CPTDocument* document, IXMLDOMDocument2* ticket) {
  if (node->name.empty()) return S_OK;
  node->active = 1;
  HRESULT hr = S_OK;
  try {
    if (node->name == kPerPageElements) {
      CPTListStore store(context_->Printer(), context_->PrinterKey(), context_->VendorName(),
                         CPTListStore::INTER_SHEET_LISTS);
      // The nodes made here are not kept in the keyword: AppendChildNodes takes them from the
      // context's per-page lists.
      BuildTicketElements(&store, context_, document, node);
    } else if (node->Kind() == KEYWORD_PARAMETER) {
      auto* p = static_cast<CParameterKeyword*>(node);
      LONG size = 0;
      if (FAILED(context_->GetKeywordSize(node->name.c_str(), &size)) || size <= 0) {
        hr = E_FAIL;
      } else {
        std::vector<BYTE> value(size, 0);
        LONG got = size;
        hr = context_->GetKeywordValue(node->name.c_str(), value.data(), &got);
        if (SUCCEEDED(hr)) {
          LONG t = 0;
          context_->GetKeywordType(node->name.c_str(), &t);
          p->type = t;
          // The smaller of the two lengths is used, so a reported length beyond the buffer does
          // not lead to reading past its end.
          hr = p->SetValue(value.data(), std::min(got, size));
          if (hr == S_FALSE) {
            node->active = 0;
            return S_OK;
          }
          if (SUCCEEDED(hr)) hr = p->BuildTicketNode(document);
        }
        // An error from the registry keeps its code because the report at the end needs it; the
        // other failures become E_FAIL.
        if (FAILED(hr) && !StoreFailure(hr)) hr = E_FAIL;
      }
    } else {
      auto* o = static_cast<COptionKeyword*>(node);
      LONG value = 0, size = sizeof(value);
      hr = context_->GetKeywordValue(node->name.c_str(), &value, &size);
      if (FAILED(hr) || size == 0) {
        // A success that delivered 0 bytes also ends here and becomes E_FAIL, as there is no value
        // to name an option from.
        if (!StoreFailure(hr)) hr = E_FAIL;
      } else {
        char option[kOptionNameBytes] = {};
        LONG length = sizeof(option);
        std::string standard;
        hr = context_->ValueToOptionName(node->name.c_str(), value, option, &length, &standard);
        // Ends the text in any case, so that it can be read as a string even if the buffer was
        // filled to its last byte.
        option[sizeof(option) - 1] = 0;
        if (FAILED(hr) || !option[0]) {
          node->active = 0;
          return S_OK;
        }
        OptionEntryList properties;
        LONG count = 0;
        TicketOptionPropertyMap references;
        context_->GetOptionProperties(node->name.c_str(), option, value, &properties, &count, &references);
        o->option = option;
        o->properties.clear();
        // The option's own properties win; the referenced ones are joined into one flat list only
        // when it has none.
        if (!properties.empty()) {
          o->properties = std::move(properties);
        } else {
          for (auto& r : references) o->properties.insert(o->properties.end(), r.second.begin(), r.second.end());
        }
        o->standardOption = standard;
        o->hasStandardOption = !standard.empty();
        hr = o->BuildTicketNode(document);
      }
    }
  } catch (const CXDException& e) {
    hr = e.GetHResult();
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) {
    node->active = 0;
    // A setting left out because the user's stored settings could not be read is said, never
    // dropped in silence.
    if (StoreFailure(hr)) ReportSettingNotKept(node->name, hr);
    return hr;
  }
  // A child's failure stays with the child. The result returned is this keyword's own.
  for (CKeywordNode* child : node->children) PrepareTicketKeyword(child, document, ticket);
  return hr;
}

// Hangs the prepared children under this keyword's element, then goes down into each of them. It
// can only run after the prepare pass, which made the nodes; a keyword without a node ends its
// branch quietly.
HRESULT CKeywordGroup::AppendChildNodes(CKeywordNode* node, CPrintSchemaDocument* document, int mode) {
  if (!node->active) return S_OK;
  ComRef<IXMLDOMNode> dom;
  if (FAILED(node->GetNode(dom.Out(), mode)) || !dom) return S_OK;
  for (CKeywordNode* child : node->children) {
    if (child->name == kPerPageElements) {
      int elements = mode == MODE_TICKET ? PER_PAGE_TICKET_ELEMENTS : PER_PAGE_CAPABILITY_ELEMENTS;
      int parameters = mode == MODE_TICKET ? PER_PAGE_TICKET_PARAMETERS : PER_PAGE_CAPABILITY_PARAMETERS;
      std::u16string wide = Widen(child->name);
      // Parameters of this name already in the document are removed before the new ones go in, so
      // that the name does not appear twice. The removal is left out when the scope rules the name
      // out.
      if (PresentNamesScope::MayHoldThenAdd(child->name)) {
        document->RemoveKeywordNodes(wide.c_str(), mode == MODE_TICKET ? u"ParameterInit" : u"ParameterDef");
      }
      for (auto& e : context_->PerPageNodes(elements)) {
        if (e) AppendChild(dom.Get(), e.Get());
      }
      // The elements went under the feature, but the parameters belong directly under the
      // document's root, where the Print Schema places ParameterInit and ParameterDef.
      for (auto& p : context_->PerPageNodes(parameters)) {
        if (p) document->AppendToRoot(p.Get(), mode == MODE_TICKET);
      }
    } else if (FAILED(child->AppendNodes(dom.Get(), document, mode))) {
      // A failed append ends this level: the siblings after it are not appended, and the caller
      // still gets S_OK.
      break;
    }
    AppendChildNodes(child, document, mode);
  }
  return S_OK;
}

// ---- Ticket to DEVMODE -----------------------------------------------------------------------

HRESULT CKeywordGroup::DoReadTicket(IXMLDOMDocument2* ticket, CPTDocument* shared) {
  std::optional<CPTDocument> own;
  CPTDocument* document = shared ? shared : &own.emplace(ticket);
  document->UseNameIndex();  // reading changes only the private block, never the ticket
  // A refused value refuses only its own keyword: the others, and the groups after this one,
  // are still read. Only running out of memory is passed on.
  HRESULT hr = S_OK;
  for (CKeywordNode* child : root_.children) {
    if (ReadTicketKeyword(child, document) == E_OUTOFMEMORY) hr = E_OUTOFMEMORY;
  }
  return hr;
}

// Reads one keyword from the ticket into the block, then its children. If the context cannot tell
// the keyword's kind, the whole branch is left unread.
HRESULT CKeywordGroup::ReadTicketKeyword(CKeywordNode* node, CPTDocument* document) {
  LONG kind = 0;
  HRESULT hr = context_->GetKeywordKind(node->name.c_str(), &kind);
  if (FAILED(hr)) return hr;
  // Keywords of kind 3 are not taken from the ticket themselves, but their children still are.
  if (kind != 3) {
    if (node->Kind() == KEYWORD_PARAMETER) {
      auto* p = static_cast<CParameterKeyword*>(node);
      LONG size = 0;
      if (SUCCEEDED(context_->GetKeywordSize(node->name.c_str(), &size)) && size > 0) {
        LONG t = 0;
        context_->GetKeywordType(node->name.c_str(), &t);
        p->type = t;
        LONG type = 0, length = 0;
        BYTE number[4] = {};
        Bstr text;
        p->ReadValue(document, &type, &length, number, sizeof(number), &text);
        // The length starts at 0 and stays there when nothing was read; the block then keeps its
        // own value.
        if (length >= 1 && type >= TYPE_DECIMAL && type <= TYPE_INTEGER) {
          // The flag becomes 1 only for the two user paper measures, and only while the ticket
          // selects UserPaper as its paper size.
          LONG flag = 0;
          if (node->name == "PageZVdmOrgUserPaperSettingWidthMM" ||
              node->name == "PageZVdmOrgUserPaperSettingLengthMM") {
            Bstr paper;
            if (document->GetSelectedOptionName(u"", u"PageZVdmPaperSize", paper.Out()) == S_OK && paper.Get() &&
                wcscmp(paper.Get(), u"UserPaper") == 0) {
              flag = 1;
            }
          }
          if (type == TYPE_STRING) {
            // Texts go through the context's bounded writer: cut to the field, always ended.
            if (text.Get()) hr = context_->SetKeywordText(node->name.c_str(), text.Get());
          } else if (type == TYPE_INTEGER) {
            LONG value;
            // Copied byte by byte, because the byte array need not be aligned for a LONG.
            std::memcpy(&value, number, sizeof(value));
            hr = context_->SetKeywordNumber(node->name.c_str(), value, flag);
          } else {
            // The buffer has at least 4 bytes since 4 are copied into it, while the context is
            // told the field's own size. A 2-byte field gets a 4-byte buffer of which 2 bytes
            // count; an 8-byte field gets zeros behind the number.
            std::vector<BYTE> value(std::max<LONG>(size, sizeof(number)), 0);
            std::memcpy(value.data(), number, sizeof(number));
            hr = context_->SetKeywordValue(node->name.c_str(), value.data(), size, flag);
          }
          // A value the field cannot hold is refused and the block keeps its own; the keywords
          // after it are still read.
          if (hr == E_INVALIDARG) hr = S_OK;
        }
      }
    } else {
      hr = ReadFeatureKeyword(static_cast<COptionKeyword*>(node), document);
    }
  }
  // The keywords under a refused one are read all the same: each stands for a setting of its own.
  for (CKeywordNode* child : node->children) {
    if (ReadTicketKeyword(child, document) == E_OUTOFMEMORY) hr = E_OUTOFMEMORY;
  }
  return hr;
}

// Stores the option the ticket selects for a feature. A feature that is absent or has no selection
// leaves the block alone and is no error. The custom font colour and the font name take their
// values from parameters instead of from the option's name.
HRESULT CKeywordGroup::ReadFeatureKeyword(COptionKeyword* node, CPTDocument* document) {
  const std::u16string& wide = node->WideName();
  Bstr selected;
  if (document->GetSelectedOptionName(u"", wide.c_str(), selected.Out()) != S_OK || !selected.Get() ||
      selected.Empty()) {
    return S_OK;
  }
  std::string option = WideToAnsi(selected.Get());
  // Cut to 255 bytes, which leaves room for the terminator within kOptionNameBytes.
  if (option.size() >= kOptionNameBytes) option.resize(kOptionNameBytes - 1);
  if (node->name == kFontColor && option == "Custom") {
    TicketOptionPropertyMap map;
    OptionEntryList properties;
    context_->ListOptionProperties(node->name.c_str(), &map, "Custom", &properties, nullptr);
    LONG color = 0;
    // The colour is put together only from exactly three properties; with any other number, 0 is
    // stored.
    if (properties.size() == 3) {
      LONG rgb[3] = {};
      for (const TicketOptionEntry& property : properties) {
        // Each component has a parameter of its own, named from the keyword, the property and
        // "Custom", as in PageZVdmWatermarkTextFontColorRCustom for red.
        std::u16string name = Widen(node->name + property.key + "Custom");
        LONG kind = 0;
        Bstr text;
        // One missing or non-integer component gives up the whole colour, so the block does not
        // get a mixture of old and new parts.
        if (document->GetParameterValue(u"", name.c_str(), &kind, text.Out()) != S_OK || kind != TYPE_INTEGER) {
          return S_OK;
        }
        // Just the low byte counts: 300 becomes 44 and -1 becomes 255.
        LONG component = strtol(WideToAnsi(text.Get()).c_str(), nullptr, 10) & 0xFF;
        if (property.key == "R") rgb[0] = component;
        if (property.key == "G") rgb[1] = component;
        if (property.key == "B") rgb[2] = component;
      }
      // Red goes into the lowest byte and the top byte is filled with FF: red 255, green 128 and
      // blue 0 give 0xFF0080FF.
      color = (LONG)(0xFF000000u + (DWORD)rgb[2] * 65536u + (DWORD)rgb[1] * 256u + (DWORD)rgb[0]);
    }
    return context_->SetKeywordValue(node->name.c_str(), &color, sizeof(color), 0);
  }
  if (node->name == kFontName) {
    std::u16string param = Widen(node->name + "Text");
    LONG kind = 0, size = 0;
    Bstr text;
    // The comparison is strict to leave room for the terminator: a field of 64 bytes takes 31
    // characters (62 bytes) but not 32. A longer name is left out whole, not cut.
    if (document->GetParameterValue(u"", param.c_str(), &kind, text.Out()) == S_OK && kind == TYPE_STRING &&
        !text.Empty() && SUCCEEDED(context_->GetKeywordSize(node->name.c_str(), &size)) &&
        (LONG)(text.Length() * sizeof(WCHAR)) < size) {
      return context_->SetKeywordText(node->name.c_str(), text.Get());
    }
    return S_OK;
  }
  LONG holder = 0;
  return context_->SetKeywordFromOption(&holder, node->name.c_str(), option.c_str());
}

// ---- Capabilities ----------------------------------------------------------------------------

HRESULT CKeywordGroup::DoCompleteCapabilities(IXMLDOMDocument2* capabilities) {
  // Elements made for an earlier capabilities document cannot go into this one.
  for (CKeywordNode* node : keywords_) node->ResetCapability();
  context_->PerPageNodes(PER_PAGE_CAPABILITY_ELEMENTS).clear();
  context_->PerPageNodes(PER_PAGE_CAPABILITY_PARAMETERS).clear();
  CPCDocument document(capabilities);
  for (CKeywordNode* child : root_.children) PrepareCapabilityKeyword(child, &document, capabilities);
  return AppendTree(&document, capabilities, MODE_CAPABILITIES);
}

// The counterpart of PrepareTicketKeyword for capabilities: it builds a node from what the keyword
// can be set to, not from its current value. The same rule holds for children, which are prepared
// only under a keyword that stayed active.
HRESULT CKeywordGroup::PrepareCapabilityKeyword(CKeywordNode* node, CPCDocument* document,
                                                IXMLDOMDocument2* capabilities) {
  if (node->name.empty()) return S_OK;
  node->active = 1;
  HRESULT hr = S_OK;
  try {
    if (node->name == kPerPageElements) {
      CPTListStore store(context_->Printer(), context_->PrinterKey(), context_->VendorName(),
                         CPTListStore::INTER_SHEET_LISTS);
      BuildCapabilityElements(&store, context_, document, node);
    } else if (node->HasCapabilityNode()) {
      // built in an earlier call and kept
    } else if (node->Kind() == KEYWORD_PARAMETER) {
      auto* p = static_cast<CParameterKeyword*>(node);
      LONG found = 0;
      hr = context_->GetParameterDef(node->name.c_str(), &p->definition, &found);
      // A parameter without a definition is left out with S_OK, as this model just does not offer
      // it.
      if (FAILED(hr) || !found) {
        node->active = 0;
        return S_OK;
      }
      p->hasDefinition = true;
      hr = p->BuildCapabilityNode(document);
    } else {
      auto* o = static_cast<COptionKeyword*>(node);
      LONG found = 0, count = 0, derived = 0;
      context_->GetParameterDef(node->name.c_str(), &o->definition, &found);
      std::vector<KeywordOptionRecord> records;
      context_->GetKeywordOptionList(node->name.c_str(), &records, &count);
      OptionRecordList entries;
      context_->ListKeywordOptions(node->name.c_str(), &entries, &records, &derived);
      CDriverContext::SortUniqueOptions(&records);
      // No options at all means the feature is not offered, which is no error. A positive count
      // without records goes on and ends as E_FAIL below.
      if (records.empty() && count <= 0) {
        node->active = 0;
        return S_OK;
      }
      TicketOptionPropertyMap map;
      OptionEntryList plain;
      context_->ListOptionProperties(node->name.c_str(), &map, nullptr, &plain, nullptr);
      o->options = ToTicketOptions(records);
      // Properties that belong to no particular option are filed under the empty key, but only
      // when there are none by option.
      if (map.empty() && !plain.empty()) map[""] = plain;
      o->scoredProperties = std::move(map);
      hr = o->options.empty() ? E_FAIL : o->BuildCapabilityNode(document);
    }
  } catch (const CXDException& e) {
    hr = e.GetHResult();
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) {
    node->active = 0;
    return hr;
  }
  for (CKeywordNode* child : node->children) PrepareCapabilityKeyword(child, document, capabilities);
  return hr;
}

// The groups share one context, so pointing it at a block affects them all. A group that cannot be
// built throws out of this function, and the ones already made are released with the vector.
std::vector<std::unique_ptr<CKeywordGroup>> CreateKeywordGroups(CDriverContext* context, CDeviceModel* model) {
  std::vector<std::unique_ptr<CKeywordGroup>> groups;
  for (size_t i = 0; i < kKeywordGroupCount; ++i) {
    const KeywordGroupTables& table = kKeywordGroupTables[i];
    // Only this group gets the device model. The others get null, which keeps kParentOverrides
    // from applying to their rows.
    bool stamp = table.handler && strcmp(table.handler, "CStampKeywordGroup") == 0;
    groups.push_back(std::make_unique<CKeywordGroup>(context, stamp ? model : nullptr, table));
  }
  return groups;
}
