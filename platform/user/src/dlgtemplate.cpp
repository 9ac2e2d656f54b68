// Reader of DLGTEMPLATE and DLGTEMPLATEEX data, bounded by the size of the block.
#include "dialog_internal.h"

#include <cstring>

namespace qxvu {
namespace {

// Turns the bytes of a classic or extended dialog template into a DialogTemplate that owns copies
// of its strings and creation data. ParseDialogTemplate drives a Reader strictly forward through
// header, menu, class, title, font and items, so each field must be read in its stored order. The
// Reader keeps its offset within the block, and a read that does not fit returns false, which the
// parser turns into an error text. ClassForOrdinal separately maps predefined class ordinals to
// window class names.
class Reader {
 public:
  Reader(const BYTE* p, size_t n) : p_(p), n_(n) {}
  bool Word(WORD* v) {
    if (off_ + 2 > n_) return false;
    // Copied with memcpy because a field may start at an address that is not aligned for its type.
    std::memcpy(v, p_ + off_, 2);
    off_ += 2;
    return true;
  }
  bool Dword(DWORD* v) {
    if (off_ + 4 > n_) return false;
    std::memcpy(v, p_ + off_, 4);
    off_ += 4;
    return true;
  }
  bool Short(short* v) { return Word(reinterpret_cast<WORD*>(v)); }
  bool Byte(BYTE* v) {
    if (off_ + 1 > n_) return false;
    *v = p_[off_++];
    return true;
  }
  bool String(std::u16string* s) {
    s->clear();
    for (;;) {
      WORD c;
      // Running out of data before the terminator is a failure, though s then still holds the
      // characters read so far.
      if (!Word(&c)) return false;
      if (!c) return true;
      s->push_back((char16_t)c);
    }
  }
  // A field that is 0 (nothing), 0xFFFF and an ordinal, or a terminated string.
  bool NameOrOrdinal(NameOrId* v) {
    WORD first;
    if (!Word(&first)) return false;
    *v = NameOrId{};
    if (first == 0) return true;
    if (first == 0xFFFF) {
      v->isId = true;
      return Word(&v->id);
    }
    // The word already read is the first character of the name, so step back and let String read
    // it again.
    off_ -= 2;
    return String(&v->name);
  }
  bool Align4() {
    // Rounds up to a multiple of 4 counted from the start of the block, not from the memory
    // address: offset 5 becomes 8, and 8 stays 8.
    size_t a = (off_ + 3) & ~size_t(3);
    if (a > n_) {
      off_ = n_;
      return false;
    }
    off_ = a;
    return true;
  }
  bool Bytes(size_t k, std::vector<BYTE>* out) {
    if (off_ + k > n_) return false;
    out->assign(p_ + off_, p_ + off_ + k);
    off_ += k;
    return true;
  }
  size_t Offset() const { return off_; }

 private:
  const BYTE* p_;
  size_t n_;
  size_t off_ = 0;
};

}  // namespace

std::u16string ClassForOrdinal(WORD ordinal) {
  switch (ordinal) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
  }
  // An unknown ordinal yields an empty string, which the caller has to check for.
  return std::u16string();
}

// Fills out and used only on success; on failure both stay untouched and error, if given, names
// the part that failed.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out, std::string* error, size_t* used) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!data || !out) return fail("no template");
  Reader r(static_cast<const BYTE*>(data), size);
  DialogTemplate t;
  WORD w0, w1;
  if (!r.Word(&w0) || !r.Word(&w1)) return fail("template header truncated");
  WORD count = 0;
  // An extended template starts with the words 1 and 0xFFFF. In a classic one the same four bytes
  // are the style, low word first: 0x00C0 and 0x80C8 give 0x80C800C0.
  if (w0 == 1 && w1 == 0xFFFF) {
    t.extended = true;
    if (!r.Dword(&t.helpId) || !r.Dword(&t.exStyle) || !r.Dword(&t.style)) return fail("template header truncated");
  } else {
    t.style = (DWORD)w0 | ((DWORD)w1 << 16);
    if (!r.Dword(&t.exStyle)) return fail("template header truncated");
  }
  if (!r.Word(&count) || !r.Short(&t.x) || !r.Short(&t.y) || !r.Short(&t.cx) || !r.Short(&t.cy))
    return fail("template header truncated");
  if (!r.NameOrOrdinal(&t.menu)) return fail("menu field damaged");
  if (!r.NameOrOrdinal(&t.cls)) return fail("class field damaged");
  if (!r.String(&t.title)) return fail("title unterminated");
  bool font = t.extended ? (t.style & (DS_SETFONT | DS_FIXEDSYS)) != 0 : (t.style & DS_SETFONT) != 0;
  // DS_SETFONT alone decides whether a font block follows, in both formats; DS_FIXEDSYS without it
  // brings none.
  if (t.extended && (t.style & DS_SETFONT) == 0) font = false;
  if (font) {
    t.hasFont = true;
    if (!r.Word(&t.pointSize)) return fail("font truncated");
    if (t.extended) {
      if (!r.Word(&t.weight) || !r.Byte(&t.italic) || !r.Byte(&t.charset)) return fail("font truncated");
    }
    if (!r.String(&t.face)) return fail("font name unterminated");
  }
  for (WORD i = 0; i < count; ++i) {
    DialogItem it;
    // Each item starts on a 4-byte boundary, while the strings and creation data before it may end
    // anywhere.
    if (!r.Align4()) return fail("item truncated");
    if (t.extended) {
      if (!r.Dword(&it.helpId) || !r.Dword(&it.exStyle) || !r.Dword(&it.style)) return fail("item truncated");
    } else {
      if (!r.Dword(&it.style) || !r.Dword(&it.exStyle)) return fail("item truncated");
    }
    if (!r.Short(&it.x) || !r.Short(&it.y) || !r.Short(&it.cx) || !r.Short(&it.cy)) return fail("item truncated");
    if (t.extended) {
      if (!r.Dword(&it.id)) return fail("item truncated");
    } else {
      WORD id;
      if (!r.Word(&id)) return fail("item truncated");
      // The classic 16-bit id is widened without sign, so 0xFFFF becomes 65535 and not -1.
      it.id = id;
    }
    if (!r.NameOrOrdinal(&it.cls)) return fail("item class damaged");
    if (!r.NameOrOrdinal(&it.text)) return fail("item text damaged");
    WORD extra;
    if (!r.Word(&extra)) return fail("item creation data truncated");
    if (extra) {
      // The count includes the size word itself in classic templates when it is written by
      // resource compilers that way; both readings are taken as "bytes that follow".
      if (!r.Bytes(extra, &it.creationData)) return fail("item creation data truncated");
    }
    t.items.push_back(std::move(it));
  }
  *out = std::move(t);
  if (used) *used = r.Offset();
  return true;
}

}  // namespace qxvu
