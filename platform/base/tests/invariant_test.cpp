#include "qxvinvariant.h"

#include <gtest/gtest.h>

namespace {

// A kept invariant costs nothing but its test; a broken one ends the process with what was relied
// on and where, in release builds as in debug ones.
TEST(Invariant, KeptPassesBrokenEndsTheProcessSayingWhat) {
  int checked = 0;
  QXV_INVARIANT(++checked == 1, "evaluated once");
  EXPECT_EQ(checked, 1);
  EXPECT_DEATH(QXV_INVARIANT(checked == 2, "the count is two"),
               "invariant_test\\.cpp:[0-9]+: invariant broken: the count is two");
}

}  // namespace
