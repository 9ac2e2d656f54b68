// The root element of a page's markup, found in its first bytes as they are read: a page whose
// root is not a FixedPage (a Canvas, a ResourceDictionary, anything else) is not a page, and is
// refused with the page's name before any filter makes something of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xpshost {

class PageRootCheck {
 public:
  // Feeds the next bytes; throws xpspkg::PackageError naming the page once the root element is
  // known and is not a FixedPage. Bytes after the root's name cost nothing.
  void Feed(const std::string& page, const uint8_t* bytes, size_t size);
  bool done() const { return state_ == State::Done; }

 private:
  enum class State { Prolog, Open, Markup, Name, Done };
  State state_ = State::Prolog;
  std::string markup_;  // of a declaration, comment or processing instruction being skipped
  std::string name_;
  size_t seen_ = 0;
};

}  // namespace xpshost
