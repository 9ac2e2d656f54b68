// Lays the model out as a .QDT image.
//
// Sectioned files: the head, then every section header with its descriptor and its inline
// body (range, pair and edit-rule bodies sit at header + 64), then the data area (entry-offset
// arrays, records, node chains, setting blocks), then the wide and the narrow string pools.
// Equal strings are stored once. The layout depends only on the model, so compiling the dump
// of a file gives the same bytes.
#include <cstring>
#include <map>

#include "qdt_binary.h"
#include "qdt_bytes.h"
#include "qdt_layouts.h"
#include "qdt_source.h"

namespace qdt {

namespace {

// A growing byte buffer plus two pools of interned strings. Places are passed around as offsets,
// not pointers, because each growth may move the bytes. New space is zeroed, and the writers rely
// on that for name terminators, padding and fields they leave unset. PlacePools has to run once,
// after the last string reference is made.
class Image {
 public:
  size_t size() const { return bytes_.size(); }
  size_t Reserve(size_t n) {
    size_t at = bytes_.size();
    bytes_.resize(at + n, 0);
    return at;
  }
  void Align(size_t a) {
    while (bytes_.size() % a) bytes_.push_back(0);
  }
  void Set32(size_t at, uint32_t v) { Put32(bytes_, at, v); }
  void SetBytes(size_t at, const void* p, size_t n) {
    // Does not grow the buffer, so the caller must have reserved the range and checked the length.
    // The test keeps memcpy from getting the null pointer that an empty vector may return.
    if (n) std::memcpy(bytes_.data() + at, p, n);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // String references are patched once the pools are placed.
  void NarrowRef(size_t at, const std::string& s) { narrowRefs_.emplace_back(at, Intern(narrow_, s)); }
  // Stores the word's offset with the string's id; the word itself is overwritten in PlacePools,
  // whatever was copied there before.
  void WideRef(size_t at, const std::u16string& s) { wideRefs_.emplace_back(at, Intern(wide_, s)); }

  // Appends both pools, noting where each string lands, then fills in the recorded references.
  // Wide strings go first, so the alignment gives them even offsets; the narrow ones need none.
  // Wide "AB" becomes 41 00 42 00 00 00.
  void PlacePools() {
    Align(4);
    std::vector<uint32_t> wideAt, narrowAt;
    for (const auto& s : wideOrder_) {
      wideAt.push_back(static_cast<uint32_t>(size()));
      for (char16_t u : s) {
        bytes_.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(u >> 8));
      }
      bytes_.push_back(0);
      bytes_.push_back(0);
    }
    for (const auto& s : narrowOrder_) {
      narrowAt.push_back(static_cast<uint32_t>(size()));
      bytes_.insert(bytes_.end(), s.begin(), s.end());
      bytes_.push_back(0);
    }
    Align(4);
    // An id is the string's position in the order vector, and wideAt was filled in that same
    // order.
    for (auto& [at, id] : wideRefs_) Set32(at, wideAt[id]);
    for (auto& [at, id] : narrowRefs_) Set32(at, narrowAt[id]);
  }

 private:
  // Ids follow first use, and the pool is written in id order rather than in the map's sorted
  // order. Changing the order in which references are made therefore moves strings in the output.
  size_t Intern(std::map<std::string, size_t>& pool, const std::string& s) {
    auto it = pool.find(s);
    if (it != pool.end()) return it->second;
    size_t id = narrowOrder_.size();
    narrowOrder_.push_back(s);
    pool.emplace(s, id);
    return id;
  }
  size_t Intern(std::map<std::u16string, size_t>& pool, const std::u16string& s) {
    auto it = pool.find(s);
    if (it != pool.end()) return it->second;
    size_t id = wideOrder_.size();
    wideOrder_.push_back(s);
    pool.emplace(s, id);
    return id;
  }

