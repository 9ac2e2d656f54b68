// Colour values: classification, reading, white and transparent, black and the written forms,
// over a table of colour texts as page markup holds them.
#include <gtest/gtest.h>

#include <memory>

#include "colorvalue.h"

namespace {

// Each row drives two stages. `classified` is the result wanted from both ClassifyColorValue and
// CreateColorValue, and `parsed` is the result of Parse on the object made. A row that fails to
// classify, or whose kind is NotAColor, ends after the first stage, so its remaining fields are
// only fillers.
struct ColorCase {
  const char16_t* text;
  HRESULT classified;
  ColorValueKind kind;  // when classified
  HRESULT parsed;       // when an object was made
  bool white, transparent;
  const char16_t* blackened;  // Format after SetBlack (null: not checked)
};

// Classification is looser than Parse: "#FFF" counts as Srgb and then fails to parse. For
// ContextColor the count of numbers decides: five give ContextCmyk, four or nine give ContextN,
// two or ten give NotAColor with S_OK, and none at all gives E_FAIL. SetBlack keeps the alpha, so
// "#80FF0000" becomes "#80000000"; where sc# has three numbers the alpha is taken as 1.
const ColorCase kCases[] = {
    {u"#FFFFFF", S_OK, Srgb, S_OK, true, false, u"#FF000000"},
    {u"#00FFFFFF", S_OK, Srgb, S_OK, true, true, u"#00000000"},
    {u"#80FF0000", S_OK, Srgb, S_OK, false, false, u"#80000000"},
    {u"#ff00ff00", S_OK, Srgb, S_OK, false, false, u"#FF000000"},
    {u"#FFF", S_OK, Srgb, E_FAIL, false, false, nullptr},
    {u"Red", E_INVALIDARG, NotAColor, S_OK, false, false, nullptr},
    {u"sc#0.5,0.2,0.3", S_OK, ScRgb, S_OK, false, false, u"sc#1.00,0.00,0.00,0.00"},
    {u"sc#1,1,1", S_OK, ScRgb, S_OK, true, false, u"sc#1.00,0.00,0.00,0.00"},
    {u"SC# 0, 1, 1, 1", S_OK, ScRgb, S_OK, true, true, u"sc#0.00,0.00,0.00,0.00"},
    {u"sc#1,0.5,0.5,0.5", S_OK, ScRgb, S_OK, false, false, u"sc#1.00,0.00,0.00,0.00"},
    {u"sc#1,2,3,4,5", S_OK, ScRgb, E_FAIL, false, false, nullptr},
    {u"sc#1,2", S_OK, ScRgb, E_FAIL, false, false, nullptr},
    {u"ContextColor /a.icc 1,0,0,0,0", S_OK, ContextCmyk, S_OK, true, false, u"ContextColor /a.icc 1.00,0.00,0.00,0.00,1.00"},
    {u"ContextColor /a.icc 0.5,0.1,0.2,0.3,0.4", S_OK, ContextCmyk, S_OK, false, false,
     u"ContextColor /a.icc 0.50,0.00,0.00,0.00,1.00"},
    {u"CONTEXTCOLOR /Res/A.ICC 0,1,0,0,0", S_OK, ContextCmyk, S_OK, false, true, u"CONTEXTCOLOR /Res/A.ICC 0.00,0.00,0.00,0.00,1.00"},
    {u"ContextColor /a.icc 1,0.2,0.3,0.4", S_OK, ContextN, S_OK, false, false, u"ContextColor /a.icc 1.00,0.00,0.00,0.00"},
    {u"ContextColor /a.icc 1,0,0,0", S_OK, ContextN, S_OK, true, false, u"ContextColor /a.icc 1.00,0.00,0.00,0.00"},
    {u"ContextColor /n.icc 1,1,1,1,1,1,1,1,1", S_OK, ContextN, S_OK, false, false,
     u"ContextColor /n.icc 1.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00"},
    {u"ContextColor /a.icc 1,0.5", S_OK, NotAColor, S_OK, false, false, nullptr},
    {u"ContextColor /a.icc 1,1,1,1,1,1,1,1,1,1", S_OK, NotAColor, S_OK, false, false, nullptr},
    {u"ContextColor /a.icc", E_FAIL, NotAColor, S_OK, false, false, nullptr},
    {u"{StaticResource RedBrush}", S_OK, NotAColor, S_OK, false, false, nullptr},
};

TEST(ColorValue, CaseTable) {
  for (const auto& c : kCases) {
    // Copying character by character narrows each char16_t, which keeps the text readable only
    // because the rows are plain ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    ColorValueKind kind = NotAColor;
    EXPECT_EQ(ClassifyColorValue(c.text, &kind), c.classified);
    CColorValue* made = nullptr;
    // A text that is no colour but is no error either, such as "{StaticResource RedBrush}",
    // answers S_OK with a null object, so callers have to test the pointer as well as the result.
    EXPECT_EQ(CreateColorValue(c.text, &made), c.classified);
    // Owned at once, so the object is freed on every way out of the loop body, including a failed
    // ASSERT.
    std::unique_ptr<CColorValue> color(made);
    if (FAILED(c.classified) || c.kind == NotAColor) {
      EXPECT_EQ(color, nullptr);
      // The kind is looked at only after a success; on failure the test asks nothing of it.
      if (SUCCEEDED(c.classified)) {
        EXPECT_EQ(kind, NotAColor);
      }
      continue;
    }
    EXPECT_EQ(kind, c.kind);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->Parse(c.text), c.parsed);
    // Rows that get past this point need a non-null `blackened`, because the comparison at the end
    // of the loop reads it without a null test.
    if (FAILED(c.parsed)) continue;
    EXPECT_EQ(color->IsWhite(), c.white);
    EXPECT_EQ(color->IsTransparent(), c.transparent);
    // White and transparent are asked first, since SetBlack changes the channels they are judged
    // by.
    color->SetBlack();
    std::u16string text;
    ASSERT_EQ(color->Format(&text), S_OK);
    EXPECT_EQ(text, c.blackened);
  }
}

