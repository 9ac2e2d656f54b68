/*
 * Fixes the byte layout of each record kind, maps section kinds to and from their words in the
 * source text, and converts edit-rule bodies to and from bytes. Field offsets count from the start
 * of a record, and the reader and the printer walk the same tables, so moving a field here moves
 * it for both. RecordSize gives the span those offsets must stay within. Kinds without a field
 * table get an empty list, which lets callers loop without a special case.
 */
#include "qdt_layouts.h"

#include <cstring>
#include <strings.h>
#include <map>

#include "qdt_bytes.h"

namespace qdt {

namespace {

// Each row holds name, offset, type and count; Int counts 32-bit words and Chars counts bytes. The
// text runs from 16 up to 16 + 132 = 148, the size RecordSize gives. The words at 0 and 8 (key and
// display-name offsets) are left out because the reader takes them itself.
const std::vector<FieldDef> kOptionFields = {
    {"value", 12, FieldType::Int, 1},
    {"text", 16, FieldType::Chars, 132},
};

// The last field ends at 1064 + 18 * 4 = 1136, the record size. Gaps such as 20 to 23 and 300 to
// 307 have no name here; PrintRecord shows their nonzero bytes as raw data.
const std::vector<FieldDef> kPaperFields = {
    {"id", 16, FieldType::Int, 1},
    {"size", 24, FieldType::Int, 2},
    {"max", 32, FieldType::Int, 2},
    {"group1flag", 40, FieldType::Int, 1},
    {"group1", 44, FieldType::Int, 18},
    {"group2flag", 124, FieldType::Int, 1},
    {"group2", 128, FieldType::Int, 2},
    {"margins", 136, FieldType::Int, 4},
    {"metrics", 152, FieldType::Int, 30},
    {"metrics2", 272, FieldType::Int, 4},
    {"marginflag", 288, FieldType::Int, 1},
    {"metricsflag", 292, FieldType::Int, 1},
    {"metrics2flag", 296, FieldType::Int, 1},
    {"text2", 308, FieldType::WideRef, 1},
    {"command", 312, FieldType::Chars, 128},
    {"extra", 440, FieldType::Int, 3},
    {"halfkey", 452, FieldType::Chars, 32},
    {"half", 484, FieldType::Int, 3},
    {"halfcommand", 496, FieldType::Chars, 128},
    {"group5flag", 624, FieldType::Int, 1},
    {"group5", 628, FieldType::Int, 18},
    {"countries", 700, FieldType::Int, 47},
    {"link2key", 888, FieldType::Chars, 32},
    {"link2text", 920, FieldType::Chars, 128},
    {"link2", 1048, FieldType::Int, 3},
    {"group6flag", 1060, FieldType::Int, 1},
    {"group6", 1064, FieldType::Int, 18},
};

// The values end at 312 + 3 * 4 = 324, the record size; the bytes from 20 to 307 belong to no
// field.
const std::vector<FieldDef> kOutPaperFields = {
    {"value", 16, FieldType::Int, 1},
    {"text2", 308, FieldType::WideRef, 1},
    {"values", 312, FieldType::Int, 3},
};

// The text starts at 28, not at 16 as in the option record, and ends at 28 + 128 = 156.
const std::vector<FieldDef> kExtOptionFields = {
    {"value", 12, FieldType::Int, 1},
    {"extra", 24, FieldType::Int, 1},
    {"text", 28, FieldType::Chars, 128},
};

const std::vector<FieldDef> kResolutionFields = {
    {"dpi", 20, FieldType::Int, 2},
    {"third", 28, FieldType::Int, 1},
    {"depth", 32, FieldType::Int, 1},
};

const std::vector<FieldDef> kTabPaperFields = {
    {"value", 12, FieldType::Int, 1},
    {"values", 16, FieldType::Int, 3},
};

// The watermark record keeps no display name at +8; its texts are wide-text offsets and its
// 16-bit fields are written as 32-bit words over their padding.
const std::vector<FieldDef> kWatermarkFields = {
    {"title", 20, FieldType::WideRef, 1},
    {"text", 32, FieldType::WideRef, 1},
    {"font", 44, FieldType::WideRef, 1},
    {"style", 48, FieldType::Int, 1},
    {"size", 52, FieldType::Int, 1},
    {"angle", 60, FieldType::Int, 1},
    {"position", 64, FieldType::Int, 2},
    {"frame", 72, FieldType::Int, 1},
    {"flags", 76, FieldType::Byte, 3},  // background, first page only, multi-stamp
};

// RecordFields returns a reference, so kinds without a table need an empty vector that outlives
// the call.
const std::vector<FieldDef> kNone;

// Text words hold the offset of a narrow text (0: none); size words are font sizes in points.
const std::vector<FieldDef> kSeparatorPageFields = {
    {"titletext", 12, FieldType::NarrowRef, 1},
    {"titlefont", 20, FieldType::NarrowRef, 1},
    {"titlesize", 24, FieldType::Int, 1},
    {"trailertitle", 32, FieldType::NarrowRef, 1},
    {"usersubject", 52, FieldType::NarrowRef, 1},
    {"userfont", 60, FieldType::NarrowRef, 1},
    {"usersize", 64, FieldType::Int, 1},
    {"modelfont", 80, FieldType::NarrowRef, 1},
    {"modelsize", 84, FieldType::Int, 1},
    {"copycountsubject", 112, FieldType::NarrowRef, 1},
    {"copycountfont", 120, FieldType::NarrowRef, 1},
    {"copycountsize", 124, FieldType::Int, 1},
};

}  // namespace

// Settings and LongSettings have a size but no field table: the reader splits them into a 32-byte
// key and a value that fills the rest, 32 or 256 bytes. A result of 0 means the kind has no fixed
// record here.
uint32_t RecordSize(BodyKind kind) {
  switch (kind) {
    case BodyKind::Options: return 148;
    case BodyKind::Paper: return 1136;
    case BodyKind::OutPaper: return 324;
    case BodyKind::ExtOption: return 156;
    case BodyKind::Resolution: return 36;
    case BodyKind::TabPaper: return 28;
    case BodyKind::Settings: return 64;
    case BodyKind::LongSettings: return 288;
    case BodyKind::Watermark: return 80;
    default: return 0;
  }
}

const std::vector<FieldDef>& RecordFields(BodyKind kind) {
  switch (kind) {
    case BodyKind::Options: return kOptionFields;
    case BodyKind::Paper: return kPaperFields;
    case BodyKind::OutPaper: return kOutPaperFields;
    case BodyKind::ExtOption: return kExtOptionFields;
    case BodyKind::Resolution: return kResolutionFields;
    case BodyKind::TabPaper: return kTabPaperFields;
    case BodyKind::Watermark: return kWatermarkFields;
    default: return kNone;
  }
}

// Kept apart from RecordFields because this record occurs once per section as its body, not as a
// list of entries; RecordFields returns the empty list for that kind.
const std::vector<FieldDef>& SeparatorPageFields() { return kSeparatorPageFields; }

namespace {
struct KindName {
  BodyKind kind;
  const char* name;
};
// Serves both directions of the lookup. A kind without a row gets null from BodyKindName, and
// PrintSectioned streams that result unchecked, so a new BodyKind needs a row here.
const KindName kKindNames[] = {
    {BodyKind::KeyText, "keytext"},     {BodyKind::Options, "options"},
    {BodyKind::Range, "range"},         {BodyKind::Pair, "pair"},
    {BodyKind::Value, "value"},         {BodyKind::Paper, "paper"},
    {BodyKind::OutPaper, "outpaper"},   {BodyKind::ExtOption, "extoption"},
    {BodyKind::Resolution, "resolution"}, {BodyKind::TabPaper, "tabpaper"},
    {BodyKind::Settings, "settings"},   {BodyKind::LongSettings, "longsettings"},
    {BodyKind::Block, "block"},         {BodyKind::EditRule, "editrule"},
    {BodyKind::Machines, "machines"},   {BodyKind::SeparatorPage, "separatorpage"},
    {BodyKind::Watermark, "watermark"}, {BodyKind::Raw, "raw"},
    {BodyKind::ColorCommands, "colorcommands"},
};
}  // namespace

uint32_t BlockSize(const std::string& sectionName) {
  // The one block section the readers know: "Purvex", of which one byte is read.
  return strcasecmp(sectionName.c_str(), "Purvex") == 0 ? 20 : 0;
}

const char* BodyKindName(BodyKind kind) {
  for (const auto& k : kKindNames)
    if (k.kind == kind) return k.name;
  return nullptr;
}

// The match is exact, including case, unlike that of section names: "paper" is found, "Paper"
// gives nullopt.
std::optional<BodyKind> BodyKindFromName(const std::string& name) {
  for (const auto& k : kKindNames)
    if (name == k.name) return k.kind;
  return std::nullopt;
}

namespace {
struct CompactKindInfo {
  CompactKind kind;
  const char* name;
  const char* section;  // the section the kind is bound to, or null
};
constexpr CompactKindInfo kCompactKinds[] = {
    {CompactKind::KeyText, "keytext", nullptr},
    {CompactKind::Commands, "commands", nullptr},
    {CompactKind::Encryption, "encryption", "PJL_Encryption"},
    {CompactKind::EndCommand, "endcommand", "PJL_EndCommand"},
};
const CompactKindInfo* FindCompactKind(CompactKind kind) {
  for (const auto& k : kCompactKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}
}  // namespace

const char* CompactKindName(CompactKind kind) {
  const CompactKindInfo* k = FindCompactKind(kind);
  return k ? k->name : nullptr;
}

std::optional<CompactKind> CompactKindFromName(const std::string& name) {
  for (const auto& k : kCompactKinds)
    if (name == k.name) return k.kind;
  return std::nullopt;
}

// Null has two causes: the kind is not bound to a section, or it is not in the table.
const char* CompactKindSection(CompactKind kind) {
  const CompactKindInfo* k = FindCompactKind(kind);
  return k ? k->section : nullptr;
}

// The null test must come first, since strcasecmp may not be given a null pointer. Case is
// ignored, so "pjl_endcommand" gives EndCommand. For nullopt, ReadCompact falls back to Commands.
std::optional<CompactKind> CompactKindBoundTo(const std::string& sectionName) {
  for (const auto& k : kCompactKinds)
    if (k.section && strcasecmp(sectionName.c_str(), k.section) == 0) return k.kind;
  return std::nullopt;
}

// The body carries no tags, so the order of these writes is the format; DecodeEditRule has to
// change in step with it.
std::vector<uint8_t> EncodeEditRule(const EditRuleBody& r) {
  ByteWriter w;
  for (int v : r.unused) w.i32(v);
  w.i32(r.lengthKind);
  w.i32(r.minLength);
  w.i32(r.maxLength);
  w.i32(r.lowest);
  w.i32(r.highest);
  w.i32(r.further);
  for (int c = 0; c < 4; ++c) {
    const auto& cr = r.classes[c];
    w.i32(cr.type);
    // The class at index 2 holds 16-bit units and counts those, while the others count bytes: a
    // 6-byte list is written with count 3 there and 6 elsewhere. The bytes that follow are the
    // same.
    w.i32(static_cast<int32_t>(c == 2 ? cr.list.size() / 2 : cr.list.size()));
    w.bytes(cr.list.data(), cr.list.size());
  }
  for (int v : r.valueError) w.i32(v);
  for (int v : r.lengthError) w.i32(v);
  return w.take();
}

// Reads the fields in the order EncodeEditRule writes them. The reader passes more bytes than the
// rule may need and cuts the body at *used, so that value must be the exact end of the rule.
bool DecodeEditRule(const uint8_t* data, size_t size, EditRuleBody* r, size_t* used) {
  ByteReader rd(data, size);
  bool ok = true;
  for (int& v : r->unused) ok &= rd.i32(&v);
  ok &= rd.i32(&r->lengthKind) && rd.i32(&r->minLength) && rd.i32(&r->maxLength);
  ok &= rd.i32(&r->lowest) && rd.i32(&r->highest) && rd.i32(&r->further);
  for (int c = 0; ok && c < 4; ++c) {
    int32_t count = 0;
    ok &= rd.i32(&r->classes[c].type) && rd.i32(&count);
    // Tested before the cast to size_t, where a count of -1 would turn into a huge length.
    if (!ok || count < 0) return false;
    // Undoes the halving in EncodeEditRule: count 3 means 6 bytes for the class at index 2 and 3
    // bytes for the others.
    size_t bytes = static_cast<size_t>(count) * (c == 2 ? 2 : 1);
    ok &= rd.bytes(bytes, &r->classes[c].list);
  }
  for (int& v : r->valueError) ok &= rd.i32(&v);
  for (int& v : r->lengthError) ok &= rd.i32(&v);
  if (used) *used = rd.pos();
  return ok;
}

}  // namespace qdt
