/*
 * Holds sets of page numbers as ranges and parses the texts that list them. The map goes from the
 * first page of a range to its last, and AddRange and RemoveRange keep its ranges sorted, apart
 * and never touching, which lets Contains look at a single range. The parser works without the
 * set: it gives increasing ranges that may touch, such as 2 and 3-4, and adding them to a set
 * joins them.
 */
#include "pagenumberset.h"

#include <iterator>

#include "winerror.h"

void PageNumberSet::AddRange(LONG first, LONG last) {
  if (first < 1 || last < first) return;
  // Merge with every range that overlaps or touches [first, last].
  auto it = m_ranges.upper_bound(first);
  // Only the range starting at or before first can reach it from the left: with 1-3 stored, adding
  // 4-5 finds 3 >= 3 and continues as 1-5.
  if (it != m_ranges.begin()) {
    auto before = std::prev(it);
    if (before->second >= first - 1) {
      first = before->first;
      if (before->second > last) last = before->second;
      it = m_ranges.erase(before);
    }
  }
  // The test for the highest number comes first, as last + 1 would overflow there.
  while (it != m_ranges.end() && (last == 0x7FFFFFFF || it->first <= last + 1)) {
    if (it->second > last) last = it->second;
    it = m_ranges.erase(it);
  }
  m_ranges[first] = last;
}

void PageNumberSet::RemoveRange(LONG first, LONG last) {
  if (last < first) return;
  auto it = m_ranges.upper_bound(first);
  if (it != m_ranges.begin()) --it;
  while (it != m_ranges.end() && it->first <= last) {
    LONG a = it->first, b = it->second;
    if (b < first) {
      ++it;
      continue;
    }
    // The parts outside the removed span go back in: 1-30 without 10-19 leaves 1-9 and 20-30.
    // Since b > last, last + 1 cannot overflow.
    it = m_ranges.erase(it);
    if (a < first) m_ranges[a] = first - 1;
    if (b > last) m_ranges[last + 1] = b;
  }
}

void PageNumberSet::Remove(LONG number) { RemoveRange(number, number); }

bool PageNumberSet::Contains(LONG number) const {
  // The range before the first one that starts after the number is the only one that can hold it.
  auto it = m_ranges.upper_bound(number);
  if (it == m_ranges.begin()) return false;
  --it;
  return number >= it->first && number <= it->second;
}

PageRangeList PageNumberSet::Ranges() const { return PageRangeList(m_ranges.begin(), m_ranges.end()); }

namespace {
// A decimal number of 1 to 2147483647 filling the token.
bool ParseNumber(const std::u16string& token, LONG* value) {
  // Ten digits fit easily in 64 bits, so the sum cannot overflow; 2147483648 passes here and fails
  // the range test below.
  if (token.empty() || token.size() > 10) return false;
  long long v = 0;
  for (char16_t c : token) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  if (v < 1 || v > 0x7FFFFFFF) return false;
  *value = static_cast<LONG>(v);
  return true;
}
}  // namespace

// Accepts only strictly increasing pages, and on refusal leaves the list empty rather than half
// filled.
HRESULT ParsePageNumberList(const std::u16string& text, PageRangeList* ranges) {
  if (!ranges) return E_POINTER;
  ranges->clear();
  auto refuse = [&] {
    ranges->clear();
    return E_INVALIDARG;
  };
  if (text.empty() || text[0] == u',' || text.find(u",,") != std::u16string::npos) return refuse();
  if (text.find_first_not_of(u"-,0123456789") != std::u16string::npos) return refuse();
  LONG highest = 0;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(u',', start);
    std::u16string token = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    size_t dash = token.find(u'-');
    LONG a = 0, b = 0;
    if (dash == std::u16string::npos) {
      // A trailing comma, as in "1,", leaves an empty last token, which ParseNumber refuses.
      if (!ParseNumber(token, &a) || a <= highest) return refuse();
      b = a;
    } else {
      if (token.find(u'-', dash + 1) != std::u16string::npos) return refuse();
      if (!ParseNumber(token.substr(0, dash), &a) || !ParseNumber(token.substr(dash + 1), &b)) return refuse();
      // A range must rise, so "2-2" is refused although "2" is accepted.
      if (a <= highest || b <= a) return refuse();
    }
    ranges->emplace_back(a, b);
    highest = b;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return S_OK;
}