TEST(ColorValue, WrittenFormsWithoutChange) {
  CSrgbColor srgb;
  ASSERT_EQ(srgb.Parse(u"#ff8000"), S_OK);
  // Six digits carry no alpha, and the colour is then read as opaque.
  EXPECT_EQ(srgb.alpha, 255);
  std::u16string text;
  ASSERT_EQ(srgb.Format(&text), S_OK);
  EXPECT_EQ(text, u"#FFFF8000");  // always with alpha, upper case

  CScRgbColor sc;
  ASSERT_EQ(sc.Parse(u"sc#0.25,0.126,1,0"), S_OK);
  ASSERT_EQ(sc.Format(&text), S_OK);
  // Numbers are written with two decimals, so 0.126 comes out as 0.13: a value that is read and
  // written again may lose precision.
  EXPECT_EQ(text, u"sc#0.25,0.13,1.00,0.00");

  CContextNColor n;
  ASSERT_EQ(n.Parse(u"ContextColor   /Profiles/n.icc  0.5, 0.1,0.2 ,0.3"), S_OK);
  EXPECT_EQ(n.profile, u"ContextColor /Profiles/n.icc");  // the two tokens as typed, one blank between
  ASSERT_EQ(n.Format(&text), S_OK);
  EXPECT_EQ(text, u"ContextColor /Profiles/n.icc 0.50,0.10,0.20,0.30");
}

// Each object is first given known values and then a text it must refuse, so an object half
// overwritten by a failed Parse would show. The context colours also have short or overlong texts
// that succeed and still change the object.
TEST(ColorValue, FailedParseLeavesTheObject) {
  CSrgbColor srgb;
  ASSERT_EQ(srgb.Parse(u"#80102030"), S_OK);
  EXPECT_EQ(srgb.Parse(u"#12345"), E_FAIL);
  EXPECT_EQ(srgb.Parse(u""), E_INVALIDARG);
  // Alpha and blue are the first and last bytes of "#80102030", so an overwrite at either end is
  // noticed.
  EXPECT_EQ(srgb.alpha, 0x80);
  EXPECT_EQ(srgb.blue, 0x30);

  CScRgbColor sc;
  ASSERT_EQ(sc.Parse(u"sc#0.5,0.1,0.2,0.3"), S_OK);
  EXPECT_EQ(sc.Parse(u"sc#1,2,3,4,5"), E_FAIL);
  EXPECT_DOUBLE_EQ(sc.alpha, 0.5);
  EXPECT_DOUBLE_EQ(sc.blue, 0.3);

  CContextCmykColor cmyk;
  ASSERT_EQ(cmyk.Parse(u"ContextColor /a.icc 1,0.1,0.2,0.3,0.4"), S_OK);
  EXPECT_EQ(cmyk.Parse(u"#FF000000"), E_FAIL);  // no keyword
  EXPECT_EQ(cmyk.Parse(u"ContextColor"), E_FAIL);
  EXPECT_EQ(cmyk.profile, u"ContextColor /a.icc");
  EXPECT_DOUBLE_EQ(cmyk.black, 0.4);
  // Fewer than five numbers: the profile is taken, the numbers stay, and no failure.
  EXPECT_EQ(cmyk.Parse(u"ContextColor /b.icc 1,0.5"), S_OK);
  EXPECT_EQ(cmyk.profile, u"ContextColor /b.icc");
  // 0.1 is still the cyan of the /a.icc text, now held beside the /b.icc profile.
  EXPECT_DOUBLE_EQ(cmyk.cyan, 0.1);

  CContextNColor n;
  ASSERT_EQ(n.Parse(u"ContextColor /a.icc 1,0.1,0.2,0.3"), S_OK);
  EXPECT_EQ(n.Parse(u"ContextColor /x.icc"), S_OK);  // no numbers: cleared, as too few channels
  EXPECT_EQ(n.channels.size(), 0u);
  EXPECT_EQ(n.Parse(u"ContextColor /a.icc 1,1,1,1,1,1,1,1,1,1"), S_OK);  // nine channels: too many
  // The 1 in the text is not kept: a wrong channel count clears the alpha together with the
  // channels.
  EXPECT_DOUBLE_EQ(n.alpha, 0.0);
  EXPECT_TRUE(n.channels.empty());
  // With no channels left, the object counts as white.
  EXPECT_TRUE(n.IsWhite());
}

TEST(ColorValue, Arguments) {
  // A non-null start value that is not dereferenced; it shows that the out pointer is set to null
  // even when the call fails.
  CColorValue* made = reinterpret_cast<CColorValue*>(1);
  EXPECT_EQ(CreateColorValue(nullptr, &made), E_POINTER);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(CreateColorValue(u"", &made), E_INVALIDARG);
  EXPECT_EQ(CreateColorValue(u"#FFFFFF", nullptr), E_POINTER);
  ColorValueKind kind;
  EXPECT_EQ(ClassifyColorValue(nullptr, &kind), E_POINTER);
  EXPECT_EQ(ClassifyColorValue(u"#FFFFFF", nullptr), E_POINTER);
  CSrgbColor srgb;
  EXPECT_EQ(srgb.Format(nullptr), E_POINTER);
}

}  // namespace
