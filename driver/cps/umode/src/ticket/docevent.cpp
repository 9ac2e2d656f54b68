// OutputPJL_WPFDocEvent: the entries the pop-ups changed are removed from the ticket as whole
// elements and written again from the values valid now; the rest of the markup stays as it was.
#include "docevent.h"

#include <cstring>
#include <new>

#include "comref.h"
#include "grouprules.h"
#include "jobcmdfailures.h"
#include "jobcommands.h"
#include "joblookups.h"
#include "templateexpand.h"
#include "ticketaccess.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

bool HasPrefix(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Always returns at least one item: null or empty text gives a single empty string, and "a,,b"
// gives "a", "" and "b". Items are not trimmed. BuildRemovalPatterns relies on this when it takes
// element 0 without looking at the size.
std::vector<std::string> SplitItems(const char* text) {
  std::vector<std::string> items;
  std::string all = text ? text : "";
  size_t start = 0;
  for (;;) {
    size_t comma = all.find(',', start);
    items.push_back(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Rows end at the first empty key, and a null table gives nullptr. Only the beginning of the key
// is compared, so among several rows that share the prefix the order in the table decides.
const JobCommandRow* FirstRowBeginning(const JobCommandRow* rows, const std::string& prefix) {
  for (const JobCommandRow* r = rows; r && r->key[0]; ++r)
    if (HasPrefix(r->key, prefix.c_str())) return r;
  return nullptr;
}

// The text of a row as the ticket gets it: unquoted, the namespace placeholders resolved.
std::string ResolvedRowText(const JobCommandRow& row) {
  // The row's text must not be null here; both callers test it first. The buffer has the length of
  // the quoted text plus one zero byte.
  std::vector<char> body(std::strlen(row.text) + 1, 0);
  UnquoteTemplateText(row.text, body.data(), (int)body.size());
  std::u16string wide = Utf8ToUtf16(body.data());
  ReplaceNamespacePlaceholders(wide);
  return Utf16ToUtf8(wide);
}

// Whether a row of the group writes the entry with a number behind its name.
bool NumberedInGroup(const JobCommandRow* rows, const std::string& name) {
  // The attribute name and its opening quote anchor the search, so the whole name has to stand
  // directly before the placeholder; a longer name that merely ends the same way does not count.
  const std::string numbered = "name=\"" + name + "%s{";
  for (const JobCommandRow* r = rows; r && r->key[0]; ++r)
    if (r->text && ResolvedRowText(*r).find(numbered) != std::string::npos) return true;
  return false;
}

// The pattern of one entry row: its element kind and the name its template gives it.
bool PatternOfRow(const JobCommandRow& row, RemovalPattern* pattern) {
  if (!row.text) return false;
  std::string text = ResolvedRowText(row);
  // The first quoted string in the row is taken as the name. A row starting <x:Feature
  // name="x:Job%s{ gives "x:Job", since the name is cut at the placeholder and the digits are left
  // to NameMatches.
  size_t open = text.find('"');
  size_t close = open == std::string::npos ? open : text.find('"', open + 1);
  if (close == std::string::npos) return false;
  std::string name = text.substr(open + 1, close - open - 1);
  size_t placeholder = name.find("%s{");
  if (placeholder != std::string::npos) name.erase(placeholder);
  if (name.empty()) return false;
  // The order matters for a row that holds nested elements: one with a Feature around a Property
  // counts as a Feature, so the outer element is what gets removed.
  if (text.find(":Feature") != std::string::npos) pattern->kind = kRemoveFeature;
  else if (text.find(":ParameterInit") != std::string::npos) pattern->kind = kRemoveParameterInit;
  else if (text.find(":Property") != std::string::npos) pattern->kind = kRemoveProperty;
  else return false;
  pattern->name = name;
  return true;
}

const char* KindWord(int kind) {
  return kind == kRemoveFeature ? "Feature" : kind == kRemoveParameterInit ? "ParameterInit" : "Property";
}

// One tag of the markup from its "<": where it ends (past ">"), and for a start or end tag its
// qualified name, its name attribute and whether it closes itself. Comments, character data,
// processing instructions and declarations are skipped whole.
struct Tag {
  // Stays npos when the markup ends inside the tag; callers test this before they use the other
  // members or move on.
  size_t end = std::string::npos;
  enum Kind { kOther, kStart, kEnd } kind = kOther;
  std::string qname;
  std::string nameAttribute;
  bool selfClosing = false;
};

// The character at `at` must be "<". Kind stays kOther for the skipped constructs, so they neither
// match a pattern nor change the depth in ElementEnd.
Tag ReadTag(const std::string& m, size_t at) {
  Tag tag;
  auto skipTo = [&](const char* close) {
    size_t p = m.find(close, at);
    tag.end = p == std::string::npos ? std::string::npos : p + std::strlen(close);
  };
  // Comments and CDATA are tested before the plain "<!" because they begin with it too; otherwise
  // a ">" inside a comment would end it early and its content would be read as tags.
  if (m.compare(at, 4, "<!--") == 0) return skipTo("-->"), tag;
  if (m.compare(at, 9, "<![CDATA[") == 0) return skipTo("]]>"), tag;
  if (m.compare(at, 2, "<?") == 0) return skipTo("?>"), tag;
  if (m.compare(at, 2, "<!") == 0) return skipTo(">"), tag;
  size_t p = at + 1;
  if (p < m.size() && m[p] == '/') {
    tag.kind = Tag::kEnd;
    ++p;
  } else {
    tag.kind = Tag::kStart;
  }
  size_t nameStart = p;
  while (p < m.size() && m[p] != '>' && m[p] != '/' && m[p] != ' ' && m[p] != '\t' && m[p] != '\r' && m[p] != '\n') ++p;
  tag.qname = m.substr(nameStart, p - nameStart);
  // Attributes: a ">" inside a quoted value does not end the tag.
  while (p < m.size()) {
    char c = m[p];
    if (c == '>') {
      tag.end = p + 1;
      // For "<a/>" the name stops at the slash in position 2, the loop steps over it and finds ">"
      // in position 3, so the tag closes itself and end is 4.
      tag.selfClosing = p > at && m[p - 1] == '/';
      return tag;
    }
    // Jumps over the whole value, so neither a ">" nor the word name inside it is looked at. A
    // quote that never closes leaves end at npos.
    if (c == '"' || c == '\'') {
      size_t q = m.find(c, p + 1);
      if (q == std::string::npos) return tag;
      p = q + 1;
      continue;
    }
    // Whitespace is required before the word, which rules out attributes such as x:name; the "="
    // looked for below rules out longer words such as names.
    if (tag.kind == Tag::kStart && m.compare(p, 4, "name") == 0 && (p == 0 || m[p - 1] == ' ' || m[p - 1] == '\t' ||
                                                                  m[p - 1] == '\n' || m[p - 1] == '\r')) {
      size_t e = p + 4;
      while (e < m.size() && (m[e] == ' ' || m[e] == '\t' || m[e] == '\n' || m[e] == '\r')) ++e;
      if (e < m.size() && m[e] == '=') {
        ++e;
        while (e < m.size() && (m[e] == ' ' || m[e] == '\t' || m[e] == '\n' || m[e] == '\r')) ++e;
        if (e < m.size() && (m[e] == '"' || m[e] == '\'')) {
          size_t q = m.find(m[e], e + 1);
          if (q == std::string::npos) return tag;
          // The value is kept as written in the markup, with entities not decoded, and is compared
          // in that form.
          tag.nameAttribute = m.substr(e + 1, q - e - 1);
          p = q + 1;
          continue;
        }
      }
    }
    ++p;
  }
  return tag;
}

// The name itself, or for a numbered pattern the name followed by one or more decimal digits.
bool NameMatches(const std::string& name, const RemovalPattern& p) {
  if (name == p.name) return true;
  // With a numbered pattern "x:Job", the names "x:Job" and "x:Job12" match, while "x:Job1a" does
  // not.
  if (!p.numbered || name.size() <= p.name.size() || name.compare(0, p.name.size(), p.name) != 0) return false;
  for (size_t i = p.name.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// The element is compared by its literal qualified name. Nothing is put between prefix and kind
// word, so frameworkPrefix has to bring its own colon.
bool Matches(const Tag& tag, const std::vector<RemovalPattern>& patterns, const std::string& frameworkPrefix) {
  if (tag.kind != Tag::kStart || tag.nameAttribute.empty()) return false;
  for (const RemovalPattern& p : patterns)
    if (NameMatches(tag.nameAttribute, p) && tag.qname == frameworkPrefix + KindWord(p.kind)) return true;
  return false;
}

// Past the end tag that closes the element whose start tag ends at `from`; npos when it never
// comes.
size_t ElementEnd(const std::string& m, size_t from) {
  // The element itself is already open, hence 1. In "<a><b/><c></c></a>", read from behind "<a>",
  // b changes nothing, c raises the depth to 2 and back to 1, and "</a>" brings it to 0. Tag names
  // are not compared, so the nesting must be well formed.
  int depth = 1;
  size_t p = from;
  while ((p = m.find('<', p)) != std::string::npos) {
    Tag t = ReadTag(m, p);
    if (t.end == std::string::npos) return std::string::npos;
    if (t.kind == Tag::kStart && !t.selfClosing) ++depth;
    else if (t.kind == Tag::kEnd && --depth == 0) return t.end;
    p = t.end;
  }
  return std::string::npos;
}

// The entries come out in the order of the table's groups. One call object serves them all, so
// group and rows are set anew before any key is written.
void WriteEntries(JobCommandCall& call, const JobCommandTable* table, DWORD flags) {
  for (const JobCommandGroup& group : table->groups) {
    if (!group.name[0]) break;
    call.group = group.name;
    call.rows = group.rows;
    const std::string name = group.name;
    if (name == "NonUI1") {
      // Writing the job id has a flag of its own, apart from the one that removes it, so a caller
      // can ask for either without the other.
      if (flags & DOCEVENT_WRITE_JOB_ID) call.Key("DriverJobId_XPS");
    } else if (name == "JobName") {
      call.Key("JobNameAuto");
    } else if (name == "OutputMethod") {
      // BuildRemovalPatterns tests the same flag, so an entry that was left in the ticket is not
      // written a second time.
      if (!(flags & DOCEVENT_OUTPUT_METHOD)) continue;
      if (call.doc->nOutputMethod == OUTPUT_SECURE_PRINT) {
        call.Key("SecurePrint");
        call.Key("SecurePrintId");
        if (!call.hardSecurity) call.Key("SecPassword");
      } else {
        call.Key("NormalPrint");
      }
    } else if (name == "UserAuthentication" || name == "AccountTrack") {
      if (name == "UserAuthentication" && !(flags & DOCEVENT_USER_AUTHENTICATION)) continue;
      // Set only while the group's rule runs, so that later groups using the same call do not see
      // it.
      call.docEvent = true;
      if (const GroupRule* rule = FindGroupRule(group.name)) rule->choose(call);
      call.docEvent = false;
    }
  }
}

}  // namespace

// The keys are found in two steps: a list row of the group names them, separated by commas, and
// each one containing "PT_" is then looked up as a row of the same group, whose template gives the
// pattern. A null table gives no patterns.
std::vector<RemovalPattern> BuildRemovalPatterns(const JobCommandTable* table, DWORD flags) {
  std::vector<RemovalPattern> patterns;
  if (!table) return patterns;
  for (const JobCommandGroup& group : table->groups) {
    if (!group.name[0]) break;
    const std::string name = group.name;
    std::vector<std::string> keys;
    if (name == "NonUI1") {
      if (!(flags & DOCEVENT_REMOVE_JOB_ID)) continue;
      const JobCommandRow* row = FirstRowBeginning(group.rows, "DriverJobId");
      if (!row) continue;
      std::string first = SplitItems(row->text)[0];
      if (first.find("PT_") != std::string::npos) keys.push_back(first);
    } else if (name == "JobName" || name == "AccountTrack" || (name == "OutputMethod" && (flags & DOCEVENT_OUTPUT_METHOD)) ||
               (name == "UserAuthentication" && (flags & DOCEVENT_USER_AUTHENTICATION))) {
      const JobCommandRow* row = FirstRowBeginning(group.rows, "FeatureName");
      if (!row) continue;
      for (const std::string& item : SplitItems(row->text))
        if (item.find("PT_") != std::string::npos) keys.push_back(item);
    }
    for (const std::string& key : keys) {
      const JobCommandRow* row = FirstRowBeginning(group.rows, key);
      RemovalPattern pattern;
      // Keys without a row, rows that yield no name or kind, and keys beyond DOCEVENT_MAX_PATTERNS
      // are passed over.
      if (row && patterns.size() < DOCEVENT_MAX_PATTERNS && PatternOfRow(*row, &pattern)) {
        pattern.numbered = NumberedInGroup(group.rows, pattern.name);
        patterns.push_back(pattern);
      }
    }
  }
  return patterns;
}

std::string RemoveNamedElements(const std::string& markup, const std::vector<RemovalPattern>& patterns,
                                const std::string& frameworkPrefix) {
  std::string out;
  out.reserve(markup.size());
  // `copied` is the first byte not yet in the output and p is the scan position. With a match from
  // 10 to 50, bytes up to 10 are appended and both move to 50, so anything nested in the element
  // goes with it.
  size_t copied = 0, p = 0;
  while ((p = markup.find('<', p)) != std::string::npos) {
    Tag tag = ReadTag(markup, p);
    // An unfinished tag ends the scan; the final append still copies everything from `copied` on
    // unchanged.
    if (tag.end == std::string::npos) break;
    if (Matches(tag, patterns, frameworkPrefix)) {
      size_t end = tag.selfClosing ? tag.end : ElementEnd(markup, tag.end);
      // A matching element whose end tag never comes is kept, and the scan goes on behind its
      // start tag.
      if (end != std::string::npos) {
        out.append(markup, copied, p - copied);
        copied = p = end;
        continue;
      }
    }
    p = tag.end;
  }
  out.append(markup, copied, std::string::npos);
  return out;
}

// On true the stream holds the ticket without its closing tag, and the caller must write the new
// entries and then closingTag. Both output strings are set only in that case.
bool RewriteTicketForDocEvent(IUnknown* ticket, IStream* stream, DWORD flags, std::string* closingTag,
                              std::string* original) {
  if (!ticket || !stream) return false;
  std::string markup;
  if (!ReadStreamText(stream, TICKET_MARKUP_LIMIT, &markup)) {
    ReportReopenRefusal(markup.size() > TICKET_MARKUP_LIMIT ? kReopenTooLarge : kReopenUnreadable);
    return false;
  }
  // The document's prefixes first: the patterns name the entries with them.
  std::string reopened, closing;
  if (!ReopenMarkup(markup, &reopened, &closing)) {
    ReportReopenRefusal(kReopenNoTicket);
    return false;
  }
  std::vector<RemovalPattern> patterns = BuildRemovalPatterns(Render().templates.start, flags);
  std::string framework = Utf16ToUtf8(GetNamespacePrefix(kNsMspsf));
  std::string kept = RemoveNamedElements(markup, patterns, framework);
  // This second call works on the reduced markup and replaces the results of the first. The stream
  // has not been touched yet, so returning here leaves the ticket as it was.
  if (!ReopenMarkup(kept, &reopened, &closing)) return false;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER empty{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  // The new text can be shorter than the old, whose tail would otherwise remain behind it.
  stream->SetSize(empty);
  ULONG written = 0;
  if (FAILED(stream->Write(reopened.data(), (ULONG)reopened.size(), &written)) || written != reopened.size()) {
    // The caller's state is not marked as reopened when this function fails, so the old markup has
    // to be put back here. A short write counts as a failure too.
    ReopenResult back;
    back.reopened = true;
    back.original = markup;
    RestoreTicketMarkup(stream, back);
    return false;
  }
  *closingTag = closing;
  *original = std::move(markup);
  return true;
}

// The result is the count that releasing the stream returns, or 0 when the work never began; it
// does not tell whether the ticket was rewritten.
ULONG OutputPJLWPFDocEvent(IUnknown* ticket, PDEVOBJ devobj, DWORD flags) {
  ClearJobCommandFailures();
  if (!ticket || !devobj || !devobj->pdevOEM || !devobj->pOEMDM) return 0;
  IStream* stream = nullptr;
  if (FAILED(ticket->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))) || !stream) return 0;
  // Declared outside the try so that the restore after the handlers can still see how far the
  // rewrite came.
  ReopenResult state;
  try {
    JobCommandCall call;
    call.devobj = devobj;
    call.ticket = ticket;
    call.pdev = static_cast<OemPdev*>(devobj->pdevOEM);
    call.printer = devobj->hPrinter;
    call.publicDM = devobj->pPublicDM;
    call.doc = static_cast<DocDMode*>(devobj->pOEMDM);
    call.record = Render().record;
    call.options = Render().deviceOptions;
    ReadDevOptionPrinterData(&call.devOption, call.printer);
    ReadOptionIdList(devobj, &call.devOption);
    // Needs both the record and the device option to say so, hence after the option has been read.
    // WriteEntries then leaves out SecPassword.
    call.hardSecurity = call.record && call.record->HardSecurityMode && call.devOption.nHardSecurityMode != 0;
    FindCurrentJob(call.pdev, call.printer);
    const JobCommandTable* table = Render().templates.start;
    if (table && RewriteTicketForDocEvent(ticket, stream, flags, &state.closingTag, &state.original)) {
      state.reopened = true;
      call.stream = stream;
      WriteEntries(call, table, flags);
      stream->Write(state.closingTag.data(), (ULONG)state.closingTag.size(), nullptr);
      // Cleared only after the closing tag is written, so an exception thrown while the entries
      // are written still leads to the restore below.
      state.reopened = false;
    }
  } catch (const CXDException&) {
  } catch (const std::bad_alloc&) {
  }
  // A failure after the rewrite leaves the ticket as it was read, never without its closing tag.
  if (state.reopened) RestoreTicketMarkup(stream, state);
  ClearNamespacePrefixes();
  return stream->Release();
}
