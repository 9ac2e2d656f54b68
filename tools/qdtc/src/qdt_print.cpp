// Prints the model as source text, in the form ParseSource reads.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "qdt_bytes.h"
#include "qdt_layouts.h"
#include "qdt_source.h"
#include "qdt_text.h"

namespace qdt {

// Declared outside the unnamed namespace because they are defined elsewhere with external linkage.
// Name searches these pairs by value.
const std::vector<std::pair<const char*, int32_t>>& RuleKindNames();
const std::vector<std::pair<const char*, int32_t>>& OperatorNames();
const std::vector<std::pair<const char*, int32_t>>& TokenNames();
const std::vector<std::pair<const char*, int32_t>>& ActionNames();

namespace {

// Decides whether a word can stand without quotes. The listed words open statements or, as "-",
// mark an absent value, so an entry whose key is "default" is printed in quotes and cannot be
// mistaken for the default line. Spaces, control and non-ASCII bytes, and the characters the
// source form uses itself also force quotes.
bool IsBareWord(const std::string& s) {
  if (s.empty() || s == "-" || s == "default" || s == "section" || s == "format" || s == "group" ||
      s == "machine")
    return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '=' || c == '\\') return false;
  return true;
}

std::string Word(const std::string& s) { return IsBareWord(s) ? s : QuoteNarrow(s); }

std::string WideWord(const std::u16string& s) {
  // A text that really is "-" stays distinct from this mark, because IsBareWord refuses it and it
  // is quoted.
  if (s.empty()) return "-";
  bool ascii = true;
  for (char16_t c : s) ascii &= c < 0x80;
  // The copy to narrow characters keeps each unit intact only below 0x80, so other texts go
  // straight to QuoteWide.
  if (ascii) {
    std::string n(s.begin(), s.end());
    if (IsBareWord(n)) return n;
  }
  return QuoteWide(s);
}

std::string Int(int32_t v) { return v == INT32_MIN ? "none" : std::to_string(v); }

// A value without a name is printed as its number, so it still shows in the dump.
std::string Name(int32_t v, const std::vector<std::pair<const char*, int32_t>>& names) {
  for (auto& n : names)
    if (n.second == v) return n.first;
  return std::to_string(v);
}

// Two uppercase digits per byte without separators: the bytes 0A FF become "hex:0AFF". The buffer
// holds the two digits and the terminator.
std::string Hex(const uint8_t* p, size_t n) {
  std::string out = "hex:";
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    out += b;
  }
  return out;
}

