/*
 * Turns references found in a package into checked part names and derives related names and keys
 * from them. ResolvePartReference joins a reference to the folder of the part that holds it, works
 * out the dot segments, and passes the result through IsValidPartName before returning it. PartKey
 * folds differences of spelling away so that names can be compared. The functions work on their
 * arguments alone and share no state; a rejected name or reference is told by false or nullopt.
 */
#include "xpspartname.h"

#include <vector>

namespace xpspkg {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool IsUriScheme(std::string_view ref) {
  // "scheme:" before any slash: an absolute URI, never a part of this package.
  for (size_t i = 0; i < ref.size(); ++i) {
    char c = ref[i];
    // A colon at index 0 leaves the scheme name empty, so ":x" does not count as a scheme.
    if (c == ':') return i > 0;
    if (c == '/' || c == '?' || c == '#') return false;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return false;
}

}  // namespace

bool IsValidPartName(std::string_view name) {
  if (name.size() < 2 || name[0] != '/') return false;
  size_t start = 1;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    // A trailing slash fails here too: for "/a/", start reaches 3, equal to the size, and the last
    // segment comes out empty.
    if (seg.empty() || seg == "." || seg == ".." || seg.back() == '.') return false;
    start = end + 1;
    if (end == name.size()) break;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f || c == '\\' || c == '?' || c == '#') return false;
    if (c == '%') {
      if (i + 2 >= name.size()) return false;
      int h = HexValue(name[i + 1]), l = HexValue(name[i + 2]);
      if (h < 0 || l < 0) return false;
      int v = h * 16 + l;
      // An escape may not hide a separator: "%2F" gives 2 * 16 + 15 = 47, which is '/'.
      if (v == '/' || v == '\\' || v < 0x20) return false;
    }
  }
  return true;
}

std::optional<std::string> ResolvePartReference(std::string_view sourcePart, std::string_view reference) {
  std::string_view ref = reference;
  while (!ref.empty() && (ref.front() == ' ' || ref.front() == '\t')) ref.remove_prefix(1);
  while (!ref.empty() && (ref.back() == ' ' || ref.back() == '\t')) ref.remove_suffix(1);
  size_t cut = ref.find_first_of("#?");
  if (cut != std::string_view::npos) ref = ref.substr(0, cut);
  if (ref.empty() || IsUriScheme(ref) || ref.substr(0, 2) == "//") return std::nullopt;

  std::vector<std::string_view> segs;
  auto push = [&](std::string_view path) -> bool {
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string_view::npos) end = path.size();
      std::string_view seg = path.substr(start, end - start);
      if (seg == "..") {
        if (segs.empty()) return false;  // would leave the package root
        segs.pop_back();
      } else if (!seg.empty() && seg != ".") {
        segs.push_back(seg);
      }
      if (end == path.size()) break;
      start = end + 1;
    }
    return true;
  };
  // From "/Docs/Pages/1.fpage", the reference "../Fonts/a.ttf" starts with Docs and Pages, drops
  // Pages at "..", and gives "/Docs/Fonts/a.ttf".
  if (ref.front() != '/') {
    std::string_view base = sourcePart;
    size_t slash = base.rfind('/');
    base = slash == std::string_view::npos ? std::string_view() : base.substr(0, slash);
    if (!push(base)) return std::nullopt;
  }
  if (!push(ref)) return std::nullopt;
  if (ref.back() == '/' || segs.empty()) return std::nullopt;
  std::string out;
  for (auto s : segs) {
    out += '/';
    out.append(s);
  }
  if (!IsValidPartName(out)) return std::nullopt;
  return out;
}

// Escapes are decoded in one pass: "/A%2DB" gives "/a-b", but "%2541" gives "%41", so keying a key
// again can change it. A malformed escape is copied as it stands.
std::string PartKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '%' && i + 2 < name.size()) {
      int h = HexValue(name[i + 1]), l = HexValue(name[i + 2]);
      if (h >= 0 && l >= 0) {
        key += FoldAscii(char(h * 16 + l));
        i += 2;
        continue;
      }
    }
    key += FoldAscii(c);
  }
  return key;
}

std::string RelationshipsPartName(std::string_view part) {
  if (part.empty() || part == "/") return "/_rels/.rels";
  size_t slash = part.rfind('/');
  // Without a slash, npos + 1 wraps to 0, so the folder is empty and the whole name follows
  // "_rels/".
  std::string out(part.substr(0, slash + 1));
  out += "_rels/";
  out.append(part.substr(slash + 1));
  out += ".rels";
  return out;
}

std::string PartExtension(std::string_view name) {
  size_t slash = name.rfind('/');
  // Only the last segment counts, so the dot in "/a.b/c" gives no extension.
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(last.substr(dot + 1));
  for (auto& c : ext) c = FoldAscii(c);
  return ext;
}

}  // namespace xpspkg
