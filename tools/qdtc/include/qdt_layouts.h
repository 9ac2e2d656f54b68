// Named fields of the fixed-size records, shared by the source parser and the dumper.
#pragma once

#include <cstdint>
#include <vector>

#include "qdt_model.h"

namespace qdt {

enum class FieldType {
  Int,       // `count` int32 values, written as n or n,n,...
  Chars,     // inline narrow text of `count` bytes
  WideRef,   // offset of a wide string elsewhere in the file
  NarrowRef, // offset of a narrow string elsewhere in the file
  Byte,      // `count` unsigned 8-bit values, written as n or n,n,...
};

struct FieldDef {
  const char* name;
  uint32_t offset;
  FieldType type;
  uint32_t count;
};

// The fields of a record kind beyond the key (+0) and the display name (+8), in dump order.
const std::vector<FieldDef>& RecordFields(BodyKind kind);

// The named fields of the separator-page record (all of it; it has no key or display name).
constexpr uint32_t kSeparatorRecordSize = 128;
const std::vector<FieldDef>& SeparatorPageFields();

// Field limits of a machine list.
constexpr uint32_t kMachineRecordSize = 40, kMachineItemSize = 160;
constexpr uint32_t kMachineNameCap = 32, kMachineKeyCap = 32, kMachineValueCap = 128;
// Grouped sections (machine lists and colour-setting commands) share the 40-byte group record
// {name[32], item count, first item}; their items differ in size.
constexpr uint32_t kColorPairSize = 64, kColorValueCap = 32;
inline uint32_t GroupItemSize(BodyKind kind) { return kind == BodyKind::ColorCommands ? kColorPairSize : kMachineItemSize; }
inline uint32_t GroupValueCap(BodyKind kind) { return kind == BodyKind::ColorCommands ? kColorValueCap : kMachineValueCap; }
inline const char* GroupWord(BodyKind kind) { return kind == BodyKind::ColorCommands ? "group" : "machine"; }
// Longest narrow text the data-file reader takes (without its terminator).
constexpr uint32_t kNarrowTextMax = 290;

// The edit-field rule body, in file order. Class lists are variable and handled apart.
struct EditRuleBody {
  int32_t unused[6] = {};
  int32_t lengthKind = 104, minLength = 0, maxLength = 0;
  int32_t lowest = INT32_MIN, highest = INT32_MIN;
  int32_t further = 0;
  struct ClassRule {
    int32_t type = 0;
    std::vector<uint8_t> list;  // class 2: UTF-16LE units (count = units); else bytes
  } classes[4];
  int32_t valueError[5] = {};   // action, caption, text, range format, inch range format
  int32_t lengthError[5] = {};  // check flag, caption, text, format, unused
};
std::vector<uint8_t> EncodeEditRule(const EditRuleBody& rule);
// Decodes a body from `data`; false when it is cut short.
bool DecodeEditRule(const uint8_t* data, size_t size, EditRuleBody* rule, size_t* used);

}  // namespace qdt
