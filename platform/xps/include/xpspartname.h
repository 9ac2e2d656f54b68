// Part names of an XPS package: resolution of references found in markup and relationships,
// the safety checks every name passes, and the comparison key under which parts are found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xpspkg {

// Resolves a reference (relative or absolute, as written in markup or a relationship Target)
// against the name of the part that holds it. The fragment and query are dropped, "." and ".."
// segments are folded. Answers nothing when the result would leave the package root or is not
// a valid part name (see IsValidPartName).
std::optional<std::string> ResolvePartReference(std::string_view sourcePart, std::string_view reference);

// A valid part name starts with "/", has no empty, "." or ".." segment, no segment ending in a
// dot, no backslash, no control character and no encoded slash or backslash.
bool IsValidPartName(std::string_view name);

// The key under which a part is found: percent-escapes decoded, ASCII letters folded to lower
// case (part names compare without regard to ASCII case).
std::string PartKey(std::string_view name);

// The name of the relationships part of a part: "/a/b/c.ext" -> "/a/b/_rels/c.ext.rels";
// the package itself ("/" or "") -> "/_rels/.rels".
std::string RelationshipsPartName(std::string_view part);

// The extension of a part name (after the last dot of the last segment), lower-cased; "" if none.
std::string PartExtension(std::string_view name);

}  // namespace xpspkg
