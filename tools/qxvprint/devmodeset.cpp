/*
 * Writes, compares and prints single fields of a DEVMODE held as a byte vector, addressed by name.
 * Locate turns a name into an offset, a size and a kind, looking first among the public fields and
 * then in the private block; SetDevModeField and DevModeFieldText switch on that kind to parse or
 * format the bytes. DevModeFieldHolds reuses the setter on a copy, so comparing follows the same
 * parsing rules as writing. RecomputeChecksum is a separate last step after private writes.
 */
#include "devmodeset.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "devmode.h"
#include "privatedevmode.h"
#include "wstr.h"

namespace {

// The public fields `qxvdevmode dump` prints that a job may set, with the dmFields bit of each.
struct PublicField {
  const char* name;
  size_t offset;
  size_t size;
  bool isSigned;
  DWORD bit;
};
// Offset, size and signedness come from the DEVMODEW declaration itself, so a new row needs only
// the member and its DM_ bit.
#define PUBLIC_INT(f, bit) {#f, offsetof(DEVMODEW, f), sizeof(DEVMODEW::f), std::is_signed_v<decltype(DEVMODEW::f)>, bit}
const PublicField kPublicFields[] = {
    PUBLIC_INT(dmOrientation, DM_ORIENTATION), PUBLIC_INT(dmPaperSize, DM_PAPERSIZE),
    PUBLIC_INT(dmPaperLength, DM_PAPERLENGTH), PUBLIC_INT(dmPaperWidth, DM_PAPERWIDTH),
    PUBLIC_INT(dmScale, DM_SCALE),             PUBLIC_INT(dmCopies, DM_COPIES),
    PUBLIC_INT(dmDefaultSource, DM_DEFAULTSOURCE), PUBLIC_INT(dmPrintQuality, DM_PRINTQUALITY),
    PUBLIC_INT(dmColor, DM_COLOR),             PUBLIC_INT(dmDuplex, DM_DUPLEX),
    PUBLIC_INT(dmYResolution, DM_YRESOLUTION), PUBLIC_INT(dmTTOption, DM_TTOPTION),
    PUBLIC_INT(dmCollate, DM_COLLATE),         PUBLIC_INT(dmICMMethod, DM_ICMMETHOD),
    PUBLIC_INT(dmICMIntent, DM_ICMINTENT),     PUBLIC_INT(dmMediaType, DM_MEDIATYPE),
    PUBLIC_INT(dmNup, DM_NUP),
};
#undef PUBLIC_INT

bool ParseInteger(const std::string& text, int64_t* value) {
  // strtoll on an empty text would stop at the terminator and return 0, passing for a number.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base, so 0x10 reads as 16. Overflow is told from a genuine
  // limit value only by errno, hence the reset before the call.
  long long v = strtoll(text.c_str(), &end, 0);
  if (errno || *end) return false;
  *value = v;
  return true;
}

bool InRange(int64_t v, size_t size, bool isSigned) {
  const int bits = static_cast<int>(size * 8);
  // Two signed bytes allow -32768 to 32767, two unsigned ones 0 to 65535. Eight-byte fields skip
  // the shifted bound, which would not fit int64_t.
  if (isSigned) return bits >= 64 || (v >= -(int64_t(1) << (bits - 1)) && v < (int64_t(1) << (bits - 1)));
  return v >= 0 && (bits >= 64 || v < (int64_t(1) << bits));
}

void StoreLittleEndian(uint8_t* at, size_t size, int64_t v) {
  // Storing byte by byte needs no alignment of the target, and the unsigned cast gives a negative
  // value its two's complement bytes: -2 in two bytes becomes FE FF.
  for (size_t i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text into a field of `size` bytes, NUL-filled: UTF-16 for wide fields, bytes for narrow ones.
bool StoreText(uint8_t* at, size_t size, bool wide, const std::string& text, std::string* error) {
  if (wide) {
    std::u16string w = Utf8ToUtf16(text);
    // Length is counted in UTF-16 units plus the terminator, so a character stored as a surrogate
    // pair takes two. The 64 bytes of dmFormName hold 31 units.
    if ((w.size() + 1) * 2 > size) {
      *error = "the text is longer than the field (" + std::to_string(size / 2 - 1) + " characters)";
      return false;
    }
    // Clearing the whole field first supplies the terminator and removes the tail of a longer
    // earlier text, which matters to DevModeFieldHolds because it compares the full field.
    memset(at, 0, size);
    for (size_t i = 0; i < w.size(); ++i) StoreLittleEndian(at + 2 * i, 2, w[i]);
    return true;
  }
  if (text.size() + 1 > size) {
    *error = "the text is longer than the field (" + std::to_string(size - 1) + " bytes)";
    return false;
  }
  memset(at, 0, size);
  memcpy(at, text.data(), text.size());
  return true;
}

bool StoreInteger(uint8_t* at, size_t size, bool isSigned, const std::string& text, std::string* error) {
  int64_t v = 0;
  if (!ParseInteger(text, &v)) {
    *error = "\"" + text + "\" is not a number";
    return false;
  }
  if (!InRange(v, size, isSigned)) {
    *error = text + " does not fit the field (" + std::to_string(size * 8) + (isSigned ? "-bit signed)" : "-bit unsigned)");
    return false;
  }
  StoreLittleEndian(at, size, v);
  return true;
}

bool StoreBytes(uint8_t* at, size_t size, const std::string& text, std::string* error) {
  // The exact length keeps every index 2 * i + 1 below inside the text and leaves no byte of the
  // field without a value.
  if (text.size() != size * 2) {
    *error = "the field takes " + std::to_string(size) + " bytes as " + std::to_string(size * 2) + " hex digits";
    return false;
  }
  for (size_t i = 0; i < size; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      *error = "\"" + text + "\" is not hex digits";
      return false;
    }
    at[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// Where a field named as `qxvdevmode dump` prints it lies in the DEVMODE, and how it is read.
struct FieldPlace {
  size_t offset = 0;  // from the start of the DEVMODE
  size_t size = 0;
  enum Kind { kSigned, kUnsigned, kNarrowText, kWideText, kBytes, kNone } kind = kNone;
  DWORD publicBit = 0;  // the dmFields bit of a public field
  bool isPublic = false;
};

// False with the reason when there is no such field.
bool Locate(const std::vector<uint8_t>& devMode, const std::string& name, FieldPlace* place, std::string* error) {
  // Public names are settled from the table without looking at devMode, so they need no private
  // block; callers have to check the buffer length themselves.
  for (const PublicField& f : kPublicFields) {
    if (name != f.name) continue;
    *place = {f.offset, f.size, f.isSigned ? FieldPlace::kSigned : FieldPlace::kUnsigned, f.bit, true};
    return true;
  }
  if (name == "dmFormName") {
    *place = {offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName), FieldPlace::kWideText, DM_FORMNAME, true};
    return true;
  }
  const DocDMode* block = FindOEMDevPtrBounded(devMode.data(), devMode.size());
  const StoredField* field = nullptr;
  for (size_t i = 0; block && i < kDocDModeFieldCount && !field; ++i)
    if (name == kDocDModeFields[i].cname()) field = &kDocDModeFields[i];
  if (!field) {
    *error = block ? "no field " + name + " in the DEVMODE" : "the DEVMODE has no private block for " + name;
    return false;
  }
  FieldPlace p;
  // Table offsets count from the private block; adding the block's distance from the start of the
  // buffer makes them count from the DEVMODE, like those of the public fields.
  p.offset = static_cast<size_t>(reinterpret_cast<const uint8_t*>(block) - devMode.data()) + field->offset;
  p.size = field->size;
  switch (field->kind) {
    case StoredField::kInt8:
    case StoredField::kInt16:
    case StoredField::kInt32: p.kind = FieldPlace::kSigned; break;
    case StoredField::kUInt8:
    case StoredField::kUInt16:
    case StoredField::kUInt32: p.kind = FieldPlace::kUnsigned; break;
    case StoredField::kChar: p.kind = FieldPlace::kNarrowText; break;
    case StoredField::kWChar: p.kind = FieldPlace::kWideText; break;
    case StoredField::kBytes: p.kind = FieldPlace::kBytes; break;
    case StoredField::kUnassigned:
      *error = name + ": the bytes are no setting";
      return false;
  }
  *place = p;
  return true;
}

bool SplitAssignment(const std::string& assignment, std::string* name, std::string* value, std::string* error) {
  const size_t eq = assignment.find('=');
  // Only the first equals sign splits, so a value may be empty or contain more of them; an empty
  // field name is refused.
  if (eq == std::string::npos || eq == 0) {
    *error = "\"" + assignment + "\" is not FIELD=VALUE";
    return false;
  }
  *name = assignment.substr(0, eq);
  *value = assignment.substr(eq + 1);
  return true;
}

}  // namespace

bool SetDevModeField(std::vector<uint8_t>* devMode, const std::string& assignment, std::string* error) {
  std::string name, value, why;
  if (!SplitAssignment(assignment, &name, &value, error)) return false;
  // Locate hands out public offsets unchecked, so the length has to be settled before a pointer is
  // formed from one.
  if (devMode->size() < sizeof(DEVMODEW)) {
    *error = "the DEVMODE is shorter than its public part";
    return false;
  }
  FieldPlace place;
  if (!Locate(*devMode, name, &place, error)) return false;
  uint8_t* at = devMode->data() + place.offset;
  bool ok = false;
  switch (place.kind) {
    case FieldPlace::kSigned:
    case FieldPlace::kUnsigned: ok = StoreInteger(at, place.size, place.kind == FieldPlace::kSigned, value, &why); break;
    case FieldPlace::kNarrowText:
    case FieldPlace::kWideText: ok = StoreText(at, place.size, place.kind == FieldPlace::kWideText, value, &why); break;
    case FieldPlace::kBytes: ok = StoreBytes(at, place.size, value, &why); break;
    case FieldPlace::kNone: why = "the bytes are no setting"; break;
  }
  if (!ok) {
    *error = name + ": " + why;
    return false;
  }
  // The bit is set only after the value was stored, so a refused value does not mark the field as
  // present.
  if (place.isPublic) reinterpret_cast<DEVMODEW*>(devMode->data())->dmFields |= place.publicBit;
  return true;
}

bool IsPublicDevModeField(const std::string& assignment) {
  const std::string name = assignment.substr(0, assignment.find('='));
  return name == "dmFormName" ||
         std::any_of(std::begin(kPublicFields), std::end(kPublicFields), [&](const PublicField& f) { return name == f.name; });
}

bool DevModeFieldHolds(const std::vector<uint8_t>& devMode, const std::string& assignment) {
  std::string name, value, error;
  FieldPlace place;
  if (!SplitAssignment(assignment, &name, &value, &error) || !Locate(devMode, name, &place, &error)) return false;
  std::vector<uint8_t> copy = devMode;
  if (!SetDevModeField(&copy, assignment, &error)) return false;
  // Only the field's own bytes are compared; the dmFields bit that the setter adds to the copy
  // plays no part. A buffer shorter than the public part has already failed in SetDevModeField, so
  // a public field's range lies inside it.
  return std::equal(copy.begin() + static_cast<std::ptrdiff_t>(place.offset),
                    copy.begin() + static_cast<std::ptrdiff_t>(place.offset + place.size),
                    devMode.begin() + static_cast<std::ptrdiff_t>(place.offset));
}

std::string DevModeFieldText(const std::vector<uint8_t>& devMode, const std::string& name) {
  FieldPlace place;
  std::string error;
  // Locate ignores the length for public fields, so a short buffer is caught here.
  if (!Locate(devMode, name, &place, &error) || place.offset + place.size > devMode.size()) return "?";
  const uint8_t* at = devMode.data() + place.offset;
  switch (place.kind) {
    case FieldPlace::kSigned:
    case FieldPlace::kUnsigned: {
      uint64_t raw = 0;
      for (size_t i = 0; i < place.size; ++i) raw |= uint64_t{at[i]} << (8 * i);
      const int bits = static_cast<int>(place.size * 8);
      // Sign extension: the bytes FD FF give raw 0xFFFD, bit 15 is set, the upper 48 bits are
      // filled and the result prints as -3. Eight-byte fields are left out, as a shift by 64 is
      // undefined.
      if (place.kind == FieldPlace::kSigned && bits < 64 && (raw >> (bits - 1)) & 1) raw |= ~uint64_t{0} << bits;
      return place.kind == FieldPlace::kSigned ? std::to_string(static_cast<int64_t>(raw)) : std::to_string(raw);
    }
    // strnlen stops at the field's end, so a text that fills the field without a terminator is
    // still read within bounds.
    case FieldPlace::kNarrowText: return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), place.size));
    case FieldPlace::kWideText: {
      std::u16string w;
      for (size_t i = 0; i + 1 < place.size; i += 2) {
        char16_t c = static_cast<char16_t>(at[i] | at[i + 1] << 8);
        if (!c) break;
        w.push_back(c);
      }
      return Utf16ToUtf8(w);
    }
    case FieldPlace::kBytes: {
      static const char kHex[] = "0123456789abcdef";
      std::string hex;
      for (size_t i = 0; i < place.size; ++i) hex += {kHex[at[i] >> 4], kHex[at[i] & 15]};
      return hex;
    }
    case FieldPlace::kNone: break;
  }
  return "?";
}

bool RecomputeChecksum(std::vector<uint8_t>* devMode) {
  DocDMode* block = FindOEMDevPtrBounded(devMode->data(), devMode->size());
  // The checksum is updated in place, so this belongs after the last write to the private block.
  if (!block) return false;
  UpdateDModeChecksum(block);
  return true;
}
