#include "pageroot.h"

#include "xpspackage.h"

namespace xpshost {
namespace {

// A prolog longer than this (declarations, comments and instructions before the root) is not
// looked through: the XML parser of the filter reads it.
constexpr size_t kPrologLimit = 64 * 1024;

bool Blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void PageRootCheck::Feed(const std::string& page, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size && state_ != State::Done; ++i, ++seen_) {
    uint8_t c = bytes[i];
    if (seen_ > kPrologLimit) {
      state_ = State::Done;
      break;
    }
    switch (state_) {
      case State::Prolog:
        if (c == '<') state_ = State::Open;
        else if (!Blank(c) && !(seen_ < 3 && c >= 0x80)) state_ = State::Done;  // not markup: the parser says why
        break;
      case State::Open:
        if (c == '?' || c == '!') {
          state_ = State::Markup;
          markup_.assign(1, char(c));
        } else {
          state_ = State::Name;
          name_.assign(1, char(c));
        }
        break;
      case State::Markup:
        // A declaration or instruction ends at '>', a comment at "-->".
        markup_ += char(c);
        if (c == '>' && (markup_[0] == '?' || markup_.compare(0, 3, "!--") != 0 ||
                         (markup_.size() >= 5 && markup_.compare(markup_.size() - 3, 3, "-->") == 0))) {
          state_ = State::Prolog;
          markup_.clear();
        }
        break;
      case State::Name:
        if (Blank(c) || c == '>' || c == '/') {
          state_ = State::Done;
          size_t colon = name_.find(':');
          std::string local = colon == std::string::npos ? name_ : name_.substr(colon + 1);
          if (local != "FixedPage")
            throw xpspkg::PackageError(page, "the root element is not a FixedPage (it is <" + name_ + ">)");
        } else if (name_.size() < 256) {
          name_ += char(c);
        }
        break;
      case State::Done:
        break;
    }
  }
}

}  // namespace xpshost