  std::vector<uint8_t> bytes_;
  std::map<std::string, size_t> narrow_;
  std::map<std::u16string, size_t> wide_;
  std::vector<std::string> narrowOrder_;
  std::vector<std::u16string> wideOrder_;
  // Each pair is the offset of the word to patch and the id of its string.
  std::vector<std::pair<size_t, size_t>> narrowRefs_, wideRefs_;
};

size_t InlineBodySize(const Section& s) {
  switch (s.kind) {
    case BodyKind::Range:
    case BodyKind::Pair:
    case BodyKind::EditRule:
    // Rounds up to a multiple of four so that the next header stays aligned: a 5-byte body takes 8
    // bytes.
    case BodyKind::Raw: return (s.body.size() + 3) & ~size_t(3);
    default: return 0;
  }
}

// Works in two passes: the first reserves all headers, so each one's offset is known, and the
// second fills them and appends their data behind. A failure returns before *out is assigned, so
// the caller's buffer is left as it was. The error pointer must not be null.
bool WriteSectioned(const SectionedFile& f, std::vector<uint8_t>* out, std::string* error) {
  Image img;
  img.Reserve(8);
  std::vector<size_t> hdr;
  for (const Section& s : f.sections) {
    // The name field has 32 bytes and needs one for the terminating zero, which comes from the
    // zeroed space.
    if (s.name.empty() || s.name.size() >= 32) {
      *error = "section name '" + s.name + "' does not fit 31 characters";
      return false;
    }
    hdr.push_back(img.Reserve(64 + InlineBodySize(s)));
  }
  // The head's first word and the headers' words at +36 and +40 are reserved: left zero.
  const uint32_t end = static_cast<uint32_t>(img.size());
  // Marks where the headers stop and the data area begins; the last header also uses it as its
  // next offset.
  img.Set32(4, end);

  for (size_t i = 0; i < f.sections.size(); ++i) {
    const Section& s = f.sections[i];
    const size_t h = hdr[i];
    img.SetBytes(h, s.name.data(), s.name.size());
    img.Set32(h + 44, s.flags);
    // Links to the next header. Two sections without inline bodies sit at 8 and 72 with the end at
    // 136, so their links are 72 and 136.
    img.Set32(h + 48, i + 1 < hdr.size() ? static_cast<uint32_t>(hdr[i + 1]) : end);
    const size_t desc = h + 52;
    const uint32_t count = static_cast<uint32_t>(s.entries.size());
    switch (s.kind) {
      case BodyKind::Range:
      case BodyKind::Pair:
      case BodyKind::EditRule:
        // The space comes from InlineBodySize. A kind handled here but not listed there would
        // write over the next header.
        img.SetBytes(h + 64, s.body.data(), s.body.size());
        break;
      case BodyKind::Value:
      case BodyKind::Block: {
        // A one-word array points to the block, and the descriptor holds the count 1 and the
        // array's offset. Aligning after the block keeps the next section's words on a multiple of
        // four.
        size_t arr = img.Reserve(4);
        size_t blk = img.Reserve(s.body.size());
        img.SetBytes(blk, s.body.data(), s.body.size());
        img.Align(4);
        img.Set32(arr, static_cast<uint32_t>(blk));
        img.Set32(desc, 1);
        img.Set32(desc + 8, static_cast<uint32_t>(arr));
        break;
      }
      case BodyKind::Raw: {
        img.SetBytes(h + 64, s.body.data(), s.body.size());
        // The first word goes to header + 32 and the other three fill the descriptor at +52, +56
        // and +60. With a different number of words these fields stay zero.
        if (s.rawWords.size() == 4) {
          img.Set32(h + 32, s.rawWords[0]);
          for (int k = 0; k < 3; ++k) img.Set32(desc + 4 * k, s.rawWords[1 + k]);
        }
        break;
      }
      case BodyKind::Settings:
      case BodyKind::LongSettings: {
        // A record is a 32-byte key followed by the value. Both length tests use >= so that each
        // field keeps a terminating zero.
        const uint32_t rec = RecordSize(s.kind), valueCap = rec - 32;
        size_t arr = img.Reserve(4);
        size_t blk = img.Reserve(12);
        // Taken before the loop so that it marks the first record; the records follow one another
        // without gaps.
        size_t first = img.size();
        for (const Entry& e : s.entries) {
          if (e.key.size() >= 32 || e.value.size() >= valueCap) {
            *error = "setting '" + e.key + "' of section '" + s.name + "' does not fit its record";
            return false;
          }
          size_t r = img.Reserve(rec);
          img.SetBytes(r, e.key.data(), e.key.size());
          img.SetBytes(r + 32, e.value.data(), e.value.size());
        }
        img.Set32(arr, static_cast<uint32_t>(blk));
        img.Set32(blk, count);
        // With no entries, first would point at whatever is appended next, so 0 is stored.
        img.Set32(blk + 8, count ? static_cast<uint32_t>(first) : 0);
        img.Set32(desc, 1);
        img.Set32(desc + 8, static_cast<uint32_t>(arr));
        break;
      }
      case BodyKind::Machines:
      case BodyKind::ColorCommands: {
        // Offset array, then each group record followed by its items.
        const uint32_t itemSize = GroupItemSize(s.kind), valueCap = GroupValueCap(s.kind);
        // An empty section reserves no array, and the 0 ends up in the descriptor as its offset.
        size_t arr = count ? img.Reserve(4 * count) : 0;
        for (uint32_t k = 0; k < count; ++k) {
          const Entry& e = s.entries[k];
          if (e.key.size() >= kMachineNameCap) {
            *error = "machine name '" + e.key + "' of section '" + s.name + "' does not fit 31 characters";
            return false;
          }
          size_t r = img.Reserve(kMachineRecordSize);
          img.SetBytes(r, e.key.data(), e.key.size());
          const uint32_t items = static_cast<uint32_t>(e.items.size());
          img.Set32(r + 32, items);
          // Must be read before the items are reserved, since the first one lands right behind the
          // group record. A group without items keeps 0 here.
          if (items) img.Set32(r + 36, static_cast<uint32_t>(img.size()));
          for (const auto& [key, value] : e.items) {
            if (key.size() >= kMachineKeyCap || value.size() >= valueCap) {
              *error = "item '" + key + "' of machine '" + e.key + "' does not fit its record";
              return false;
            }
            size_t it = img.Reserve(itemSize);
            img.SetBytes(it, key.data(), key.size());
            img.SetBytes(it + kMachineKeyCap, value.data(), value.size());
          }
          // The array is needed because groups vary in length with their items, so a record's
          // place can't be computed from its index.
          img.Set32(arr + 4 * k, static_cast<uint32_t>(r));
        }
        img.Set32(desc, count);
        img.Set32(desc + 8, static_cast<uint32_t>(arr));
        break;
      }
      case BodyKind::SeparatorPage: {
        // The whole record is copied as one piece and its text offsets are patched inside it, so
        // another size can't be accepted.
        if (s.body.size() != kSeparatorRecordSize) {
          *error = "section '" + s.name + "' needs its 128-byte record";
          return false;
        }
        size_t r = img.Reserve(kSeparatorRecordSize);
        img.SetBytes(r, s.body.data(), s.body.size());
        for (const auto& [off, text] : s.narrowFields) {
          if (text.size() > kNarrowTextMax) {
            *error = "a text of section '" + s.name + "' has more than 290 characters";
            return false;
          }
          // The offset is relative to the record and must leave room for a four-byte word within
          // it.
          img.NarrowRef(r + off, text);
        }
        img.Set32(desc, 1);
        // The record's offset goes straight into the descriptor at +4, with no offset array
        // between.
        img.Set32(desc + 4, static_cast<uint32_t>(r));
        break;
      }
      case BodyKind::KeyText:
      default: {
        const uint32_t rec = RecordSize(s.kind);
        std::vector<size_t> recAt;
        // Kinds with a record size get an offset array and records as well as the node chain
        // below; with size 0 the chain is all there is.
        if (rec) {
          size_t arr = count ? img.Reserve(4 * count) : 0;
          for (uint32_t k = 0; k < count; ++k) {
            const Entry& e = s.entries[k];
            if (e.record.size() != rec) {
              *error = "entry '" + e.key + "' of section '" + s.name + "' has the wrong record size";
              return false;
            }
            size_t r = img.Reserve(rec);
            img.SetBytes(r, e.record.data(), rec);
            // The key reference replaces the record's first word and the name's replaces the one
            // at +8. Without a name, the copied bytes at +8 stay.
            img.NarrowRef(r, e.key);
            if (e.name) img.WideRef(r + 8, *e.name);
            for (const auto& [off, text] : e.wideFields) img.WideRef(r + off, text);
            img.Set32(arr + 4 * k, static_cast<uint32_t>(r));
            recAt.push_back(r);
          }
          img.Set32(desc + 8, static_cast<uint32_t>(arr));
          // A negative index means no default and leaves the field zero; otherwise it must be
          // below the entry count. The descriptor then points to the default entry's record.
          if (s.defaultIndex >= 0) img.Set32(desc + 4, static_cast<uint32_t>(recAt[s.defaultIndex]));
        }
        // Nodes are reserved as one block, yet each also links to the next at +12. Three nodes at
        // 200, 216 and 232 hold 216, 232 and 0.
        size_t nodes = count ? img.Reserve(16 * count) : 0;
        for (uint32_t k = 0; k < count; ++k) {
          const Entry& e = s.entries[k];
          size_t n = nodes + 16 * k;
          img.NarrowRef(n, e.key);
          if (e.name) img.WideRef(n + 8, *e.name);
          if (k + 1 < count) img.Set32(n + 12, static_cast<uint32_t>(n + 16));
        }
        // Without records the default refers to the entry's node instead.
        if (!rec && s.defaultIndex >= 0) img.Set32(desc + 4, static_cast<uint32_t>(nodes + 16 * s.defaultIndex));
        img.Set32(h + 32, static_cast<uint32_t>(nodes));
        img.Set32(desc, count);
        break;
      }
    }
  }
  // Has to follow the last section, because the pools go behind all the data and a later reference
  // would stay unpatched.
  img.PlacePools();
  *out = std::move(img.bytes());
  return true;
}

// What keeps the groups of a command section from being written as they are read back; empty
// when they fit. Names and keys have 32-byte fields; end-command groups are read into arrays
// that an empty name or key ends, at most 512 groups and 1,023 bytes of text.
std::string CheckCommandGroups(const CompactSection& s) {
  const bool end = s.kind == CompactKind::EndCommand;
  // This limit is tested for both command kinds, while the checks that depend on end concern
  // end-command sections alone.
  if (s.groups.size() > kEndCommandGroupMax) return "more than 512 groups";
  for (const CommandGroup& g : s.groups) {
    if (g.name.size() >= 32) return "group name '" + g.name + "' does not fit 31 characters";
    if (end && g.name.empty()) return "a group has no name";
    for (const CommandRow& r : g.rows) {
      if (r.key.size() >= 32) return "row key '" + r.key + "' does not fit 31 characters";
      if (end && r.key.empty()) return "a row of group '" + g.name + "' has no key";
      // Texts go into the zero-terminated narrow pool, where an inner NUL would look like the end
      // of the text.
      if (r.text.find('\0') != std::string::npos) return "row '" + r.key + "' holds a NUL byte";
      if (end && r.text.size() > kEndCommandTextMax) return "row '" + r.key + "' has more than 1023 bytes";
    }
  }
  return {};
}

// Uses the same two passes as WriteSectioned, but the headers have a fixed 48 bytes and no inline
// bodies. The name, link and body fields therefore sit at other offsets, and the two layouts must
// not be mixed.
bool WriteCompact(const CompactFile& f, std::vector<uint8_t>* out, std::string* error) {
  Image img;
  img.Reserve(8);
  std::vector<size_t> hdr;
  for (size_t i = 0; i < f.sections.size(); ++i) hdr.push_back(img.Reserve(48));
  const uint32_t end = static_cast<uint32_t>(img.size());
  img.Set32(4, end);
  std::vector<std::pair<size_t, std::string>> texts;  // command texts, placed after the records
  for (size_t i = 0; i < f.sections.size(); ++i) {
    const CompactSection& s = f.sections[i];
    const size_t h = hdr[i];
    if (s.name.empty() || s.name.size() >= 32) {
      *error = "section name '" + s.name + "' does not fit 31 characters";
      return false;
    }
    img.SetBytes(h, s.name.data(), s.name.size());
    // Headers lie 48 bytes apart from offset 8 on, so with two sections the links are 56 and 104.
    img.Set32(h + 36, i + 1 < hdr.size() ? static_cast<uint32_t>(hdr[i + 1]) : end);
    switch (s.kind) {
      case CompactKind::KeyText: {
        const uint32_t count = static_cast<uint32_t>(s.nodes.size());
        // The chain has the same 16-byte nodes as in a sectioned file, with its head at +32 and
        // its count at +40.
        size_t nodes = count ? img.Reserve(16 * count) : 0;
        for (uint32_t k = 0; k < count; ++k) {
          size_t n = nodes + 16 * k;
          img.NarrowRef(n, s.nodes[k].first);
          img.WideRef(n + 8, s.nodes[k].second);
          if (k + 1 < count) img.Set32(n + 12, static_cast<uint32_t>(n + 16));
        }
        img.Set32(h + 32, static_cast<uint32_t>(nodes));
        img.Set32(h + 40, count);
        break;
      }
      case CompactKind::Commands:
      case CompactKind::EndCommand: {
        // Runs before anything is copied for the section, so the 32-byte name and key fields below
        // are known to be large enough.
        if (std::string why = CheckCommandGroups(s); !why.empty()) {
          *error = "section '" + s.name + "': " + why;
          return false;
        }
        const uint32_t groups = static_cast<uint32_t>(s.groups.size());
        size_t arr = groups ? img.Reserve(4 * groups) : 0;
        img.Set32(h + 40, groups);
        img.Set32(h + 44, static_cast<uint32_t>(arr));
        for (uint32_t g = 0; g < groups; ++g) {
          const CommandGroup& grp = s.groups[g];
          size_t rec = img.Reserve(40);
          img.Set32(arr + 4 * g, static_cast<uint32_t>(rec));
          img.SetBytes(rec, grp.name.data(), grp.name.size());
          const uint32_t rows = static_cast<uint32_t>(grp.rows.size());
          // A group's rows form one block directly behind its 40-byte record, and the next group's
          // record follows that block. With no rows the stored offset is 0.
          size_t first = rows ? img.Reserve(44 * rows) : 0;
          img.Set32(rec + 32, rows);
          img.Set32(rec + 36, static_cast<uint32_t>(first));
          for (uint32_t r = 0; r < rows; ++r) {
            size_t e = first + 44 * r;
            img.SetBytes(e, grp.rows[r].key.data(), grp.rows[r].key.size());
            // The stored length includes the terminating zero: "abc" gives 4 and an empty text
            // gives 1.
            img.Set32(e + 32, static_cast<uint32_t>(grp.rows[r].text.size() + 1));
            img.NarrowRef(e + 36, grp.rows[r].text);
            // The last row's link stays zero and ends the chain.
            if (r + 1 < rows) img.Set32(e + 40, static_cast<uint32_t>(e + 44));
          }
        }
        break;
      }
      case CompactKind::Encryption: {
        // Builds a chain of offsets: the header points to a one-word array, that to an 8-byte
        // group with the pair count and offset, and that to 64-byte pairs with the second string
        // at +32.
        size_t arr = img.Reserve(4);
        size_t grp = img.Reserve(8);
        const uint32_t count = static_cast<uint32_t>(s.pairs.size());
        size_t pairs = count ? img.Reserve(64 * count) : 0;
        img.Set32(h + 40, 1);
        img.Set32(h + 44, static_cast<uint32_t>(arr));
        img.Set32(arr, static_cast<uint32_t>(grp));
        img.Set32(grp, count);
        img.Set32(grp + 4, static_cast<uint32_t>(pairs));
        for (uint32_t k = 0; k < count; ++k) {
          img.SetBytes(pairs + 64 * k, s.pairs[k].first.data(), s.pairs[k].first.size());
          img.SetBytes(pairs + 64 * k + 32, s.pairs[k].second.data(), s.pairs[k].second.size());
        }
        break;
      }
    }
  }
  img.PlacePools();
  *out = std::move(img.bytes());
  return true;
}

// Stops at 31 units so that the last unit of the 64-byte field stays zero; the target must already
// be zeroed.
void PutWide32(std::vector<uint8_t>& b, size_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size() && i < 31; ++i) {
    b[at + 2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
  }
}

// Adds up the table sizes first, so that the buffer is allocated once at its final size and every
// table's offset is known before a rule is written. As in the other writers, *out is assigned only
// on success.
bool WriteRules(const RuleFile& f, std::vector<uint8_t>* out, std::string* error) {
  uint32_t conds = 0, toks = 0, acts = 0;
  for (const Rule& r : f.rules) {
    // Both counts are stored in a single byte of the rule record; the token count has a full word
    // and needs no such limit.
    if (r.conditions.size() > 255 || r.actions.size() > 255) {
      *error = "a rule has more than 255 conditions or actions";
      return false;
    }
    conds += r.conditions.size();
    toks += r.tokens.size();
    acts += r.actions.size();
  }
  const uint32_t rules = static_cast<uint32_t>(f.rules.size());
  // Tables follow the 240-byte head in the order rules, conditions, tokens, actions. One rule with
  // two conditions, three tokens and one action gives 240, 532, 796 and 808, with a total of 816.
  const uint32_t rulesAt = 240, condAt = rulesAt + 292 * rules, tokAt = condAt + 132 * conds,
                 actAt = tokAt + 4 * toks, total = actAt + 8 * acts;
  std::vector<uint8_t> b(total, 0);
  // The head describes each table by a count and an offset, in groups 12 bytes apart whose third
  // word stays zero.
  Put32(b, 0, rules);
  Put32(b, 4, rulesAt);
  Put32(b, 12, conds);
  Put32(b, 16, condAt);
  Put32(b, 24, toks);
  Put32(b, 28, tokAt);
  Put32(b, 36, acts);
  Put32(b, 40, actAt);
  // The key has bytes 48 to 111 and the text 112 to 239, right up to the first rule; each keeps a
  // terminating zero.
  if (f.versionKey.size() >= 64 || f.versionText.size() >= 128) {
    *error = "version key or text too long";
    return false;
  }
  std::memcpy(&b[48], f.versionKey.data(), f.versionKey.size());
  std::memcpy(&b[112], f.versionText.data(), f.versionText.size());
  // These cursors run on across all rules. A rule record stores counts but no offsets, so its
  // conditions, tokens and actions are found by adding up the counts of the rules before it, and
  // the tables must be filled in rule order.
  uint32_t c = condAt, t = tokAt, a = actAt;
  for (uint32_t i = 0; i < rules; ++i) {
    const Rule& r = f.rules[i];
    size_t at = rulesAt + 292 * i;
    Put32(b, at, static_cast<uint32_t>(r.kind));
    b[at + 4] = static_cast<uint8_t>(r.conditions.size());
    Put32(b, at + 12, static_cast<uint32_t>(r.tokens.size()));
    // Each text field takes 64 bytes. The four bytes at +148 and at +280 lie between fields and
    // stay zero.
    PutWide32(b, at + 20, r.feature1);
    PutWide32(b, at + 84, r.option1);
    PutWide32(b, at + 152, r.feature2);
    PutWide32(b, at + 216, r.option2);
    b[at + 284] = static_cast<uint8_t>(r.actions.size());
    for (const RuleCondition& rc : r.conditions) {
      // Two 64-byte texts and the operator word make up the 132-byte step.
      PutWide32(b, c, rc.feature);
      PutWide32(b, c + 64, rc.option);
      Put32(b, c + 128, static_cast<uint32_t>(rc.op));
      c += 132;
    }
    for (int32_t tk : r.tokens) {
      Put32(b, t, static_cast<uint32_t>(tk));
      t += 4;
    }
    for (auto [code, value] : r.actions) {
      Put32(b, a, static_cast<uint32_t>(code));
      Put32(b, a + 4, static_cast<uint32_t>(value));
      a += 8;
    }
  }
  *out = std::move(b);
  return true;
}

}  // namespace

// Picks the writer by format and gives it a local string when the caller passes no error pointer,
// since the writers store messages without testing it. A format value outside the three cases
// returns false without a message.
bool WriteDataFile(const DataFile& file, std::vector<uint8_t>* out, std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  switch (file.format) {
    case Format::Sectioned: return WriteSectioned(file.sectioned, out, error);
    case Format::Compact: return WriteCompact(file.compact, out, error);
    case Format::Rules: return WriteRules(file.rules, out, error);
  }
  return false;
}

// Parses all texts together into one model, naming them source1, source2 and so on in the order
// given, and then writes that model. A parse failure returns before anything is written to *out.
bool CompileSources(const std::vector<std::string>& texts, std::vector<uint8_t>* out,
                    std::string* error) {
  std::vector<SourceText> sources;
  for (size_t i = 0; i < texts.size(); ++i) sources.push_back({"source" + std::to_string(i + 1), texts[i]});
  DataFile file;
  if (!ParseSource(sources, &file, error)) return false;
  return WriteDataFile(file, out, error);
}

}  // namespace qdt
