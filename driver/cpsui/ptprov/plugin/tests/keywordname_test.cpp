// A keyword node's wide name: its name in the ANSI code page, converted again whenever the name
// or the code page changed.
#include <gtest/gtest.h>

#include <string>

#include "keywordnodes.h"
#include "winnls.h"

namespace {

TEST(KeywordNodeName, FollowsTheNameAndTheAnsiCodePage) {
  COptionKeyword node;
  node.Init("PageZVdm\xe9", 1, 0);
  struct Step {
    UINT codePage;
    const char* name;
    std::u16string wide;
  } steps[] = {
      {1252, "PageZVdm\xe9", u"PageZVdm\u00e9"},
      {1252, "PageZVdm\xe9", u"PageZVdm\u00e9"},  // asked again
      {1251, "PageZVdm\xe9", u"PageZVdm\u0439"},  // the same byte in another code page
      {1251, "PageZVdmPlain", u"PageZVdmPlain"},
      {1252, "PageZVdm\xe9", u"PageZVdm\u00e9"},
  };
  for (const Step& step : steps) {
    QxvSetAnsiCodePage(step.codePage);
    node.name = step.name;
    EXPECT_EQ(node.WideName(), step.wide) << step.codePage << " " << step.name;
    EXPECT_EQ(node.WideName(), Widen(step.name));
  }
  QxvSetAnsiCodePage(0);
}

}  // namespace
