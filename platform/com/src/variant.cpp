// VARIANT: initialisation, clearing, copying and conversion between the scalar types and text.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oleauto.h"
#include "wstr.h"

// Resets the tag and zeroes the eight-byte value without freeing anything, so a variant that still
// owns a string or object has to go through VariantClear instead.
void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->ullVal = 0;
}

// Gives up what the variant owns according to its tag, then resets it to VT_EMPTY. A VT_BYREF
// variant only points at data held elsewhere, so nothing is freed for it. A by-value array is
// refused and the variant stays as it was.
HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        if (v->vt & VT_ARRAY) return DISP_E_BADVARTYPE;
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

// Builds the complete copy in a local before touching the target, so a failed string allocation
// leaves the target's old value in place.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (!target || !source) return E_INVALIDARG;
  if (target == source) return S_OK;
  if ((source->vt & VT_ARRAY) && !(source->vt & VT_BYREF)) return DISP_E_BADVARTYPE;
  // The plain copy is enough for scalars and by-reference values; a string or an object pointer
  // still needs ownership of its own.
  VARIANT copy = *source;
  if (!(source->vt & VT_BYREF)) {
    if (source->vt == VT_BSTR && source->bstrVal) {
      // Copying by length keeps NULs inside the string, where a copy up to the first NUL would cut
      // it short.
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
      source->punkVal->AddRef();
    }
  }
  // The target is released only once its replacement is ready. If it holds a by-value array the
  // clear is refused, and the copy gives back the string or reference it has just taken.
  HRESULT hr = VariantClear(target);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *target = copy;
  return S_OK;
}

