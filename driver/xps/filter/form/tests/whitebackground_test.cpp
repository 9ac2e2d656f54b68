// The white-background rules: the detector over path data and tilings, the version test, and
// which elements of a page become candidates.
#include <gtest/gtest.h>

#include "whitebackground.h"

namespace {

// Four corners starting at the origin and closed by Z; PathDataAsRectangle expects it to read as x
// 0, y 0, width 595, height 842.
const char16_t kPage[] = u"M 0,0 L 595,0 L 595,842 L 0,842 Z";

TEST(WhiteBackground, Colours) {
  // Six digits, or eight with full opacity, count as white in either letter case.
  for (const char16_t* white : {u"#FFFFFFFF", u"#ffffff", u"#FFFFFF", u"#fFfFfFfF"}) EXPECT_TRUE(WhiteBackgroundDetector::IsWhite(white));
  // One step off full opacity, zero opacity, seven digits, the sc# syntax, a colour name and an
  // empty text are all refused, even where the colour itself would be white.
  for (const char16_t* other : {u"#FEFFFFFF", u"#00FFFFFF", u"#FFFFFFF", u"sc#1,1,1,1", u"White", u""})
    EXPECT_FALSE(WhiteBackgroundDetector::IsWhite(other));
}

// The text must split into four numeric fields, at dots or blanks, with 12 as the first. A
// readable fifth field spoils the match, but one too large to read just ends the split with four
// good fields in hand.
TEST(WhiteBackground, Version12) {
  struct Case {
    const char16_t* text;
    bool v12;
  } cases[] = {
      {u"12.0.6425.1000", true},
      {u"12 0 6425 1000", true},
      {u"12.0.6425", false},
      {u"12.0.6425.1000.1", false},
      {u"14.0.4760.1000", false},
      {u"012.0.1.1", false},  // the first field must be two characters
      {u"12.0.1.99999999999", false},  // out of range before four fields were read
      {u"12.0.1.2.99999999999", true},  // ends the split after four
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v12, WhiteBackgroundDetector::IsPresentationVersion12(c.text)) << c.v12;
}

// Only an axis-parallel outline of exactly four points is a rectangle, whichever corner it starts
// from. In the lower-case case the width is 110 - 10 = 100 and the height 70 - 20 = 50. The 1e999
// coordinates do not fit a double, so that path is refused.
TEST(WhiteBackground, PathDataAsRectangle) {
  struct Case {
    const char16_t* data;
    bool rectangle;
    double x, y, w, h;
  } cases[] = {
      {kPage, true, 0, 0, 595, 842},
      {u"F1 M 0,0 L 595,0 L 595,842 L 0,842 Z", true, 0, 0, 595, 842},
      {u"m 10,20 l 110,20 l 110,70 l 10,70 z", true, 10, 20, 100, 50},  // relative read as absolute
      {u"M 595,842 L 0,842 L 0,0 L 595,0 Z", true, 0, 0, 595, 842},
      {u"M 0,0 L 595,0 L 595,842 L 0,842 L 0,0 Z", false, 0, 0, 0, 0},  // first corner repeated: five
      {u"M 0,0 L 595,10 L 595,842 L 0,842 Z", false, 0, 0, 0, 0},
      {u"M 0,0 C 1,1 2,2 3,3", false, 0, 0, 0, 0},
      {u"M 0,0 L 1e999,0 L 1e999,5 L 0,5 Z", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    WhiteBackgroundRectangle r;
    // ASSERT ends the test here, so the fields of r are not compared after a wrong answer. The
    // message copies the first ten characters of the data, so a new case must have at least ten.
    ASSERT_EQ(c.rectangle, WhiteBackgroundDetector::ReadRectangle(c.data, &r)) << std::string(c.data, c.data + 10);
    if (!c.rectangle) continue;
    EXPECT_EQ(c.x, r.x);
    EXPECT_EQ(c.y, r.y);
    EXPECT_EQ(c.w, r.width);
    EXPECT_EQ(c.h, r.height);
  }
}

// Builds the closed path of a rectangle from its corner and size: Rect(0, 50, 100, 50) gives M
// 0,50 L 100,50 L 100,100 L 0,100 Z.
std::u16string Rect(int x, int y, int w, int h) {
  auto n = [](int v) { std::string s = std::to_string(v); return std::u16string(s.begin(), s.end()); };
  return u"M " + n(x) + u"," + n(y) + u" L " + n(x + w) + u"," + n(y) + u" L " + n(x + w) + u"," + n(y + h) + u" L " + n(x) +
         u"," + n(y + h) + u" Z";
}

struct TilingStep {
  const char16_t* fill;
  int x, y, w, h;
  // The answer expected from the detector for this step, given the steps before it.
  bool dropped;
};

// White rectangles are dropped while they go on tiling the page column by column: downwards first,
// then from the top again at the right edge of the previous column. In the first case the third
// step starts at x = 0 + 100 and y = 0. Where the neighbouring column has an edge at y = 50, a
// cell of height 70 crosses it and is kept, while 40 followed by 10 meets it at 50 and both are
// dropped.
TEST(WhiteBackground, Tilings) {
  struct Tiling {
    const char* label;
    std::vector<TilingStep> steps;
  } tilings[] = {
      {"two columns of two, then a stray one",
       {{u"#FFFFFF", 0, 0, 100, 50, true}, {u"#FFFFFF", 0, 50, 100, 50, true}, {u"#FFFFFF", 100, 0, 100, 50, true},
        {u"#FFFFFF", 100, 50, 100, 50, true}, {u"#FFFFFF", 300, 300, 10, 10, false}}},
      {"second column not at the top", {{u"#FFFFFF", 0, 0, 100, 100, true}, {u"#FFFFFF", 100, 10, 100, 90, false}}},
      {"second column off the right edge", {{u"#FFFFFF", 0, 0, 100, 100, true}, {u"#FFFFFF", 101, 0, 100, 100, false}}},
      {"a row that crosses the previous column's edge",
       {{u"#FFFFFF", 0, 0, 100, 50, true}, {u"#FFFFFF", 0, 50, 100, 50, true}, {u"#FFFFFF", 100, 0, 100, 70, false}}},
      {"a taller first cell of the next column ends above the next edge",
       {{u"#FFFFFF", 0, 0, 100, 50, true}, {u"#FFFFFF", 0, 50, 100, 50, true}, {u"#FFFFFF", 100, 0, 100, 40, true},
        {u"#FFFFFF", 100, 40, 100, 10, true}}},
      {"non-white first rectangle counts for the tiling",
       {{u"#FF000000", 0, 0, 100, 50, false}, {u"#FFFFFF", 0, 0, 100, 50, true}}},
      {"not white", {{u"#FFFFFFFE", 0, 0, 595, 842, false}}},
  };
  // The detector remembers earlier rectangles, so every tiling needs a new one; the steps inside a
  // tiling must share it and run in order.
  for (const auto& t : tilings) {
    WhiteBackgroundDetector detector;
    int index = 0;
    for (const auto& s : t.steps) {
      // Starting from TRUE makes a call that leaves the flag unwritten show up in the steps that
      // expect FALSE.
      BOOL dropped = TRUE;
      // A rectangle that is kept is still S_OK; the answer is in the flag, not in the result code.
      ASSERT_EQ(S_OK, detector.Test(s.fill, Rect(s.x, s.y, s.w, s.h), &dropped));
      EXPECT_EQ(s.dropped, dropped != FALSE) << t.label << " step " << index;
      ++index;
    }
  }
  WhiteBackgroundDetector detector;
  BOOL flag;
  EXPECT_EQ(E_POINTER, detector.Test(u"#FFFFFF", kPage, nullptr));
  EXPECT_EQ(E_INVALIDARG, detector.Test(u"", kPage, &flag));
  EXPECT_EQ(E_INVALIDARG, detector.Test(u"#FFFFFF", u"", &flag));
}

// An element of a small page: its name and attribute names; nullptr ends the page.
struct Element {
  const char16_t* name;
  std::vector<std::u16string> attributes;
  // Handed to the rules by the test in place of a real detector run, so the rules are checked
  // apart from path and colour reading.
  bool white;       // what the detector would say of it
  bool candidate;   // examined
};

// A Path is examined only near the start of the page: resources or a Canvas with just a render
// transform may come before it, but a clip on that Canvas or an earlier text run rules it out.
// Version 12 lifts the limit to one Path and goes on after text.
TEST(WhiteBackground, CandidateRules) {
  struct Page {
    const char* label;
    bool removal, version12;
    std::vector<Element> elements;
  } pages[] = {
      {"first Path", true, false, {{u"Path", {u"Fill", u"Data"}, true, true}}},
      {"without the request", false, false, {{u"Path", {u"Fill", u"Data"}, true, false}}},
      {"after the resources", true, false,
       {{u"FixedPage.Resources", {}, false, false}, {u"ResourceDictionary", {}, false, false}, {u"Path", {u"Fill", u"Data"}, true, true}}},
      {"in a first Canvas with a render transform", true, false,
       {{u"Canvas", {u"RenderTransform"}, false, false}, {u"Path", {u"Fill", u"Data"}, true, true}}},
      {"in a first Canvas with a clip", true, false,
       {{u"Canvas", {u"RenderTransform", u"Clip"}, false, false}, {u"Path", {u"Fill", u"Data"}, true, false}}},
      {"after a text run", true, false, {{u"Glyphs", {u"Fill"}, false, false}, {u"Path", {u"Fill", u"Data"}, true, false}}},
      {"version 12 keeps examining", true, true,
       {{u"Path", {u"Fill", u"Data"}, true, true}, {u"Glyphs", {u"Fill"}, false, false}, {u"Path", {u"Fill", u"Data"}, true, true}}},
      {"not version 12: one only", true, false,
       {{u"Path", {u"Fill", u"Data"}, true, true}, {u"Path", {u"Fill", u"Data"}, true, false}}},
  };
  for (const auto& p : pages) {
    WhiteBackgroundRules rules(p.removal, p.version12);
    rules.OnPageStart();
    int index = 0;
    for (const auto& e : p.elements) {
      // The answer comes at the element's start, before its attributes are reported. The
      // attributes of a Canvas therefore act on the elements after it, as the Clip case shows.
      bool candidate = rules.OnElementStart(e.name);
      for (const auto& a : e.attributes) rules.OnAttribute(a);
      EXPECT_EQ(e.candidate, candidate) << p.label << " element " << index;
      // The outcome is reported just for elements that were candidates, before the next element
      // starts.
      if (candidate) rules.OnTested(e.white);
      ++index;
    }
  }
  // The first argument is the number of attributes: two with both flags set qualify, while a third
  // attribute or a missing flag does not.
  EXPECT_TRUE(WhiteBackgroundRules::QualifiesByAttributes(2, true, true));
  EXPECT_FALSE(WhiteBackgroundRules::QualifiesByAttributes(3, true, true));  // an opacity or a name
  EXPECT_FALSE(WhiteBackgroundRules::QualifiesByAttributes(2, true, false));
}

}  // namespace
