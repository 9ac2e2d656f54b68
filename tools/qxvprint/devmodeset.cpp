#include "devmodeset.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 0);
  if (errno || *end) return false;
  *value = v;
  return true;
}

bool InRange(int64_t v, size_t size, bool isSigned) {
  const int bits = static_cast<int>(size * 8);
  if (isSigned) return bits >= 64 || (v >= -(int64_t(1) << (bits - 1)) && v < (int64_t(1) << (bits - 1)));
  return v >= 0 && (bits >= 64 || v < (int64_t(1) << bits));
}

void StoreLittleEndian(uint8_t* at, size_t size, int64_t v) {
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
    if ((w.size() + 1) * 2 > size) {
      *error = "the text is longer than the field (" + std::to_string(size / 2 - 1) + " characters)";
      return false;
    }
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

}  // namespace

bool SetDevModeField(std::vector<uint8_t>* devMode, const std::string& assignment, std::string* error) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    *error = "\"" + assignment + "\" is not FIELD=VALUE";
    return false;
  }
  const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  if (devMode->size() < sizeof(DEVMODEW)) {
    *error = "the DEVMODE is shorter than its public part";
    return false;
  }
  uint8_t* base = devMode->data();
  std::string why;
  for (const PublicField& f : kPublicFields) {
    if (name != f.name) continue;
    if (!StoreInteger(base + f.offset, f.size, f.isSigned, value, &why)) {
      *error = name + ": " + why;
      return false;
    }
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(base);
    dm->dmFields |= f.bit;
    return true;
  }
  if (name == "dmFormName") {
    if (!StoreText(base + offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName), true, value, &why)) {
      *error = name + ": " + why;
      return false;
    }
    reinterpret_cast<DEVMODEW*>(base)->dmFields |= DM_FORMNAME;
    return true;
  }
  DocDMode* block = FindOEMDevPtrBounded(base, devMode->size());
  const StoredField* field = nullptr;
  for (size_t i = 0; block && i < kDocDModeFieldCount && !field; ++i)
    if (name == kDocDModeFields[i].cname()) field = &kDocDModeFields[i];
  if (!field) {
    *error = block ? "no field " + name + " in the DEVMODE" : "the DEVMODE has no private block for " + name;
    return false;
  }
  uint8_t* at = reinterpret_cast<uint8_t*>(block) + field->offset;
  bool ok = false;
  switch (field->kind) {
    case StoredField::kInt8:
    case StoredField::kInt16:
    case StoredField::kInt32:
      ok = StoreInteger(at, field->size, true, value, &why);
      break;
    case StoredField::kUInt8:
    case StoredField::kUInt16:
    case StoredField::kUInt32:
      ok = StoreInteger(at, field->size, false, value, &why);
      break;
    case StoredField::kChar:
    case StoredField::kWChar:
      ok = StoreText(at, field->size, field->kind == StoredField::kWChar, value, &why);
      break;
    case StoredField::kBytes:
      ok = StoreBytes(at, field->size, value, &why);
      break;
    case StoredField::kUnassigned:
      why = "the bytes are no setting";
      break;
  }
  if (!ok) *error = name + ": " + why;
  return ok;
}

bool RecomputeChecksum(std::vector<uint8_t>* devMode) {
  DocDMode* block = FindOEMDevPtrBounded(devMode->data(), devMode->size());
  if (!block) return false;
  UpdateDModeChecksum(block);
  return true;
}
