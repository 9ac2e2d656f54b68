#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "xmlsecureparse.h"

namespace {

using qxvxml::AttributeCountGuard;
using qxvxml::kMaxAttributesPerElement;
using qxvxml::ParseFailure;

// n attributes, each on a line of its own.
std::string Attributes(size_t n, const char* value) {
  std::string out;
  char one[96];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(one, sizeof one, "\n a%zu=%s", i, value);
    out += one;
  }
  return out;
}

std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

struct Verdict {
  bool accepted = true;
  long line = 0;
  std::string reason;
};

Verdict FeedInChunks(const std::string& doc, size_t chunk) {
  AttributeCountGuard guard;
  ParseFailure failure;
  for (size_t at = 0; at < doc.size(); at += chunk) {
    size_t n = std::min(chunk, doc.size() - at);
    if (!guard.Feed(doc.data() + at, n, failure)) return {false, failure.line, failure.reason};
  }
  return {};
}

struct Case {
  const char* what;
  std::string doc;
  bool accepted;
  long line;  // of the refused element's first attribute over the bound
};

std::vector<Case> Cases() {
  const size_t bound = kMaxAttributesPerElement;
  // Five lines come before the element's first attribute, which sits on line 6.
  const std::string prelude = "<?xml version='1.0'?>\n<r>\n<!-- a\nb -->\n<c";
  const long overLine = long(bound) + 6;
  const std::string lookalikes(bound + 5, '=');
  const std::string tricky = "'a>b<c=d\"e'";  // a single-quoted value holding '>', '<', '=' and '"'
  return {
      {"at the bound", prelude + Attributes(bound, "'v'") + "/></r>", true, 0},
      {"one over the bound", prelude + Attributes(bound + 1, "'v'") + "/></r>", false, overLine},
      {"at the bound, values holding markup", prelude + Attributes(bound, tricky.c_str()) + "/></r>", true, 0},
      {"one over, values holding markup", prelude + Attributes(bound + 1, "\"x>y<z='q'\"") + "/></r>", false, overLine},
      {"one over in UTF-16", Utf16Le(prelude + Attributes(bound + 1, "'v'") + "/></r>"), false, overLine},
      {"look-alikes in a comment with near-closings",
       "<r><!-- - -- -> <x " + lookalikes + "> ---><x/>\n</r>", true, 0},
      {"look-alikes in CDATA with near-closings",
       "<r><![CDATA[ ] ]] ]>  <x " + lookalikes + "> ]]]><x/></r>", true, 0},
      {"look-alikes in a processing instruction with near-closings",
       "<?pi a=\"?> <r>\n<?pi ? > <x " + lookalikes + " ?" "?><x/></r>", true, 0},
      {"look-alikes in a DOCTYPE and a declaration",
       "<!DOCTYPE r [<!ENTITY e \"" + lookalikes + "\">]><!x " + lookalikes + "><!><r/>", true, 0},
      {"look-alikes in text", "<r>" + lookalikes + "</r><r/>", true, 0},
      {"an over-full element after each kind of construct",
       "<r a='<!--'><!-- x --><![CDATA[y]]><?p z?><!DOCTYPE q>\n<c" + Attributes(bound + 1, "\"v\"") + "/></r>",
       false, long(bound) + 3},
      {"bounds counted per element", "<r" + Attributes(bound, "'v'") + "><c" + Attributes(bound, "'v'") + "/></r>",
       true, 0},
  };
}

// The guard's decisions do not depend on how the markup is cut into chunks: every chunk size
// gives the verdict of one whole feed, and that verdict is the expected one, with the line of
// the refused attribute.
TEST(AttributeCountGuard, SameVerdictForEveryChunkSize) {
  for (const Case& c : Cases()) {
    Verdict whole = FeedInChunks(c.doc, c.doc.size());
    ASSERT_EQ(whole.accepted, c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(whole.line, c.line) << c.what;
      EXPECT_NE(whole.reason.find("more than " + std::to_string(kMaxAttributesPerElement) + " attributes"),
                std::string::npos)
          << c.what;
    }
    for (size_t chunk = 1; chunk <= 300; ++chunk) {
      Verdict cut = FeedInChunks(c.doc, chunk);
      ASSERT_EQ(cut.accepted, whole.accepted) << c.what << ", chunks of " << chunk;
      ASSERT_EQ(cut.line, whole.line) << c.what << ", chunks of " << chunk;
    }
  }
}

}  // namespace