std::string CharsField(const std::vector<uint8_t>& rec, uint32_t at, uint32_t cap) {
  const uint8_t* p = rec.data() + at;
  // Bounded by cap, so a field that is full and has no terminator yields all its bytes and the
  // scan stays inside it.
  size_t n = strnlen(reinterpret_cast<const char*>(p), cap);
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Record fields; whatever no field covers and is not zero is printed as raw bytes.
void PrintRecord(std::ostream& o, BodyKind kind, const Entry& e) {
  std::vector<bool> covered(e.record.size(), false);
  // Marks bytes 0 to 3 and 8 to 11, the key and name offsets. Both are printed as text at the
  // start of the line, so they must not appear again as raw bytes.
  for (int k = 0; k < 4; ++k) covered[k] = covered[8 + k] = true;
  std::vector<uint8_t> rest = e.record;
  for (const FieldDef& f : RecordFields(kind)) {
    // Bytes the field takes in the record: four per Int, one per Chars or Byte, and a single
    // offset word for the text references.
    uint32_t len = f.type == FieldType::Int                                  ? 4 * f.count
                   : f.type == FieldType::Chars || f.type == FieldType::Byte ? f.count
                                                                             : 4;
    for (uint32_t k = 0; k < len; ++k) covered[f.offset + k] = true;
    switch (f.type) {
      case FieldType::Int: {
        // Finds the end of the last nonzero value, so trailing zeros are dropped: 0,5,0 prints as
        // "0,5", and a field of zeros prints nothing. Zeros before a nonzero value stay, since
        // position tells the values apart.
        uint32_t last = 0;
        for (uint32_t k = 0; k < f.count; ++k)
          if (Get32(e.record, f.offset + 4 * k)) last = k + 1;
        if (!last) break;
        o << ' ' << f.name << '=';
        for (uint32_t k = 0; k < last; ++k)
          o << (k ? "," : "") << static_cast<int32_t>(Get32(e.record, f.offset + 4 * k));
        break;
      }
      case FieldType::Chars: {
        std::string s = CharsField(e.record, f.offset, f.count);
        if (!s.empty()) o << ' ' << f.name << '=' << QuoteNarrow(s);
        // Bytes after the terminator are not part of the text.
        for (uint32_t k = s.size() + 1; k < f.count; ++k) covered[f.offset + k] = false;
        break;
      }
      case FieldType::WideRef:
        // The text is kept beside the record, paired with the offset of its field; the reader has
        // cleared the word itself. An empty text still prints as quotes, which differs from a
        // field with no text.
        for (const auto& [off, text] : e.wideFields)
          if (off == f.offset) o << ' ' << f.name << '=' << QuoteWide(text);
        break;
      case FieldType::Byte: {
        uint32_t last = 0;
        for (uint32_t k = 0; k < f.count; ++k)
          if (e.record[f.offset + k]) last = k + 1;
        if (!last) break;
        o << ' ' << f.name << '=';
        // The cast makes the stream print a number; a uint8_t would come out as a character.
        for (uint32_t k = 0; k < last; ++k) o << (k ? "," : "") << static_cast<int>(e.record[f.offset + k]);
        break;
      }
      case FieldType::NarrowRef:  // only the separator-page record has these
        break;
    }
  }
  // Each run of uncovered nonzero bytes becomes one raw item, and a zero ends the run. With 01 02
  // 00 03 at the unnamed offset 20 of a paper record, this prints raw@20=hex:0102 and
  // raw@23=hex:03.
  for (size_t k = 0; k < e.record.size();) {
    if (covered[k] || !e.record[k]) {
      ++k;
      continue;
    }
    size_t start = k;
    while (k < e.record.size() && !covered[k] && e.record[k]) ++k;
    o << " raw@" << start << '=' << Hex(e.record.data() + start, k - start);
  }
}

void PrintEditRule(std::ostream& o, const std::vector<uint8_t>& body) {
  EditRuleBody r;
  size_t used = 0;
  DecodeEditRule(body.data(), body.size(), &r, &used);
  bool anyUnused = false;
  for (int v : r.unused) anyUnused |= v != 0;
  if (anyUnused) {
    o << "unused";
    for (int v : r.unused) o << ' ' << v;
    o << '\n';
  }
  o << "length " << r.lengthKind << ' ' << r.minLength << ' ' << r.maxLength << '\n';
  // Int prints INT32_MIN as "none", so that value reads as an absent limit.
  o << "limits " << Int(r.lowest) << ' ' << Int(r.highest) << '\n';
  if (r.further) o << "further " << r.further << '\n';
  static const char* kClasses[] = {"letters", "digits", "symbols", "double"};
  for (int c = 0; c < 4; ++c) {
    const auto& cr = r.classes[c];
    if (!cr.type && cr.list.empty()) continue;
    o << "class " << kClasses[c] << ' ' << cr.type << ' ';
    // A zero byte forces hex for the byte lists. The class at index 2 is left out of this test
    // because its 16-bit units contain zero bytes even for plain ASCII, as in 41 00; its branch
    // looks for whole zero units instead.
    const bool holdsZero = std::find(cr.list.begin(), cr.list.end(), 0) != cr.list.end();
    if (c == 3 || (holdsZero && c != 2)) {
      o << Hex(cr.list.data(), cr.list.size());
    } else if (c == 2) {
      std::u16string w;
      // Joins the bytes low one first, so 41 00 gives U+0041. The bound k + 1 leaves out an odd
      // last byte, and the test below then prints the whole list as hex so that byte is still
      // shown.
      for (size_t k = 0; k + 1 < cr.list.size(); k += 2) w += static_cast<char16_t>(cr.list[k] | (cr.list[k + 1] << 8));
      if (w.find(u'\0') != std::u16string::npos || cr.list.size() % 2)
        o << Hex(cr.list.data(), cr.list.size());
      else
        o << QuoteWide(w);
    } else {
      o << QuoteNarrow(std::string(cr.list.begin(), cr.list.end()));
    }
    o << '\n';
  }
  o << "value-error";
  for (int v : r.valueError) o << ' ' << v;
  o << "\nlength-error";
  for (int v : r.lengthError) o << ' ' << v;
  o << '\n';
}

// The named fields in table order, then whatever else of the record is not zero as raw bytes.
void PrintSeparatorPage(std::ostream& o, const Section& s) {
  std::vector<bool> covered(s.body.size(), false);
  for (const FieldDef& f : SeparatorPageFields()) {
    // All twelve fields are one 32-bit word wide, whether a number or the offset of a text.
    for (uint32_t k = 0; k < 4; ++k) covered[f.offset + k] = true;
    if (f.type == FieldType::Int) {
      // Zero is not printed, so a missing line stands for zero.
      if (int32_t v = static_cast<int32_t>(Get32(s.body, f.offset))) o << f.name << ' ' << v << '\n';
      continue;
    }
    for (const auto& [off, text] : s.narrowFields)
      if (off == f.offset) o << f.name << ' ' << QuoteNarrow(text) << '\n';
  }
  // Splits raw runs as PrintRecord does, but writes each on a line of its own, with a space in
  // place of the equals sign.
  for (size_t k = 0; k < s.body.size();) {
    if (covered[k] || !s.body[k]) {
      ++k;
      continue;
    }
    size_t start = k;
    while (k < s.body.size() && !covered[k] && s.body[k]) ++k;
    o << "raw@" << start << ' ' << Hex(s.body.data() + start, k - start) << '\n';
  }
}

void PrintSectioned(std::ostream& o, const SectionedFile& f) {
  o << "format sections\n";
  for (const Section& s : f.sections) {
    o << "\nsection " << Word(s.name) << ' ' << BodyKindName(s.kind);
    // std::hex stays set on the stream, so std::dec has to follow or later numbers would print in
    // hexadecimal.
    if (s.flags) o << " flags=0x" << std::hex << s.flags << std::dec;
    o << '\n';
    // A negative index means no default. Otherwise it must be a valid position in entries, and the
    // entry is named by its key.
    if (s.defaultIndex >= 0) o << "default " << Word(s.entries[s.defaultIndex].key) << '\n';
    switch (s.kind) {
      case BodyKind::KeyText:
        // A dash means the entry has no name at all, while an empty name is printed in quotes.
        for (const Entry& e : s.entries) o << Word(e.key) << ' ' << (e.name ? QuoteWide(*e.name) : "-") << '\n';
        break;
      case BodyKind::Settings:
      case BodyKind::LongSettings:
        for (const Entry& e : s.entries) o << Word(e.key) << ' ' << QuoteNarrow(e.value) << '\n';
        break;
      // The 48-byte body is 36 bytes shown only when one of them is nonzero, then three numbers at
      // 36, 40 and 44.
      case BodyKind::Range: {
        bool reserved = false;
        for (int k = 0; k < 36; ++k) reserved |= s.body[k] != 0;
        if (reserved) o << "reserved " << Hex(s.body.data(), 36) << '\n';
        o << "minimum " << static_cast<int32_t>(Get32(s.body, 36)) << '\n';
        o << "maximum " << static_cast<int32_t>(Get32(s.body, 40)) << '\n';
        o << "default " << static_cast<int32_t>(Get32(s.body, 44)) << '\n';
        break;
      }
      case BodyKind::Pair:
        o << "minimum " << static_cast<int32_t>(Get32(s.body, 0)) << '\n';
        o << "maximum " << static_cast<int32_t>(Get32(s.body, 4)) << '\n';
        break;
      case BodyKind::Value:
        o << "value " << static_cast<int32_t>(Get32(s.body, 0)) << '\n';
        break;
      case BodyKind::Block:
        o << "data " << Hex(s.body.data(), s.body.size()) << '\n';
        break;
      case BodyKind::Raw:
        o << "# a body none of the readers takes, shown as it stands\n";
        // The reader stores the first node, entry count, default offset and array offset, in that
        // order. They are printed signed, so 0xFFFFFFFF appears as -1.
        if (s.rawWords.size() == 4) {
          o << "words";
          for (uint32_t w : s.rawWords) o << ' ' << static_cast<int32_t>(w);
          o << '\n';
        }
        if (!s.body.empty()) o << "data " << Hex(s.body.data(), s.body.size()) << '\n';
        break;
      case BodyKind::EditRule:
        PrintEditRule(o, s.body);
        break;
      case BodyKind::Machines:
      case BodyKind::ColorCommands:
        for (const Entry& e : s.entries) {
          o << GroupWord(s.kind) << ' ' << Word(e.key) << '\n';
          for (const auto& [key, value] : e.items) o << "  " << Word(key) << ' ' << QuoteNarrow(value) << '\n';
        }
        break;
      case BodyKind::SeparatorPage:
        PrintSeparatorPage(o, s);
        break;
      // The remaining kinds are lists of fixed records: key and name come first, then the fields
      // from the kind's table.
      default:
        for (const Entry& e : s.entries) {
          o << Word(e.key) << ' ' << (e.name ? QuoteWide(*e.name) : "-");
          PrintRecord(o, s.kind, e);
          o << '\n';
        }
        break;
    }
  }
}

void PrintCompact(std::ostream& o, const CompactFile& f) {
  o << "format compact\n";
  for (const CompactSection& s : f.sections) {
    o << "\nsection " << Word(s.name) << ' ' << CompactKindName(s.kind) << '\n';
    // The reader fills only one of nodes, pairs and groups, according to the section's kind, so
    // the loops over the other two print nothing.
    for (const auto& [k, t] : s.nodes) o << Word(k) << ' ' << QuoteWide(t) << '\n';
    for (const auto& [k, t] : s.pairs) o << Word(k) << ' ' << QuoteNarrow(t) << '\n';
    for (const CommandGroup& g : s.groups) {
      o << "group " << Word(g.name) << '\n';
      for (const CommandRow& r : g.rows) o << "  " << Word(r.key) << ' ' << QuoteNarrow(r.text) << '\n';
    }
  }
}

void PrintRules(std::ostream& o, const RuleFile& f) {
  o << "format rules\n";
  // The line is left out only when both parts are empty. With a text alone, the key is written as
  // empty quotes so that the text remains the second word.
  if (!f.versionKey.empty() || !f.versionText.empty())
    o << "version " << (f.versionKey.empty() ? "\"\"" : Word(f.versionKey)) << ' ' << QuoteNarrow(f.versionText) << '\n';
  for (const Rule& r : f.rules) {
    o << "\nrule " << Name(r.kind, RuleKindNames()) << ' ' << WideWord(r.feature1) << ' ' << WideWord(r.option1)
      << ' ' << WideWord(r.feature2) << ' ' << WideWord(r.option2) << '\n';
    for (const RuleCondition& c : r.conditions)
      o << "  if " << WideWord(c.feature) << ' ' << WideWord(c.option) << ' ' << Name(c.op, OperatorNames()) << '\n';
    // The empty list has its own branch because back() needs at least one token. A list that does
    // not end in 1017 is marked noend, so the dump shows whether that token was there.
    if (!r.tokens.empty()) {
      o << "  expr";
      for (int32_t t : r.tokens) o << ' ' << Name(t, TokenNames());
      if (r.tokens.back() != 1017) o << " noend";
      o << '\n';
    } else {
      o << "  expr noend\n";
    }
    for (auto [code, value] : r.actions) o << "  action " << Name(code, ActionNames()) << ' ' << value << '\n';
  }
}

}  // namespace

// Only the member chosen by format is printed, which matches ReadDataFile, where one reader fills
// one member.
std::string PrintSource(const DataFile& file) {
  std::ostringstream o;
  switch (file.format) {
    case Format::Sectioned: PrintSectioned(o, file.sectioned); break;
    case Format::Compact: PrintCompact(o, file.compact); break;
    case Format::Rules: PrintRules(o, file.rules); break;
  }
  return o.str();
}

}  // namespace qdt
