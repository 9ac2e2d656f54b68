// Reads a .QDT image back into the model. Every offset, count and length is checked against
// the image; anything that points outside it, or that the writer could not have produced, is
// reported as damage rather than guessed at.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_set>

#include "qdt_binary.h"
#include "qdt_bytes.h"
#include "qdt_layouts.h"

namespace qdt {

namespace {

class Damage {
 public:
  explicit Damage(std::string m) : message(std::move(m)) {}
  std::string message;
};

class View {
 public:
  explicit View(const std::vector<uint8_t>& b) : b_(b) {}
  size_t size() const { return b_.size(); }
  uint8_t Byte(uint64_t at) const { return at < b_.size() ? b_[at] : 0; }
  void Need(uint64_t at, uint64_t n, const char* what) const {
    if (at + n > b_.size() || at + n < at)
      throw Damage(std::string(what) + " at " + std::to_string(at) + " lies beyond the file");
  }
  uint32_t U32(uint64_t at, const char* what = "a number") const {
    Need(at, 4, what);
    return Get32(b_, at);
  }
  std::vector<uint8_t> Bytes(uint64_t at, uint64_t n, const char* what) const {
    Need(at, n, what);
    return std::vector<uint8_t>(b_.begin() + at, b_.begin() + at + n);
  }
  std::string Narrow(uint32_t at, const char* what = "a text") const {
    std::string s;
    for (uint64_t i = at;; ++i) {
      Need(i, 1, what);
      if (!b_[i]) return s;
      s += static_cast<char>(b_[i]);
    }
  }
  std::u16string Wide(uint32_t at, const char* what = "a wide text") const {
    std::u16string s;
    for (uint64_t i = at;; i += 2) {
      Need(i, 2, what);
      char16_t u = static_cast<char16_t>(b_[i] | (b_[i + 1] << 8));
      if (!u) return s;
      s += u;
    }
  }
  // A NUL-terminated text inside a fixed field; a field without NUL is damage.
  std::string Field(uint64_t at, uint32_t cap, const char* what) const {
    Need(at, cap, what);
    const uint8_t* p = b_.data() + at;
    const void* nul = std::memchr(p, 0, cap);
    if (!nul) throw Damage(std::string(what) + " at " + std::to_string(at) + " is not terminated");
    size_t n = static_cast<const uint8_t*>(nul) - p;
    for (size_t k = n; k < cap; ++k)
      if (p[k]) throw Damage(std::string(what) + " at " + std::to_string(at) + " has bytes after its end");
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  std::u16string WideField(uint64_t at, uint32_t chars, const char* what) const {
    Need(at, 2 * chars, what);
    std::u16string s;
    size_t k = 0;
    for (; k < chars; ++k) {
      char16_t u = static_cast<char16_t>(b_[at + 2 * k] | (b_[at + 2 * k + 1] << 8));
      if (!u) break;
      s += u;
    }
    if (k == chars) throw Damage(std::string(what) + " is not terminated");
    for (; k < chars; ++k)
      if (b_[at + 2 * k] || b_[at + 2 * k + 1]) throw Damage(std::string(what) + " has data after its end");
    return s;
  }

 private:
  const std::vector<uint8_t>& b_;
};

// Sections whose body the data-file readers know by the section's name: the record lists whose
// record size is fixed per section, the setting blocks, and the one-value and one-block sections.
struct KnownSection {
  const char* name;
  BodyKind kind;
};
const KnownSection kKnownSections[] = {
    {"PaperSize", BodyKind::Paper},           {"OutPaperSize", BodyKind::OutPaper},
    {"MediaType", BodyKind::ExtOption},       {"InTray", BodyKind::ExtOption},
    {"ALL_InTray", BodyKind::ExtOption},      {"Collate", BodyKind::ExtOption},
    {"Resolution", BodyKind::Resolution},     {"TabPaperPaperSize", BodyKind::TabPaper},
    {"DeviceOption", BodyKind::TabPaper},     {"FeatureSetting", BodyKind::Settings},
    {"DevInfo", BodyKind::Settings},          {"PaperSizeFigure", BodyKind::Settings},
    {"ConsumSetting", BodyKind::LongSettings}, {"DLManagerSetting", BodyKind::LongSettings},
    {"RegistryKeySetting", BodyKind::LongSettings}, {"Purvex", BodyKind::Block},
    {"Country", BodyKind::Value},             {"MachineInfo", BodyKind::Machines},
    {"ColorSettingCommand", BodyKind::ColorCommands},
    {"SeparatorPage", BodyKind::SeparatorPage}, {"Watermark", BodyKind::Watermark},
};

std::optional<BodyKind> KindByName(const std::string& name) {
  for (const KnownSection& k : kKnownSections)
    if (strcasecmp(k.name, name.c_str()) == 0) return k.kind;
  return std::nullopt;
}

// The body kind of a section whose name the readers do not bind, told from its structure: a
// record list by the stride of its records, a key/text chain by its first node, a setting block
// by its 12-byte head, and the bodies at header + 64 (range, pair, edit rule) by the room they
// take before the next header. Null when nothing fits: the section is then shown as bytes.
std::optional<BodyKind> KindByStructure(const View& v, uint32_t at, uint32_t next) {
  const uint32_t firstNode = v.U32(at + 32);
  const uint32_t count = v.U32(at + 52), defaultAt = v.U32(at + 56), arr = v.U32(at + 60);
  if (arr && count) {
    if (uint64_t(arr) + 4ull * count > v.size()) return std::nullopt;
    const uint32_t first = v.U32(arr);
    if (firstNode) {
      // Records with their node chain. The fixed-record sections are bound by name; under
      // another name a list is told by the distance between its records, and a single record,
      // or records spread wider than any fixed size, are option records.
      static const std::pair<uint32_t, BodyKind> kStrides[] = {
          {148, BodyKind::Options},   {1136, BodyKind::Paper},     {324, BodyKind::OutPaper},
          {156, BodyKind::ExtOption}, {36, BodyKind::Resolution}, {28, BodyKind::TabPaper},
          {80, BodyKind::Watermark},
      };
      if (count == 1) return BodyKind::Options;
      const uint32_t stride = v.U32(arr + 4) - first;
      for (auto [size, kind] : kStrides)
        if (stride == size) return kind;
      uint32_t least = UINT32_MAX;
      for (uint32_t k = 0; k + 1 < count && k < 4096; ++k) {
        const uint32_t a = v.U32(arr + 4 * k), b = v.U32(arr + 4 * k + 4);
        least = std::min(least, b > a ? b - a : 0u);
      }
      return least >= 148 ? std::optional(BodyKind::Options) : std::nullopt;
    }
    if (!firstNode && count == 1) {
      // A setting block: {record count, reserved, first record right behind the block}.
      if (uint64_t(first) + 12 <= v.size()) {
        const uint32_t n = v.U32(first), rec = v.U32(first + 8);
        if ((n == 0 && rec == 0) || rec == first + 12) {
          // 64-byte records hold their second key at +64; in 288-byte ones that is value text.
          if (n >= 2 && uint64_t(rec) + 65 <= v.size() && v.Byte(rec + 64) && v.Byte(rec + 32 + 31) == 0)
            return BodyKind::Settings;
          if (n >= 1 && uint64_t(rec) + 288 * uint64_t(n) <= v.size()) return BodyKind::LongSettings;
          return BodyKind::Settings;
        }
      }
      return BodyKind::Value;
    }
    return std::nullopt;
  }
  if (firstNode) return BodyKind::KeyText;  // a node chain and no entry array
  if (count || defaultAt || arr) return std::nullopt;
  // Nothing behind the descriptor but what lies at header + 64.
  const uint64_t room = next > at + 64 ? next - (at + 64) : 0;
  if (room == 0) return BodyKind::KeyText;  // an empty section
  if (room == 48) return BodyKind::Range;
  if (room == 8) return BodyKind::Pair;
  EditRuleBody rule;
  size_t used = 0;
  std::vector<uint8_t> body = v.Bytes(at + 64, std::min<uint64_t>(room, v.size() - (at + 64)), "a body");
  if (DecodeEditRule(body.data(), body.size(), &rule, &used) && ((used + 3) & ~size_t(3)) == room)
    return BodyKind::EditRule;
  return std::nullopt;
}

void ReadSectioned(const View& v, SectionedFile* f) {
  const uint32_t end = v.U32(4, "the head");
  if (end > v.size()) throw Damage("the head's end lies beyond the file");
  uint32_t at = 8;
  while (at < end) {
    Section s;
    s.name = v.Field(at, 32, "a section name");
    const uint32_t firstNode = v.U32(at + 32);
    s.flags = v.U32(at + 44);
    uint32_t next = v.U32(at + 48);
    if (next == 0 || next > end) next = end;  // the last header
    if (next <= at) throw Damage("the section chain does not advance at '" + s.name + "'");
    const uint32_t count = v.U32(at + 52), defaultAt = v.U32(at + 56), arr = v.U32(at + 60);
    std::optional<BodyKind> kind = KindByName(s.name);
    if (!kind) kind = KindByStructure(v, at, next);
    if (!kind) {
      // A body none of the readers would take: shown as the words of its header and descriptor
      // and the bytes up to the next header.
      s.kind = BodyKind::Raw;
      s.rawWords = {firstNode, count, defaultAt, arr};
      const uint64_t stop = std::min<uint64_t>(std::min<uint64_t>(next, end), v.size());
      if (stop > uint64_t(at) + 64) s.body = v.Bytes(at + 64, stop - (at + 64), "a body");
      f->sections.push_back(std::move(s));
      at = next;
      continue;
    }
    s.kind = *kind;
    switch (s.kind) {
      case BodyKind::Range: s.body = v.Bytes(at + 64, 48, "a range record"); break;
      case BodyKind::Pair: s.body = v.Bytes(at + 64, 8, "a value pair"); break;
      case BodyKind::EditRule: {
        v.Need(at + 64, 0, "an edit rule");
        EditRuleBody r;
        size_t used = 0;
        std::vector<uint8_t> rest = v.Bytes(at + 64, std::min<uint64_t>(v.size() - (at + 64), 1u << 20), "an edit rule");
        if (!DecodeEditRule(rest.data(), rest.size(), &r, &used)) throw Damage("edit rule of '" + s.name + "' is cut short");
        s.body.assign(rest.begin(), rest.begin() + used);
        break;
      }
      case BodyKind::Value:
      case BodyKind::Block: {
        if (count != 1) throw Damage("section '" + s.name + "' should hold one entry");
        uint32_t blk = v.U32(arr);
        s.body = v.Bytes(blk, s.kind == BodyKind::Value ? 4 : BlockSize(s.name), "a block");
        break;
      }
      case BodyKind::Settings:
      case BodyKind::LongSettings: {
        if (count != 1) throw Damage("setting section '" + s.name + "' should hold one block");
        const uint32_t rec = RecordSize(s.kind);
        uint32_t blk = v.U32(arr);
        uint32_t n = v.U32(blk), first = v.U32(blk + 8);
        v.Need(first, static_cast<uint64_t>(n) * rec, "setting records");
        for (uint32_t k = 0; k < n; ++k) {
          Entry e;
          e.key = v.Field(first + k * rec, 32, "a setting key");
          e.value = v.Field(first + k * rec + 32, rec - 32, "a setting value");
          s.entries.push_back(std::move(e));
        }
        break;
      }
      case BodyKind::Machines:
      case BodyKind::ColorCommands: {
        const uint32_t itemSize = GroupItemSize(s.kind);
        v.Need(arr, static_cast<uint64_t>(count) * 4, "a machine-offset array");
        for (uint32_t k = 0; k < count; ++k) {
          const uint32_t r = v.U32(arr + 4 * k);
          Entry e;
          e.key = v.Field(r, kMachineNameCap, "a machine name");
          const uint32_t items = v.U32(r + 32), first = v.U32(r + 36);
          if (items) v.Need(first, static_cast<uint64_t>(items) * itemSize, "group items");
          for (uint32_t i = 0; i < items; ++i) {
            const uint64_t it = first + uint64_t(i) * itemSize;
            e.items.emplace_back(v.Field(it, kMachineKeyCap, "a group item key"),
                                 v.Field(it + kMachineKeyCap, GroupValueCap(s.kind), "a group item value"));
          }
          s.entries.push_back(std::move(e));
        }
        break;
      }
      case BodyKind::SeparatorPage: {
        if (!defaultAt) throw Damage("section '" + s.name + "' names no record");
        s.body = v.Bytes(defaultAt, kSeparatorRecordSize, "the separator-page record");
        for (const FieldDef& fd : SeparatorPageFields()) {
          if (fd.type != FieldType::NarrowRef) continue;
          if (uint32_t t = Get32(s.body, fd.offset)) s.narrowFields.emplace_back(fd.offset, v.Narrow(t));
          Put32(s.body, fd.offset, 0);
        }
        break;
      }
      case BodyKind::KeyText: {
        // A chain holds no more nodes than the file has room for, and never meets a node twice.
        if (count > v.size() / 16) throw Damage("section '" + s.name + "' claims more nodes than the file holds");
        std::unordered_set<uint32_t> seen;
        uint32_t node = firstNode;
        for (uint32_t k = 0; k < count; ++k) {
          if (!seen.insert(node).second) throw Damage("the node chain of '" + s.name + "' loops");
          Entry e;
          e.key = v.Narrow(v.U32(node, "a node"), "a key");
          uint32_t val = v.U32(node + 8);
          if (val) e.name = v.Wide(val);
          if (defaultAt && defaultAt == node) s.defaultIndex = static_cast<int>(k);
          s.entries.push_back(std::move(e));
          node = v.U32(node + 12);
        }
        break;
      }
      default: {
        const uint32_t rec = RecordSize(s.kind);
        v.Need(arr, static_cast<uint64_t>(count) * 4, "an entry-offset array");
        for (uint32_t k = 0; k < count; ++k) {
          uint32_t r = v.U32(arr + 4 * k);
          Entry e;
          e.record = v.Bytes(r, rec, "a record");
          e.key = v.Narrow(Get32(e.record, 0), "a key");
          if (uint32_t n = Get32(e.record, 8)) e.name = v.Wide(n);
          Put32(e.record, 0, 0);
          Put32(e.record, 8, 0);
          for (const FieldDef& fd : RecordFields(s.kind)) {
            if (fd.type != FieldType::WideRef) continue;
            if (uint32_t w = Get32(e.record, fd.offset)) e.wideFields.emplace_back(fd.offset, v.Wide(w));
            Put32(e.record, fd.offset, 0);
          }
          if (defaultAt && defaultAt == r) s.defaultIndex = static_cast<int>(k);
          s.entries.push_back(std::move(e));
        }
        break;
      }
    }
    f->sections.push_back(std::move(s));
    at = next;
  }
}

void ReadCompact(const View& v, CompactFile* f) {
  const uint32_t end = v.U32(4, "the head");
  if (end > v.size()) throw Damage("the head's end lies beyond the file");
  uint32_t at = 8;
  while (at < end) {
    CompactSection s;
    s.name = v.Field(at, 32, "a section name");
    const uint32_t firstNode = v.U32(at + 32);
    uint32_t next = v.U32(at + 36);
    if (next == 0 || next > end) next = end;  // the last header
    const uint32_t count = v.U32(at + 40), offsets = v.U32(at + 44);
    if (firstNode) {
      s.kind = CompactKind::KeyText;
      if (count > v.size() / 16) throw Damage("section '" + s.name + "' claims more nodes than the file holds");
      std::unordered_set<uint32_t> seen;
      uint32_t node = firstNode;
      for (uint32_t k = 0; k < count; ++k) {
        if (!seen.insert(node).second) throw Damage("the node chain of '" + s.name + "' loops");
        std::string key = v.Narrow(v.U32(node, "a node"), "a key");
        s.nodes.emplace_back(key, v.Wide(v.U32(node + 8)));
        node = v.U32(node + 12);
      }
    } else if (CompactKindBoundTo(s.name) == CompactKind::Encryption) {
      s.kind = CompactKind::Encryption;
      uint32_t g = v.U32(offsets, "the group-offset array");
      uint32_t n = v.U32(g), pairs = v.U32(g + 4);
      v.Need(pairs, static_cast<uint64_t>(n) * 64, "the pairs");
      for (uint32_t k = 0; k < n; ++k)
        s.pairs.emplace_back(v.Field(pairs + 64 * k, 32, "a key"), v.Field(pairs + 64 * k + 32, 32, "a value"));
    } else {
      s.kind = CompactKindBoundTo(s.name).value_or(CompactKind::Commands);
      const bool end = s.kind == CompactKind::EndCommand;
      if (count > kEndCommandGroupMax) throw Damage("section '" + s.name + "' has more than 512 groups");
      v.Need(offsets, static_cast<uint64_t>(count) * 4, "the group-offset array");
      for (uint32_t gi = 0; gi < count; ++gi) {
        uint32_t g = v.U32(offsets + 4 * gi);
        CommandGroup grp;
        grp.name = v.Field(g, 32, "a group name");
        if (end && grp.name.empty()) throw Damage("group " + std::to_string(gi) + " of '" + s.name + "' has no name");
        uint32_t rows = v.U32(g + 32), e = v.U32(g + 36);
        if (rows > v.size() / 44) throw Damage("group '" + grp.name + "' claims more rows than the file holds");
        std::unordered_set<uint32_t> seenRows;
        for (uint32_t r = 0; r < rows; ++r) {
          if (!seenRows.insert(e).second) throw Damage("the rows of group '" + grp.name + "' loop");
          CommandRow row;
          row.key = v.Field(e, 32, "a row key");
          if (end && row.key.empty()) throw Damage("a row of group '" + grp.name + "' has no key");
          uint32_t len = v.U32(e + 32), text = v.U32(e + 36);
          if (len == 0) throw Damage("row '" + row.key + "' has a text length of 0");
          if (end && len - 1 > kEndCommandTextMax) throw Damage("row '" + row.key + "' has more than 1023 bytes");
          row.text = v.Narrow(text, "a row text");
          if (row.text.size() + 1 != len) throw Damage("row '" + row.key + "' has a length that does not match its text");
          grp.rows.push_back(std::move(row));
          e = v.U32(e + 40);
        }
        s.groups.push_back(std::move(grp));
      }
    }
    f->sections.push_back(std::move(s));
    if (next <= at) throw Damage("the section chain does not advance");
    at = next;
  }
}

void ReadRules(const View& v, RuleFile* f) {
  const uint32_t rules = v.U32(0), rulesAt = v.U32(4), conds = v.U32(12), condAt = v.U32(16),
                 toks = v.U32(24), tokAt = v.U32(28), acts = v.U32(36), actAt = v.U32(40);
  f->versionKey = v.Field(48, 64, "the version key");
  {
    std::vector<uint8_t> t = v.Bytes(112, 128, "the version text");
    const void* nul = std::memchr(t.data(), 0, t.size());
    if (!nul) throw Damage("the version text is not terminated");
    f->versionText.assign(reinterpret_cast<const char*>(t.data()), static_cast<const uint8_t*>(nul) - t.data());
  }
  v.Need(rulesAt, static_cast<uint64_t>(rules) * 292, "the rules");
  v.Need(condAt, static_cast<uint64_t>(conds) * 132, "the conditions");
  v.Need(tokAt, static_cast<uint64_t>(toks) * 4, "the tokens");
  v.Need(actAt, static_cast<uint64_t>(acts) * 8, "the actions");
  uint64_t c = 0, t = 0, a = 0;
  std::vector<uint8_t> all = v.Bytes(0, v.size(), "the file");
  for (uint32_t i = 0; i < rules; ++i) {
    const uint64_t at = rulesAt + 292ull * i;
    Rule r;
    r.kind = static_cast<int32_t>(v.U32(at));
    const uint32_t nc = all[at + 4], nt = v.U32(at + 12), na = all[at + 284];
    r.feature1 = v.WideField(at + 20, 32, "a target keyword");
    r.option1 = v.WideField(at + 84, 32, "a target keyword");
    r.feature2 = v.WideField(at + 152, 32, "a target keyword");
    r.option2 = v.WideField(at + 216, 32, "a target keyword");
    if (c + nc > conds || t + nt > toks || a + na > acts) throw Damage("rule " + std::to_string(i) + " runs past the arrays");
    for (uint32_t k = 0; k < nc; ++k, ++c) {
      uint64_t ca = condAt + 132 * c;
      r.conditions.push_back({v.WideField(ca, 32, "a condition keyword"), v.WideField(ca + 64, 32, "a condition keyword"),
                              static_cast<int32_t>(v.U32(ca + 128))});
    }
    for (uint32_t k = 0; k < nt; ++k, ++t) r.tokens.push_back(static_cast<int32_t>(v.U32(tokAt + 4 * t)));
    for (uint32_t k = 0; k < na; ++k, ++a)
      r.actions.emplace_back(static_cast<int32_t>(v.U32(actAt + 8 * a)), static_cast<int32_t>(v.U32(actAt + 8 * a + 4)));
    // The four kinds of rule, each kind's rules in one run (the rule walk finds them so): any
    // other kind, or a file out of kind order, is damaged.
    if (r.kind < 1022 || r.kind > 1025) throw Damage("rule " + std::to_string(i) + " has no known kind");
    if (!f->rules.empty() && r.kind < f->rules.back().kind)
      throw Damage("rule " + std::to_string(i) + " breaks the order of kinds");
    f->rules.push_back(std::move(r));
  }
  if (c != conds || t != toks || a != acts) throw Damage("the header's counts do not match the rules");
}


// Whether the header chain from offset 8 walks to the head's end with headers of `headerSize`
// bytes whose next offset lies at `nextAt`, each named by a terminated text of printable
// characters. Sectioned and compact files differ in exactly this; a compact header's word at
// +36 is its next offset, where a sectioned header holds a reserved zero, so only a sectioned
// chain may end with a zero.
bool ChainFits(const View& v, uint32_t headerSize, uint32_t nextAt, bool zeroEnds) {
  if (v.size() < 8) return false;
  const uint32_t end = v.U32(4);
  if (end > v.size() || end < 8 + headerSize) return false;
  uint32_t at = 8;
  while (at < end) {
    if (uint64_t(at) + headerSize > v.size()) return false;
    size_t n = 0;
    while (n < 32 && v.Byte(at + n)) {
      const uint8_t c = v.Byte(at + n);
      if (c < 0x20 || c >= 0x7F) return false;
      ++n;
    }
    if (n == 0 || n == 32) return false;
    // The last header names the head's end (or, in a sectioned file, nothing).
    const uint32_t next = v.U32(at + nextAt);
    if (next == end || (zeroEnds && next == 0)) return true;
    if (next <= at || next > end || next - at < headerSize) return false;
    at = next;
  }
  return true;
}

// A rule file: the 240-byte header's four arrays lie behind it inside the file and the version
// key is a terminated text.
bool RuleHeaderFits(const View& v) {
  if (v.size() < 240) return false;
  const uint32_t sizes[4] = {292, 132, 4, 8};
  for (int k = 0; k < 4; ++k) {
    const uint64_t count = v.U32(12 * k), at = v.U32(12 * k + 4);
    if (at < 240 || at + count * sizes[k] > v.size()) return false;
  }
  for (uint32_t i = 48; i < 112; ++i)
    if (!v.Byte(i)) return true;
  return false;
}

}  // namespace

bool ReadDataFile(const std::vector<uint8_t>& image, DataFile* out, std::string* error) {
  *out = DataFile();
  try {
    View v(image);
    // The kind of file is told from its structure alone: the reserved words hold nothing.
    if (ChainFits(v, 52 + 12, 48, true)) {
      out->format = Format::Sectioned;
      ReadSectioned(v, &out->sectioned);
    } else if (ChainFits(v, 40 + 8, 36, false)) {
      out->format = Format::Compact;
      ReadCompact(v, &out->compact);
    } else if (RuleHeaderFits(v)) {
      out->format = Format::Rules;
      ReadRules(v, &out->rules);
    } else {
      // Neither chain walks to the end: report the damage the sectioned reading meets.
      out->format = Format::Sectioned;
      ReadSectioned(v, &out->sectioned);
    }
  } catch (const Damage& d) {
    if (error) *error = d.message;
    return false;
  }
  return true;
}

}  // namespace qdt
