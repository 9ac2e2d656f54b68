// Description of one leaf field of a byte-packed stored block (the private document block, the
// device-option block, ...): where it lies, how wide it is, how its bytes are read, and the key
// under which settings documents carry it. The tables are generated from the field lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The texts of the generated field and name tables, each NUL-terminated, generated with them.
// A table refers to a text by its offset here rather than by a pointer, so that the tables are
// read-only data that needs no relocation when a library is loaded. Offset 0 is the empty text.
extern const char kStoredFieldText[];

struct StoredField {
  enum Kind : uint8_t {
    kInt8,
    kUInt8,
    kInt16,
    kUInt16,
    kInt32,
    kUInt32,
    kChar,        // narrow text of the ANSI code page, NUL-terminated inside its width
    kWChar,       // UTF-16 text, NUL-terminated inside its width
    kBytes,       // raw bytes (ciphertext and other opaque data)
    kUnassigned,  // bytes of no setting; carried unchanged
  };
  uint16_t offset;
  uint16_t size;  // in bytes
  Kind kind;
  uint32_t keyAt;    // offset of the settings-document key in kStoredFieldText, 0 when no key
  uint32_t cnameAt;  // offset of the member path in kStoredFieldText, 0 when it has none

  // The settings-document key, or null when no key carries the field.
  const char* key() const { return keyAt ? kStoredFieldText + keyAt : nullptr; }
  // The member path in the generated struct ("PTInfoEach[3].szKey"); empty for a field
  // described by hand.
  const char* cname() const { return kStoredFieldText + cnameAt; }
  bool IsInteger() const { return kind <= kUInt32; }
  bool IsText() const { return kind == kChar || kind == kWChar; }
};

// An integer field's value as its type reads it: sign-extended for the signed kinds,
// zero-extended for the unsigned ones. Non-integer fields read as 0.
int64_t ReadStoredInt(const void* block, const StoredField& field);

// Stores the low bytes of value that fit the field's width (truncation, as settings documents
// read integers back). Non-integer fields are left alone.
void WriteStoredInt(void* block, const StoredField& field, int64_t value);

// The field whose key matches exactly, or null.
const StoredField* FindStoredFieldByKey(const StoredField* table, size_t count, const char* key);

// A name the document defaults address a field by: a field's key, or the member path of a field
// that no key names. The generated tables list each name once, sorted by byte value; a name
// that is a key names the last field of that key.
struct StoredFieldName {
  uint32_t nameAt;  // offset of the name in kStoredFieldText
  uint16_t field;   // index in the block's field table

  const char* name() const { return kStoredFieldText + nameAt; }
};

// The field of `name` in a name table sorted by name, or null.
const StoredField* FindStoredFieldByName(const StoredFieldName* names, size_t nameCount, const StoredField* fields,
                                         const char* name);

// The field that starts at offset, or null.
const StoredField* FindStoredFieldAt(const StoredField* table, size_t count, size_t offset);

// One line per field, "cname=value", in offset order: integers in decimal, narrow texts with
// bytes outside printable ASCII as \xNN, wide texts as UTF-8, raw bytes in hex (empty when all
// zero), unassigned bytes only when they are not zero.
std::string DumpStoredBlock(const void* block, const StoredField* table, size_t count);
