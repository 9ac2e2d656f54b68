/*
 * Asks the plug-in named as a printer driver's configuration file for the list behind one function
 * code, and prints it. RunQuery finds the plug-in through the driver record, sizes a buffer from
 * the count export's answer and has the status export fill it. Layouts says which bytes of an
 * entry are texts or numbers; a code without a layout gets its count and result printed but no
 * entries. Codes 515 to 528 take a path of their own, with a small option block in place of a
 * list.
 */
#include "query.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "winbase.h"
#include "winmodule.h"
#include "winspool.h"
#include "wstr.h"

namespace {

typedef LONG (*GetListCountProc)(HANDLE, LONG);
typedef LONG (*GetFuncStatusProc)(HANDLE, void*, LONG);

// The caller's block: three 32-bit fields and the array pointer at 12.
#pragma pack(push, 1)
struct Block {
  // Without the packing a 64-bit build would align the pointer to 16 and the plug-in would read
  // the wrong bytes.
  uint32_t size, count, entrySize;
  void* entries;
};
#pragma pack(pop)

// How to print the fields of an entry: texts of a number of UTF-16 units, 32-bit numbers.
enum class Kind { Text, Int, Uint };
struct Field {
  Kind kind;
  size_t offset;
  // A capacity, not a length: Text stops earlier at a zero unit.
  size_t chars;  // texts only
};
struct Layout {
  // Both ends belong to the range.
  long first, last;
  size_t entrySize;
  std::vector<Field> fields;
};

// Consecutive 32-bit numbers: Ints(400, 8) gives offsets 400, 404 and so on to 428, ending at 432,
// the entry size of code 32.
std::vector<Field> Ints(size_t from, int n) {
  std::vector<Field> f;
  for (int i = 0; i < n; ++i) f.push_back({Kind::Int, from + 4 * size_t(i), 0});
  return f;
}
std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Layout>& Layouts() {
  // A field must end inside its entry, since RunQuery reads by offset without checking. For code
  // 35 the last text starts at 2184 and takes 260 units of two bytes, which ends at 2704, the
  // entry size.
  static const std::vector<Layout> layouts = {
      {32, 32, 432,
       Join({{Kind::Text, 0, 32}, {Kind::Text, 64, 129}, {Kind::Text, 322, 33}, {Kind::Int, 388, 0},
             {Kind::Uint, 392, 0}, {Kind::Uint, 396, 0}},
            Ints(400, 8))},
      {35, 35, 2704,
       {{Kind::Text, 0, 260}, {Kind::Text, 520, 260}, {Kind::Text, 1040, 260}, {Kind::Text, 1560, 260},
        {Kind::Text, 2080, 48}, {Kind::Int, 2176, 0}, {Kind::Int, 2180, 0}, {Kind::Text, 2184, 260}}},
      {52, 52, 800,
       Join(Join(Join({{Kind::Int, 0, 0}, {Kind::Text, 4, 34}}, Ints(72, 9)), {{Kind::Text, 104, 302}}),
            Join(Join(Ints(708, 3), {{Kind::Text, 720, 32}}), Ints(784, 4)))},
      {53, 53, 68, Ints(0, 17)},
      {513, 513, 76, Join({{Kind::Text, 0, 32}}, Ints(64, 3))},
      {514, 514, 92, Join({{Kind::Text, 0, 32}}, Ints(64, 7))},
      {529, 531, 352, {{Kind::Text, 0, 128}, {Kind::Text, 256, 48}}},
  };
  return layouts;
}

std::string Text(const BYTE* at, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars; ++i) {
    char16_t c;
    std::memcpy(&c, at + 2 * i, 2);
    // A text that fills its field has no terminator and ends with the loop instead.
    if (!c) break;
    s.push_back(c);
  }
  return Utf16ToUtf8(s);
}

}  // namespace

int RunQuery(HANDLE printer, long code, const std::string& rawPath) {
  DWORD needed = 0;
  // The first call only asks for the size; a size still 0 afterwards is reported as a failure.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) {
    fprintf(stderr, "qxvcaps: cannot read the printer's driver: error %u\n", GetLastError());
    return 1;
  }
  // The record's strings lie in the same buffer, so `info` must live until the library is loaded.
  HMODULE plugin = LoadLibraryW(reinterpret_cast<DRIVER_INFO_3W*>(info.data())->pConfigFile);
  auto count = plugin ? reinterpret_cast<GetListCountProc>(GetProcAddress(plugin, "GetListCount")) : nullptr;
  auto status = plugin ? reinterpret_cast<GetFuncStatusProc>(GetProcAddress(plugin, "GetFuncStatus")) : nullptr;
  if (!count || !status) {
    fprintf(stderr, "qxvcaps: the printer's plug-in does not export GetListCount and GetFuncStatus\n");
    if (plugin) FreeLibrary(plugin);
    return 1;
  }
  LONG n = count(printer, static_cast<LONG>(code));
  printf("count %d\n", static_cast<int>(n));
  const Layout* layout = nullptr;
  for (const Layout& l : Layouts())
    if (code >= l.first && code <= l.last) layout = &l;
  if (code >= 515 && code <= 528) {
    // The first number is the array's own size in bytes, eleven times four; the second is printed
    // as the value.
    int32_t option[11] = {44};
    LONG r = status(printer, option, static_cast<LONG>(code));
    printf("result %d\nvalue %d\n", static_cast<int>(r), static_cast<int>(option[1]));
    FreeLibrary(plugin);
    return 0;
  }
  size_t entrySize = layout ? layout->entrySize : 0;
  // The array's capacity goes into the block: a list that grew since the count is cut to it.
  uint32_t capacity = n > 0 ? uint32_t(n) : 1;
  std::vector<BYTE> entries(size_t(capacity) * (entrySize ? entrySize : 1), 0);
  Block block{0, capacity, 0, entries.data()};
  LONG r = status(printer, &block, static_cast<LONG>(code));
  printf("result %d\n", static_cast<int>(r));
  // The layout's offsets hold only if the plug-in reports the same entry size, and the count must
  // fit the buffer. Otherwise neither lines nor the raw file are written.
  if (layout && block.entrySize == entrySize && block.count <= capacity) {
    for (uint32_t i = 0; i < block.count; ++i) {
      const BYTE* e = entries.data() + size_t(i) * entrySize;
      std::string line;
      for (const Field& f : layout->fields) {
        if (&f != &layout->fields.front()) line += '\t';
        int32_t v;
        std::memcpy(&v, e + f.offset, 4);
        line += f.kind == Kind::Text ? Text(e + f.offset, f.chars)
                : f.kind == Kind::Int ? std::to_string(v)
                                      : std::to_string(static_cast<uint32_t>(v));
      }
      printf("%s\n", line.c_str());
    }
    if (!rawPath.empty()) {
      FILE* out = fopen(rawPath.c_str(), "wb");
      // Only the entries reported are written, not the whole capacity.
      if (!out || fwrite(entries.data(), 1, size_t(block.count) * entrySize, out) != size_t(block.count) * entrySize) {
        fprintf(stderr, "qxvcaps: cannot write %s\n", rawPath.c_str());
        if (out) fclose(out);
        FreeLibrary(plugin);
        return 1;
      }
      fclose(out);
    }
  }
  FreeLibrary(plugin);
  return 0;
}
