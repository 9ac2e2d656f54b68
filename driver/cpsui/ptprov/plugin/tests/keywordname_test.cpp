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

// Names are widened as the ANSI code page converts them, in code pages whose upper halves and
// lead bytes differ: plain names unit by unit, names with other characters through the code page.
TEST(KeywordNodeName, WidenedAsTheAnsiCodePageConvertsThem) {
  const char* const names[] = {"PageZVdmPaperSize", "Weight50_61", "1StapleLeftTop", "", "a b", "x-y.z",
                               "Yen\\Sign", "Tilde~", "PageZVdm\xe9", "\x82\xa0", "Mixed_\x81\x40"};
  for (UINT codePage : {1252u, 1251u, 932u, 936u, 949u}) {
    QxvSetAnsiCodePage(codePage);
    for (const char* name : names) {
      const std::string text(name);
      std::u16string expected(text.size() + 1, u'\0');
      int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, expected.data(), int(expected.size()));
      expected.resize(n > 0 ? size_t(n - 1) : 0);
      EXPECT_EQ(Widen(text), expected) << codePage << " " << name;
    }
  }
  QxvSetAnsiCodePage(0);
}

}  // namespace
