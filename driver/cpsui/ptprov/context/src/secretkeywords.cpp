/*
 * Matches a keyword against one fixed list by exact, case-sensitive comparison; a null keyword is
 * never found.
 */
#include "secretkeywords.h"

#include <cstring>

namespace {
constexpr const char* kCipherTextKeywords[] = {
    "JobZVdmAuthenticationServerExpenseCodePasswordText",
};
}  // namespace

bool IsCipherTextKeyword(const char* keyword) {
  if (!keyword) return false;
  for (const char* k : kCipherTextKeywords)
    if (std::strcmp(k, keyword) == 0) return true;
  return false;
}
