// Option keywords of rules turned into option numbers, with and without the per-run cache.
#include <gtest/gtest.h>

#include "rule_fixture.h"
#include "ruleevaluation.h"

namespace {

class OptionNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    paper = items.Add({u"PaperSize", u"", {"A4", "A5", "Letter"}});
    copies = items.Add({u"Copies", u"", {}, 0, true, 4});  // numeric edit
    nolist = items.Add({u"Comment", u"", {}});
    ASSERT_TRUE(CreateOptionLookupCache(&cache));
  }
  FixtureItems items;
  OptionLookupCache cache;
  LONG paper = 0, copies = 0, nolist = 0;
};

TEST_F(OptionNumbers, SpecialKeywordsAndPositions) {
  struct Case {
    const char16_t* keyword;
    LONG item;
    LONG number;
  } cases[] = {
      {u"A4", 0, 0},
      {u"Letter", 0, 2},
      {u"letter", 0, 2},  // option keys are compared without regard to case
      {u"B5", 0, OPTION_NUMBER_UNKNOWN},
      {u"A", 0, OPTION_NUMBER_UNKNOWN},  // whole keys only
      {u"", 0, OPTION_NUMBER_EMPTY},
      {u"DefaultPaper", 0, OPTION_NUMBER_DEFAULT_PAPER},
      {u"UserPaper", 0, OPTION_NUMBER_USER},
      {u"UserLongLengthPaper", 0, OPTION_NUMBER_USER_LONG},
      {u"UserLargePaper", 0, OPTION_NUMBER_USER_LARGE},
      {u"userpaper", 0, OPTION_NUMBER_UNKNOWN},  // the special words are exact
      {u"UserPaper", 2, OPTION_NUMBER_USER},     // without looking at the option list
      {u"A4", 2, OPTION_NUMBER_UNKNOWN},         // no option list
      {u"25", 1, 25},                            // numeric edit: the number written
      {u"-3", 1, -3},
      {u"", 1, OPTION_NUMBER_EMPTY},
      {u"A4", 7, OPTION_NUMBER_UNKNOWN},  // no such item
  };
  for (OptionLookupCache* c : {static_cast<OptionLookupCache*>(nullptr), &cache}) {
    for (const Case& k : cases)
      EXPECT_EQ(LookupOptionNumber(items, c, k.keyword, k.item), k.number)
          << std::string(k.keyword, k.keyword + std::char_traits<char16_t>::length(k.keyword)) << " item "
          << k.item << (c ? " cached" : "");
  }
}

TEST_F(OptionNumbers, CacheKeepsTheFirstAnswerAndTheCallersSpelling) {
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"letter", paper), 2);
  // Changing the list afterwards shows which answers come from the cache.
  items.items[paper].options = {"Letter", "A4", "A5"};
  items.RebuildLists();
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"letter", paper), 2);
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"Letter", paper), 0);  // another spelling is another key
  EXPECT_EQ(LookupOptionNumber(items, nullptr, u"letter", paper), 0);

  size_t used = 0;
  for (const OptionLookupSlot& s : cache.slots)
    if (s.keyword[0]) {
      ++used;
      if (s.length == 6 && s.keyword[0] == u'l') {
        EXPECT_EQ(s.optionNumber, 2);
      }
    }
  EXPECT_EQ(used, 2u);
}

TEST_F(OptionNumbers, UnknownKeywordsAreNeverCached) {
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"B5", paper), OPTION_NUMBER_UNKNOWN);
  items.items[paper].options.push_back("B5");
  items.RebuildLists();
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"B5", paper), 3);
}

TEST_F(OptionNumbers, CollidingKeywordsBothAnswerCorrectly) {
  // "A5" and "5A" add up to the same sum for one item: they share a slot.
  items.items[paper].options = {"A5", "5A"};
  items.RebuildLists();
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"A5", paper), 0);
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"5A", paper), 1);
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"A5", paper), 0);
  // The second one is looked up in the list every time.
  items.items[paper].options = {"5A", "A5"};
  items.RebuildLists();
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"5A", paper), 0);
  EXPECT_EQ(LookupOptionNumber(items, &cache, u"A5", paper), 0);  // cached answer stands
}

TEST_F(OptionNumbers, KeywordsBeyondAKeyLengthAreNotFound) {
  const std::u16string base(32, u'k');
  items.items[paper].options = {std::string(31, 'k')};
  items.RebuildLists();
  EXPECT_EQ(LookupOptionNumber(items, &cache, std::u16string(31, u'k').c_str(), paper), 0);
  // A 32-character keyword is not in the list (keys hold 31); it must not take the cached answer.
  EXPECT_EQ(LookupOptionNumber(items, &cache, base.c_str(), paper), OPTION_NUMBER_UNKNOWN);
}

}  // namespace
