// The pointer list: each pointer held once in the order added, found by identity, emptied by
// Clear; and the walk's instance answering the rule-restricted question.
#include <gtest/gtest.h>

#include <vector>

#include "pointerlist.h"
#include "ruleapply.h"

namespace {

std::vector<const void*> Contents(const PointerList& list) {
  std::vector<const void*> out;
  for (const PointerList::Node* n = list.First(); n; n = n->next) out.push_back(n->pointer);
  return out;
}

TEST(PointerList, KeepsEachPointerOnceInTheOrderAdded) {
  int a = 0, b = 0, c = 0;
  PointerList list;
  EXPECT_EQ(list.Find(&a), nullptr);
  list.AddUnique(&b);
  list.AddUnique(&a);
  list.AddUnique(&b);
  list.AddUnique(&c);
  list.AddUnique(&a);
  EXPECT_EQ(Contents(list), (std::vector<const void*>{&b, &a, &c}));
  const PointerList::Node* found = list.Find(&a);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pointer, &a);
  EXPECT_EQ(found->next->pointer, &c);
  // A null pointer is found only once it was added.
  EXPECT_EQ(list.Find(nullptr), nullptr);
  list.AddUnique(nullptr);
  ASSERT_NE(list.Find(nullptr), nullptr);
  EXPECT_EQ(Contents(list).size(), 4u);
}

TEST(PointerList, ClearEmptiesTheListAndItFillsAgainAfterwards) {
  int a = 0, b = 0;
  PointerList list;
  list.Clear();
  EXPECT_EQ(list.First(), nullptr);
  list.AddUnique(&a);
  list.AddUnique(&b);
  list.Clear();
  list.Clear();
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Find(&a), nullptr);
  // The last node went with the rest: a new pointer starts the list afresh.
  list.AddUnique(&b);
  EXPECT_EQ(Contents(list), (std::vector<const void*>{&b}));
}

TEST(PointerList, TheWalksInstanceAnswersWhetherARuleMarkedAnEntry) {
  OptionEntry first{}, second{};
  ClearRuleRestrictedEntries();
  AddRuleRestrictedEntry(&first);
  AddRuleRestrictedEntry(&first);
  AddRuleRestrictedEntry(nullptr);  // nothing to remember
  EXPECT_TRUE(IsRuleRestrictedEntry(&first));
  EXPECT_FALSE(IsRuleRestrictedEntry(&second));
  EXPECT_EQ(Contents(RuleRestrictedEntries()), (std::vector<const void*>{&first}));
  ClearRuleRestrictedEntries();
  EXPECT_FALSE(IsRuleRestrictedEntry(&first));
}

}  // namespace
