#include "pagegrowthbound.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "colorconverter.h"
#include "failuredetail.h"
#include "xpspackage.h"

namespace {

// "ContextColor " and the blank after the profile part name.
constexpr uint64_t kContextColorWords = 13 + 1;
// Alpha and four inks between 0 and 1, "%f" each (at most "-0.000000"), and the commas between.
constexpr uint64_t kColorNumbers = 5 * 9 + 4;
// A converted part may be given a longer name than the one it asks for, to keep names apart.
constexpr uint64_t kPartNameSlack = 16;
// What renaming a reference adds besides resolving it: "_out.wdp" for an image, "_01.dict" for
// a dictionary (in place of the extension, or after the name).
constexpr uint64_t kRenameGrowth = 8;
// The fewest bytes a rewritten attribute takes in the markup: a blank, a four-letter name, the
// equals sign and two quotes.
constexpr uint64_t kShortestAttribute = 8;

enum class ValueKind { kNone, kColor, kReference };

ValueKind KindOf(std::string_view name) {
  const size_t colon = name.rfind(':');
  if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  if (name == "Color" || name == "Fill" || name == "Stroke") return ValueKind::kColor;
  if (name == "ImageSource" || name == "Source") return ValueKind::kReference;
  return ValueKind::kNone;
}

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '.' || c == '_' ||
         c == '-' || c >= 0x80;
}
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Finds `name = "value"` (either quote) in markup fed in pieces, and adds up the growth of the
// values of the attributes that are rewritten.
class GrowthScanner {
 public:
  explicit GrowthScanner(const RewriteGrowthLimits& limits) : limits_(limits) {}

  void Feed(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = p[i];
      switch (state_) {
        case State::kName:
          if (IsNameByte(c)) {
            if (name_.size() < kLongestName) name_.push_back(char(c));
            else name_.clear(), state_ = State::kSkipName;
          } else {
            AfterName(c);
          }
          break;
        case State::kSkipName:
          if (!IsNameByte(c)) {
            name_.clear();
            state_ = State::kName;
          }
          break;
        case State::kAfterName:
          if (IsSpace(c)) break;
          if (c == '=') {
            state_ = State::kAfterEquals;
          } else {
            name_.clear();
            state_ = State::kName;
            if (IsNameByte(c)) name_.push_back(char(c));
          }
          break;
        case State::kAfterEquals:
          if (IsSpace(c)) break;
          if (c == '"' || c == '\'') {
            quote_ = c;
            kind_ = KindOf(name_);
            length_ = 0;
            reference_ = false;
            state_ = State::kValue;
            name_.clear();
          } else {
            state_ = State::kName;
            name_.clear();
            if (IsNameByte(c)) name_.push_back(char(c));
          }
          break;
        case State::kValue:
          if (c == quote_) {
            EndValue();
            state_ = State::kName;
          } else {
            if (length_ == 0 && c == '{') reference_ = true;
            if (!IsSpace(c) || length_ > 0) ++length_;
          }
          break;
      }
    }
  }

  uint64_t Growth() const { return growth_; }

 private:
  enum class State { kName, kSkipName, kAfterName, kAfterEquals, kValue };
  static constexpr size_t kLongestName = 64;

  void AfterName(unsigned char c) {
    if (IsSpace(c) && !name_.empty()) {
      state_ = State::kAfterName;
    } else if (c == '=' && !name_.empty()) {
      state_ = State::kAfterEquals;
    } else {
      name_.clear();
    }
  }

  void EndValue() {
    switch (kind_) {
      case ValueKind::kColor:
        // A "{StaticResource ...}" value is left where it stands.
        if (!reference_ && limits_.colorValue > length_) growth_ += limits_.colorValue - length_;
        break;
      case ValueKind::kReference:
        growth_ += limits_.uriGrowth;
        break;
      case ValueKind::kNone:
        break;
    }
  }

  RewriteGrowthLimits limits_;
  State state_ = State::kName;
  std::string name_;
  unsigned char quote_ = '"';
  ValueKind kind_ = ValueKind::kNone;
  uint64_t length_ = 0;
  bool reference_ = false;
  uint64_t growth_ = 0;
};

}  // namespace

// The length of the text as UTF-8, the form the markup is written in.
uint64_t Utf8Length(const std::u16string& text) {
  uint64_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) n += 4, ++i;  // a pair
    else n += 3;
  }
  return n;
}

RewriteGrowthLimits GrowthLimitsFor(const std::u16string& pageUri, const std::u16string& profilePartName) {
  RewriteGrowthLimits limits;
  limits.colorValue = kContextColorWords + Utf8Length(profilePartName) + kPartNameSlack + kColorNumbers;
  // A reference is resolved against the page's folder (at most the page's own name) and renamed.
  limits.uriGrowth = Utf8Length(pageUri) + kRenameGrowth;
  return limits;
}

HRESULT MeasureRewriteGrowth(IPrintReadStream* markup, const RewriteGrowthLimits& limits, uint64_t* growth) {
  if (!markup || !growth) return E_POINTER;
  *growth = 0;
  GrowthScanner scanner(limits);
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(1u << 16);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (;;) {
    ULONG got = 0;
    BOOL end = FALSE;
    HRESULT hr = markup->ReadBytes(buffer.data(), ULONG(buffer.size()), &got, &end);
    if (FAILED(hr)) return hr;
    scanner.Feed(buffer.data(), got);
    if (end || got == 0) break;
  }
  *growth = scanner.Growth();
  return S_OK;
}

bool PageMayOutgrow(uint64_t pageSize, const RewriteGrowthLimits& limits, uint64_t bound) {
  const uint64_t perAttribute = std::max(limits.colorValue, limits.uriGrowth);
  const uint64_t attributes = pageSize / kShortestAttribute + 1;
  return pageSize + attributes * perAttribute > bound;
}

namespace {
std::u16string MiBText(uint64_t bytes) {
  const std::string n = std::to_string((bytes + (1u << 20) - 1) >> 20);
  return std::u16string(n.begin(), n.end());
}
}  // namespace

HRESULT CheckPageRewriteFits(IFixedPage* page, const std::u16string& pageUri, ColorConverter& converter) {
  if (!page) return E_POINTER;
  ComRef<IPrintReadStream> read;
  HRESULT hr = page->GetStream(read.Out());
  if (SUCCEEDED(hr) && !read) hr = E_FAIL;
  ULONGLONG size = 0;
  if (SUCCEEDED(hr)) hr = read->Seek(0, STREAM_SEEK_END, &size);
  if (FAILED(hr)) return hr;
  Bstr profile;
  hr = converter.GetNewPartName(profile.Out());
  if (FAILED(hr)) return hr;
  const RewriteGrowthLimits limits = GrowthLimitsFor(pageUri, std::u16string(profile.Get(), profile.Length()));
  const uint64_t bound = xpspkg::kMaxHeldPartSize;
  if (!PageMayOutgrow(size, limits, bound)) return S_OK;
  uint64_t growth = 0;
  hr = read->Seek(0, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = MeasureRewriteGrowth(read.Get(), limits, &growth);
  if (FAILED(hr)) return hr;
  if (size + growth <= bound) return S_OK;
  return PostFailure(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), pageUri,
                     u"the page of " + MiBText(size) + u" MiB can grow to " + MiBText(size + growth) +
                         u" MiB when its colours are converted, above the bound of " + MiBText(bound) +
                         u" MiB for a page a filter rewrites (held in memory)");
}
