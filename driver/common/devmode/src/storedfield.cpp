/*
 * Reads, writes, looks up and prints the members of fixed-layout blocks, driven by tables that
 * give each field's offset, size and kind. Integers are handled as little-endian bytes at the
 * field's offset, so a block needs no particular alignment. Lookups go by settings key, by name or
 * by offset, and return a pointer into the caller's table, or null when nothing matches. The dump
 * walks a table in order and uses the integer reader for its numbers.
 */
#include "storedfield.h"

#include <algorithm>
#include <cctype>

#include <cstring>

#include "qxvinvariant.h"
#include "wstr.h"

namespace {

// The width an integer field's kind reads and writes: a field described by hand whose member is
// wider or narrower than its kind would be read as another number, or written over the bytes
// next to it.
size_t IntegerWidth(StoredField::Kind kind) {
  switch (kind) {
    case StoredField::kInt8:
    case StoredField::kUInt8: return 1;
    case StoredField::kInt16:
    case StoredField::kUInt16: return 2;
    default: return 4;
  }
}

}  // namespace

int64_t ReadStoredInt(const void* block, const StoredField& field) {
  QXV_INVARIANT(!field.IsInteger() || field.size == IntegerWidth(field.kind), "an integer field is as wide as its kind");
  const uint8_t* p = static_cast<const uint8_t*>(block) + field.offset;
  uint32_t raw = 0;
  // Starts at the highest byte so that the lowest ends up in the low bits: bytes 34 12 give
  // 0x1234. A field that is not an integer skips the loop and returns 0 below.
  for (int i = field.size - 1; i >= 0 && field.IsInteger(); --i) raw = (raw << 8) | p[i];
  // The cast decides the sign before widening to 64 bits: raw 0xFFFF becomes -1 as kInt16 but
  // 65535 as kUInt16.
  switch (field.kind) {
    case StoredField::kInt8: return (int8_t)raw;
    case StoredField::kUInt8: return (uint8_t)raw;
    case StoredField::kInt16: return (int16_t)raw;
    case StoredField::kUInt16: return (uint16_t)raw;
    case StoredField::kInt32: return (int32_t)raw;
    case StoredField::kUInt32: return (uint32_t)raw;
    default: return 0;
  }
}

void WriteStoredInt(void* block, const StoredField& field, int64_t value) {
  if (!field.IsInteger()) return;
  QXV_INVARIANT(field.size == IntegerWidth(field.kind), "an integer field is as wide as its kind");
  uint8_t* p = static_cast<uint8_t*>(block) + field.offset;
  uint64_t v = (uint64_t)value;
  // Stores the low bytes only and drops the rest without an error, so 0x1FF written to a one-byte
  // field becomes 0xFF.
  for (int i = 0; i < field.size; ++i, v >>= 8) p[i] = (uint8_t)(v & 0xFF);
}

const StoredField* FindStoredFieldByKey(const StoredField* table, size_t count, const char* key) {
  if (!key) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    // Fields without a key are passed over. The scan is linear, and the first match wins if a
    // table repeats a key.
    if (table[i].keyAt && strcmp(table[i].key(), key) == 0) return &table[i];
  }
  return nullptr;
}

const StoredField* FindStoredFieldByName(const StoredFieldName* names, size_t nameCount, const StoredField* fields,
                                         const char* name) {
  if (!name) return nullptr;
  const StoredFieldName* end = names + nameCount;
  // The name table must be sorted in strcmp order for this search. Its entries hold an index into
  // the separate field table, so the two tables have to be changed together.
  const StoredFieldName* at = std::lower_bound(
      names, end, name, [](const StoredFieldName& n, const char* wanted) { return strcmp(n.name(), wanted) < 0; });
  return at != end && strcmp(at->name(), name) == 0 ? &fields[at->field] : nullptr;
}

// Only the exact start of a field matches; an offset that falls inside a field returns null.
const StoredField* FindStoredFieldAt(const StoredField* table, size_t count, size_t offset) {
  // The tables are in offset order: binary search.
  size_t lo = 0, hi = count;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (table[mid].offset < offset) lo = mid + 1;
    else hi = mid;
  }
  return (lo < count && table[lo].offset == offset) ? &table[lo] : nullptr;
}


namespace {
bool NamesPassword(const char* name) {
  std::string lower;
  for (const char* p = name; p && *p; ++p) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  return lower.find("password") != std::string::npos;
}
}  // namespace

std::string DumpStoredBlock(const void* block, const StoredField* table, size_t count) {
  static const char kHex[] = "0123456789abcdef";
  const uint8_t* base = static_cast<const uint8_t*>(block);
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const StoredField& f = table[i];
    const uint8_t* p = base + f.offset;
    std::string value;
    if (f.IsInteger()) {
      value = std::to_string(ReadStoredInt(block, f));
    } else if (f.kind == StoredField::kChar) {
      // Text ends at the first zero byte or at the field's full size, so an unterminated field is
      // not read past its end. Bytes outside printable ASCII are written as escapes, and so is the
      // backslash, which keeps the output unambiguous: 0x82 becomes \x82.
      for (size_t k = 0; k < f.size && p[k]; ++k) {
        if (p[k] >= 0x20 && p[k] < 0x7F && p[k] != '\\') {
          value.push_back((char)p[k]);
        } else {
          value += "\\x";
          value.push_back(kHex[p[k] >> 4]);
          value.push_back(kHex[p[k] & 15]);
        }
      }
    } else if (f.kind == StoredField::kWChar) {
      std::u16string wide;
      for (size_t k = 0; k + 1 < f.size; k += 2) {
        char16_t c = (char16_t)(p[k] | (p[k + 1] << 8));
        if (!c) break;
        wide.push_back(c);
      }
      value = Utf16ToUtf8(wide);
    } else {
      bool any = false;
      for (size_t k = 0; k < f.size; ++k) any |= p[k] != 0;
      // An unassigned field appears only when it holds a nonzero byte. Other raw fields that are
      // all zero still get a line, with an empty value.
      if (!any && f.kind == StoredField::kUnassigned) continue;
      for (size_t k = 0; any && k < f.size; ++k) {
        value.push_back(kHex[p[k] >> 4]);
        value.push_back(kHex[p[k] & 15]);
      }
    }
    // A password kept as plain text (the department password of a fixed layout) is not shown.
    if (f.IsText() && !value.empty() && NamesPassword(f.cname())) value = "(hidden)";
    out += f.cname();
    out += '=';
    out += value;
    out += '\n';
  }
  return out;
}
