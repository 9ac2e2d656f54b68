// The template language: key rows, quoting and escapes, placeholders, the omit marker, the
// escaping of values and the buffer limits, as one table of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport.h"

using namespace jobcmdtest;

namespace {

// One row of the table. Each pair in values is a placeholder NAME and the text the formatter
// answers for it; a NAME left out answers an empty text. An empty failing means that no formatter
// call fails.
struct Case {
  const char* what;
  std::string text;
  std::vector<std::pair<std::string, std::string>> values;
  std::string failing;  // a NAME whose formatter answers 0
  std::string written;
  int answer;
};

// Each ampersand escapes to the five bytes of "&amp;", so one value gives 2,000 bytes, within the
// 2,047 allowed for a value. Two would make 4,000 and still fit the fragment's 4,095; the case
// that must fail therefore uses three, 6,000 bytes.
const std::string k400Amp(400, '&');

TEST(TemplateLanguage, Table) {
  const std::vector<Case> cases = {
      {"escaped quotes around a value", "\"<a v=\\\"%s{UI(X),,,}\\\"/>\"", {{"X", "hi"}}, "", "<a v=\"hi\"/>", 1},
      {"hex escape 41", "\"\\x41\"", {}, "", "A", 1},
      {"hex escape with a non-digit half", "\"\\x4G\"", {}, "", "@", 1},
      {"line feed, carriage return, backslash and another character", "\"a\\nb\\rc\\\\d\\qe\"", {}, "", "a\nb\rc\\dqe", 1},
      {"text without quotes", "abc", {}, "", "abc", 1},
      {"a backslash at the very end ends the copy", "\"ab\\", {}, "", "ab", 1},
      {"what follows the closing quote is not body", "\"ab\"cd", {}, "", "ab", 1},
      {"omit marker and an empty value", "\"<a>%s{UI(E),,,}</a>\"/OMIT", {}, "", "", 1},
      {"no omit marker and an empty value", "\"<a>%s{UI(E),,,}</a>\"", {}, "", "<a></a>", 1},
      {"omit marker and a value", "\"<a>%s{UI(X),,,}</a>\"/OMIT", {{"X", "v"}}, "", "<a>v</a>", 1},
      {"a slash inside the body does not start the marker", "\"a\\/b%s{UI(E),,,}\"/OMIT", {}, "", "", 1},
      {"the first slash after the quote decides", "\"a%s{UI(E),,,}\" /x /OMIT", {}, "", "a", 1},
      {"a leading placeholder with an empty value", "\"%s{UI(E),,,}rest\"", {}, "", "rest", 1},
      {"less-than, ampersand and greater-than", "\"%s{UI(X),,,}\"", {{"X", "a<b&c>d"}}, "", "a&lt;b&amp;c&gt;d", 1},
      {"quotes and apostrophes are escaped", "\"%s{UI(X),,,}\"", {{"X", "say \"hi\" it's"}}, "",
       "say &quot;hi&quot; it&apos;s", 1},
      {"controls are dropped, tab, line feed and return kept as references", "\"%s{UI(X),,,}\"",
       {{"X", "a\x01\x1f\tb\nc\rd\x7f"}}, "", "a&#9;b&#10;c&#13;d\x7f", 1},
      {"U+FFFE and U+FFFF are dropped", "\"%s{UI(X),,,}\"", {{"X", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c"}}, "", "abc", 1},
      {"an empty job id drops the whole fragment", "\"<a>%s{UI(DriverJobId_XPS),,,}</a>\"", {}, "", "", 0},
      {"a job id is written", "\"<a>%s{UI(DriverJobId_XPS),,,}</a>\"", {{"DriverJobId_XPS", "42"}}, "", "<a>42</a>", 1},
      {"a lone percent sign ends expansion", "\"50% %s{UI(X),,,}\"", {{"X", "v"}}, "", "50% %s{UI(X),,,}", 1},
      {"a percent sign after a placeholder", "\"%s{UI(X),,,} 5%\"", {{"X", "v"}}, "", "v 5%", 1},
      {"an unknown namespace placeholder is empty", "\"<%s{NS(other)}a/>\"", {}, "", "<a/>", 1},
      {"a placeholder without its brace fails", "\"<a>%s{UI(X),,,</a>\"", {{"X", "v"}}, "", "", 0},
      {"a failing formatter with a value fails", "\"<a>%s{UI(X),,,}</a>\"", {{"X", "v"}}, "X", "", 0},
      {"a failing formatter without a value is empty", "\"<a>%s{UI(X),,,}</a>\"", {}, "X", "<a></a>", 1},
      {"a value of 511 characters is kept", "\"[%s{UI(X),,,}]\"", {{"X", std::string(511, 'x')}}, "",
       "[" + std::string(511, 'x') + "]", 1},
      {"a value of 600 characters becomes empty", "\"[%s{UI(X),,,}]\"", {{"X", std::string(600, 'x')}}, "", "[]", 1},
      {"a value that escapes beyond 2,047 bytes fails", "\"[%s{UI(X),,,}]\"", {{"X", std::string(410, '&')}}, "", "", 0},
      {"an escaped value of 2,000 bytes fits", "\"%s{UI(X),,,}\"", {{"X", k400Amp}}, "",
       [] { std::string s; for (int i = 0; i < 400; ++i) s += "&amp;"; return s; }(), 1},
      {"the expanded fragment may not pass 4,095 bytes", "\"%s{UI(X),,,}%s{UI(X),,,}%s{UI(X),,,}\"", {{"X", k400Amp}}, "",
       "", 0},
      {"two placeholders", "\"<a x=\\\"%s{UI(X),,,}\\\" y=\\\"%s{UI(Y),,,}\\\"/>\"", {{"X", "1"}, {"Y", "2"}}, "",
       "<a x=\"1\" y=\"2\"/>", 1},
      {"a value is text: its namespace placeholder stays as written", "\"%s{UI(X),,,}\"", {{"X", "%s{NS(mspsk)}A"}}, "",
       "%s{NS(mspsk)}A", 1},
      {"an empty text writes nothing", "", {}, "", "", 1},
  };
  for (const Case& c : cases) {
    // A scope for each case, since its constructor empties the formatter's values: a value or a
    // failing NAME from one row cannot reach the next. It has to come before the two lines that
    // fill them.
    ExpansionScope scope;
    for (const auto& [name, value] : c.values) Values().values[name] = value;
    // The check matters because the formatter uses the empty name for a placeholder without
    // parentheses; marking "" as failing would make those answer 0.
    if (!c.failing.empty()) Values().failing[c.failing] = true;
    int answer = -1;
    std::string written = Expand(c.text, &answer);
    // EXPECT lets the remaining rows run after a mismatch. The stream is compared for the rows
    // that answer 0 too, so they also prove that nothing was written before the failure.
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
  }
}

// The table cannot hold this case, because Expand passes the c_str() of a string, which is never
// null. The two differ: an empty text answers 1, a null one 0.
TEST(TemplateLanguage, NullTextAnswersZero) {
  ExpansionScope scope;
  ComRef<IStream> stream = MemoryStream();
  EXPECT_EQ(ExpandTemplateText(nullptr, 0, nullptr, nullptr, stream.Get(), nullptr), 0);
}

TEST(TemplateLanguage, KeyRowsJoinTheirRows) {
  ExpansionScope scope;
  // The quoted body opens in A's text and closes in C's, so only the joined rows form a whole
  // fragment. K lists "A", "", "B", " C" and "C", which gives a, b, blank and c in that order.
  char a[64] = "\"<a>", b[64] = "%s{UI(X),,,}", c[64] = "</a>\"", list[64] = "A,,B, C,C", blank[64] = "never";
  char empty[1] = "";
  JobCommandRow rows[] = {{"A", a}, {"B", b}, {"C", c}, {"K", list}, {" C", blank}, {"", empty}};
  Values().values["X"] = "v";
  // The empty item is skipped; " C" is a key of its own, looked up with its blank.
  EXPECT_EQ(JoinKeyRow(rows, "K"), std::string("\"<a>%s{UI(X),,,}never</a>\""));
  ComRef<IStream> stream = MemoryStream();
  EXPECT_TRUE(ExpandJobCommand(nullptr, 0, nullptr, rows, "K", stream.Get(), nullptr));
  EXPECT_EQ(StreamText(stream.Get()), "<a>vnever</a>");
  // The row texts are left as they were.
  EXPECT_STREQ(rows[3].text, "A,,B, C,C");
  // A missing key writes nothing.
  ComRef<IStream> none = MemoryStream();
  // Keys are compared with their case, so "k" does not find the row "K". The answer is still true:
  // a missing key is not a failure.
  EXPECT_TRUE(ExpandJobCommand(nullptr, 0, nullptr, rows, "k", none.Get(), nullptr));
  EXPECT_EQ(StreamText(none.Get()), "");
}

TEST(TemplateLanguage, NamespacePlaceholdersInRowsTakeTheDocumentPrefixes) {
  ExpansionScope scope;
  // Set after the scope, whose constructor would otherwise put back "psf:" and "zv:".
  SetNamespacePrefix(kNsMspsf, u"p1:");
  SetNamespacePrefix(kNsZvpse, u"ns0001:");
  char row[128] = "\"<%s{NS(mspsf)}Feature name=\\\"%s{NS(zvpse)}G\\\"/>\"";
  char empty[1] = "";
  // The cast drops the literal's const. It relies on the expansion leaving row texts unwritten,
  // which the test of the key rows checks.
  JobCommandRow rows[] = {{"r", row}, {"K", (char*)"r"}, {"", empty}};
  ComRef<IStream> stream = MemoryStream();
  ExpandJobCommand(nullptr, 0, nullptr, rows, "K", stream.Get(), nullptr);
  EXPECT_EQ(StreamText(stream.Get()), "<p1:Feature name=\"ns0001:G\"/>");
}

// The UTF-8 replacement against the wide one, and against hand-worked results, under prefixes
// of every form a document or a caller can set: with a colon, without, empty, with the
// characters that begin and end a placeholder, and beyond ASCII.
TEST(TemplateLanguage, NamespacePlaceholdersInUtf8TextAsInWideText) {
  ExpansionScope scope;
  // The prefixes in set are indexed by the kNs constants, and the index is also the order of
  // replacement. Every round sets all kNsCount of them, so none is left over from the round
  // before.
  struct Prefixes {
    const char* what;
    std::u16string set[kNsCount];
  };
  const Prefixes prefixes[] = {
      {"declared prefixes", {u"zv:", u"psk:", u"psf:", u"xsi:", u"xsd:", u"ns0000:"}},
      {"a prefix without its colon", {u"psk", u"psk:", u"psf:", u"xsi:", u"xsd:", u"d:"}},
      {"undeclared prefixes", {u"", u"psk:", u"psf:", u"", u"", u""}},
      {"a prefix that closes a placeholder", {u"zv:", u"p}:", u"psf:", u"%s{NS(w3xs)}:", u"xsd:", u"d:"}},
      {"a prefix beyond ASCII", {u"z\u00e9:", u"psk:", u"psf:", u"xsi:", u"xsd:", u"d:"}},
  };
  // The fourth text nests one placeholder in the name of another. Under an empty inner prefix the
  // outer one becomes complete only during the replacement, which is where the order of the kinds
  // shows.
  const char* texts[] = {
      "<%s{NS(mspsf)}Feature name=\"%s{NS(zvpse)}Staple\"/>",
      "%s{NS(zvpse)}%s{NS(mspsk)}%s{NS(mspsf)}%s{NS(w3xsi)}%s{NS(w3xs)}%s{NS(zvpsd)}",
      "100% of %s{NS(other)} and %s{NS(mspsk",
      "%s{NS(ms%s{NS(zvpse)}psk)}|%s{NS(%s{NS(w3xs)}mspsk)}",
      "caf\xc3\xa9 %s{NS(mspsk)}",
      "%%s{NS(mspsf)}%",
      "no placeholder",
      "",
  };
  for (const Prefixes& p : prefixes) {
    SCOPED_TRACE(p.what);
    for (int k = 0; k < kNsCount; ++k) SetNamespacePrefix(k, p.set[k]);
    for (const char* text : texts) {
      SCOPED_TRACE(text);
      const size_t length = std::strlen(text);
      // The wide replacement serves as the reference: the text goes to UTF-16, is replaced there
      // and comes back as UTF-8, and the direct UTF-8 replacement must give the same bytes.
      std::u16string wide = FromCodePage(CP_UTF8, text, length);
      ReplaceNamespacePlaceholders(wide);
      const std::string replaced = ReplaceNamespacePlaceholdersUtf8(text, length);
      EXPECT_EQ(replaced, ToCodePage(CP_UTF8, wide));
      // A head cut where it may be replaces to the start of the whole replacement.
      for (size_t want = 0; want <= length; ++want) {
        // The cut may move past want but not before it. In "<%s{NS(mspsf)}Feature", a head of 4
        // bytes would end inside the placeholder and stay "<%s{", while the whole text begins
        // "<psf:" under the declared prefixes.
        const size_t cut = NamespacePlaceholderCut(text, length, want);
        // ASSERT, because a cut beyond length would let the replacement below read past the end of
        // the text.
        ASSERT_GE(cut, want);
        ASSERT_LE(cut, length);
        EXPECT_EQ(replaced.substr(0, ReplaceNamespacePlaceholdersUtf8(text, cut).size()),
                  ReplaceNamespacePlaceholdersUtf8(text, cut));
      }
    }
  }
  // A placeholder that an empty prefix completes is replaced by a later kind, not an earlier one.
  const std::u16string joined[kNsCount] = {u"", u"psk:", u"psf:", u"xsi:", u"", u"d:"};
  for (int k = 0; k < kNsCount; ++k) SetNamespacePrefix(k, joined[k]);
  const std::string text = "%s{NS(ms%s{NS(zvpse)}psk)}|%s{NS(%s{NS(w3xs)}mspsk)}|%s{NS(mspsf)}|%";
  // Kind 0, zvpse, is empty and turns the first part into "%s{NS(mspsk)}", which kind 1 then
  // replaces with "psk:". In the second part the empty prefix is w3xs, kind 4; mspsk has had its
  // turn by then, so the completed placeholder stays.
  EXPECT_EQ(ReplaceNamespacePlaceholdersUtf8(text.data(), text.size()), "psk:|%s{NS(mspsk)}|psf:|%");
  const std::u16string declared[kNsCount] = {u"zv:", u"psk:", u"psf:", u"xsi:", u"xsd:", u"d:"};
  for (int k = 0; k < kNsCount; ++k) SetNamespacePrefix(k, declared[k]);
  // With prefixes that are not empty, the inserted text becomes part of the outer name. "mszv:psk"
  // and "xsd:mspsk" name no kind, so both outer placeholders stay as written.
  EXPECT_EQ(ReplaceNamespacePlaceholdersUtf8(text.data(), text.size()), "%s{NS(mszv:psk)}|%s{NS(xsd:mspsk)}|psf:|%");
}

TEST(TemplateLanguage, WriteValueText) {
  char out[32];
  // The filler shows what the call wrote: without a terminator of its own, the text would run on
  // into the z's.
  std::memset(out, 'z', sizeof(out));
  // The text is a, two backslashes, b, one backslash, c. The pair becomes a carriage return and
  // line feed; the single one is kept.
  WriteValueText("a\\\\b\\c", FALSE, out, sizeof(out));
  EXPECT_STREQ(out, "a\r\nb\\c");
  // Cut at the size; not terminated when the text fills it.
  std::memset(out, 'z', sizeof(out));
  WriteValueText("abcdef", FALSE, out, 3);
  // The three characters use up the size, so the fourth byte is still the filler and not a
  // terminator.
  EXPECT_EQ(std::string(out, 4), "abcz");
  // Code page 1252 to UTF-8.
  WriteValueText("caf\xE9", TRUE, out, sizeof(out));
  // One byte, E9, becomes the two bytes C3 A9, so converted text can need more room than its
  // source.
  EXPECT_STREQ(out, "caf\xC3\xA9");
}

TEST(TemplateLanguage, UnquoteReportsTheEndOfTheBody) {
  char out[16];
  size_t end = 0;
  EXPECT_EQ(UnquoteTemplateText("\"a\\\"b\"/OMIT", out, sizeof(out), &end), 3);
  EXPECT_STREQ(out, "a\"b");
  // The end is an offset into the source, not the output: quote, a, backslash, quote, b and quote
  // are 6 characters, which puts it on the slash of the marker.
  EXPECT_EQ(end, 6u);
  // The destination holds at most capacity - 1 characters.
  EXPECT_EQ(UnquoteTemplateText("\"abcdefgh\"", out, 4, &end), 3);
  EXPECT_STREQ(out, "abc");
}

// The body read over every head of a text: what a head gives is the start of what the whole
// text gives, and all of it whenever the head does not say it ran out.
TEST(TemplateLanguage, BodyReadOverAHeadIsTheStartOfTheWholeBody) {
  const char* texts[] = {
      "\"a\\\"b\"/OMIT", "\"\\x41\\x4", "\"ab\\", "\"a\\nb\\rc\\qd\"", "no quotes at all", "\"", "", "\"x\\x0\"",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const size_t length = std::strlen(text);
    char whole[64];
    size_t wholeEnd = 0;
    const int n = UnquoteTemplateText(text, whole, sizeof(whole), &wholeEnd);
    for (size_t head = 0; head <= length; ++head) {
      SCOPED_TRACE(head);
      // The last argument is true only for the head that is the whole text. Shorter heads may stop
      // within an escape or before the closing quote.
      TemplateBodyReader reader(text, head, head == length);
      std::string read;
      for (char c; reader.Next(&c);) read += c;
      EXPECT_EQ(read, std::string(whole, n).substr(0, read.size()));
      // A head that ran out is held only to the start check above. One that did not must give the
      // whole body and the same end offset, even if the text goes on after its closing quote.
      if (!reader.Truncated()) {
        EXPECT_EQ(read, std::string(whole, n));
        EXPECT_EQ(reader.End(), wholeEnd);
      }
    }
  }
}

TEST(TemplateLanguage, CutAtAccelerator) {
  std::u16string s = u"Staple (&S)";
  CutAtAccelerator(s);
  // The cut falls at the parenthesis, and the blank before it stays.
  EXPECT_EQ(s, u"Staple ");
}

}  // namespace