namespace {

// Widest view of a numeric variant: integers exactly, reals as doubles.
struct Number {
  // Tells which member counts: d when true, i when false.
  bool isReal = false;
  LONGLONG i = 0;
  double d = 0;
};

// Picks the union member by the tag and widens it. VT_EMPTY counts as zero, while a tag without a
// numeric reading, such as VT_UNKNOWN, ends in DISP_E_TYPEMISMATCH.
HRESULT ReadNumber(const VARIANT& v, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n.i = 0; return S_OK;
    case VT_I1: n.i = v.cVal; return S_OK;
    case VT_UI1: n.i = v.bVal; return S_OK;
    case VT_I2: n.i = v.iVal; return S_OK;
    case VT_UI2: n.i = v.uiVal; return S_OK;
    case VT_I4: case VT_INT: n.i = v.lVal; return S_OK;
    case VT_UI4: case VT_UINT: n.i = v.ulVal; return S_OK;
    case VT_I8: n.i = v.llVal; return S_OK;
    case VT_UI8:
      // LONGLONG cannot hold the upper half of the unsigned range; without this check those values
      // would turn negative.
      if (v.ullVal > ULONGLONG(INT64_MAX)) return DISP_E_OVERFLOW;
      n.i = LONGLONG(v.ullVal);
      return S_OK;
    // True is -1, the value of VARIANT_TRUE, so a Boolean changed to VT_I4 gives -1.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; return S_OK;
    case VT_R4: n.isReal = true; n.d = v.fltVal; return S_OK;
    case VT_R8: n.isReal = true; n.d = v.dblVal; return S_OK;
    case VT_BSTR: {
      std::string text = Utf16ToUtf8(v.bstrVal ? v.bstrVal : u"");
      size_t b = text.find_first_not_of(" \t");
      size_t e = text.find_last_not_of(" \t");
      // Null, empty and blank strings are a type mismatch, unlike VT_EMPTY, which reads as zero.
      if (b == std::string::npos) return DISP_E_TYPEMISMATCH;
      text = text.substr(b, e - b + 1);
      if (text == "True" || text == "true") { n.i = -1; return S_OK; }
      if (text == "False" || text == "false") { n.i = 0; return S_OK; }
      char* end = nullptr;
      // A successful strtoll leaves errno alone, so an old ERANGE would pass for an overflow if it
      // were not cleared.
      errno = 0;
      // Whole numbers are tried first because they stay exact. "17" is consumed to its end; "2.5"
      // stops at the dot and goes on to strtod.
      long long i = std::strtoll(text.c_str(), &end, 10);
      if (*end == '\0') {
        if (errno == ERANGE) return DISP_E_OVERFLOW;
        n.i = i;
        return S_OK;
      }
      double d = std::strtod(text.c_str(), &end);
      if (*end != '\0') return DISP_E_TYPEMISMATCH;
      if (errno == ERANGE) return DISP_E_OVERFLOW;
      n.isReal = true;
      n.d = d;
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Integer conversions round reals half to even, as the automation conversions do.
HRESULT ToInteger(const Number& n, LONGLONG lo, LONGLONG hi, LONGLONG& out) {
  if (n.isReal) {
    // NaN compares false with both limits, so it would slip through the range check below and
    // reach the cast.
    if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
    double r = std::nearbyint(n.d);
    // The limits apply to the rounded value: for VT_I2, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and overflows.
    if (r < double(lo) || r > double(hi)) return DISP_E_OVERFLOW;
    out = LONGLONG(r);
    return S_OK;
  }
  if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
  out = n.i;
  return S_OK;
}

// Formats Booleans and reals itself and sends the other types through ReadNumber; VT_EMPTY gives
// an empty string. The caller owns the string returned in out.
HRESULT ToText(const VARIANT& v, BSTR& out) {
  std::string text;
  if (v.vt == VT_BOOL) {
    text = v.boolVal ? "True" : "False";
  } else if (v.vt == VT_R4 || v.vt == VT_R8) {
    char buf[64];
    // Fifteen significant digits hide the binary remainder of a double, so 0.1 prints as "0.1". A
    // float is widened first and shows its own error: 0.1f prints as "0.100000001490116".
    std::snprintf(buf, sizeof buf, "%.15g", v.vt == VT_R4 ? double(v.fltVal) : v.dblVal);
    text = buf;
  } else {
    Number n;
    HRESULT hr = ReadNumber(v, n);
    if (FAILED(hr)) return hr;
    if (v.vt == VT_UI8)
      text = std::to_string(v.ullVal);
    else if (v.vt != VT_EMPTY)
      text = std::to_string(n.i);
  }
  std::u16string w = Utf8ToUtf16(text);
  out = SysAllocStringLen(w.data(), UINT(w.size()));
  return out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Converts into a local result and replaces the target only at the end. An error therefore leaves
// the target unchanged, and source and target may be the same variant.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE vt) {
  if (!target || !source) return E_INVALIDARG;
  if ((source->vt & (VT_BYREF | VT_ARRAY)) || (vt & (VT_BYREF | VT_ARRAY))) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  // An equal type is copied, not converted, so this also works for types ReadNumber refuses, such
  // as VT_UNKNOWN.
  if (source->vt == vt) {
    HRESULT hr = VariantCopy(&result, source);
    if (FAILED(hr)) return hr;
  } else if (vt == VT_BSTR) {
    BSTR text = nullptr;
    HRESULT hr = ToText(*source, text);
    if (FAILED(hr)) return hr;
    result.vt = VT_BSTR;
    result.bstrVal = text;
  } else if (vt == VT_EMPTY) {
    // Nothing to hold.
  } else {
    Number n;
    HRESULT hr = ReadNumber(*source, n);
    if (FAILED(hr)) return hr;
    LONGLONG i = 0;
    result.vt = vt;
    switch (vt) {
      case VT_BOOL:
        // Tested without rounding: 0.3 is true here, although it would become 0 as an integer.
        result.boolVal = (n.isReal ? n.d != 0 : n.i != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case VT_R4:
        result.fltVal = FLOAT(n.isReal ? n.d : double(n.i));
        break;
      case VT_R8:
        result.dblVal = n.isReal ? n.d : double(n.i);
        break;
      case VT_I1: hr = ToInteger(n, INT8_MIN, INT8_MAX, i); result.cVal = CHAR(i); break;
      case VT_UI1: hr = ToInteger(n, 0, UINT8_MAX, i); result.bVal = BYTE(i); break;
      case VT_I2: hr = ToInteger(n, INT16_MIN, INT16_MAX, i); result.iVal = SHORT(i); break;
      case VT_UI2: hr = ToInteger(n, 0, UINT16_MAX, i); result.uiVal = USHORT(i); break;
      case VT_I4: case VT_INT: hr = ToInteger(n, INT32_MIN, INT32_MAX, i); result.lVal = LONG(i); break;
      case VT_UI4: case VT_UINT: hr = ToInteger(n, 0, UINT32_MAX, i); result.ulVal = ULONG(i); break;
      case VT_I8: hr = ToInteger(n, INT64_MIN, INT64_MAX, i); result.llVal = i; break;
      default: return DISP_E_TYPEMISMATCH;
    }
    // A refused number left i at zero in the result; the result owns nothing at this point and can
    // simply be dropped.
    if (FAILED(hr)) return hr;
  }
  // The source must not be read after this line, since in an in-place conversion it has just been
  // cleared.
  VariantClear(target);
  *target = result;
  return S_OK;
}
