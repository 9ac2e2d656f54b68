// What a form archive's dictionaries may hold: the form dictionary's head as the form-create side
// writes it around page content, XPS markup only, and references to the archive's own parts.
#include <gtest/gtest.h>

#include <string>

#include "formdictionarycheck.h"
#include "objbase.h"
#include "wstr.h"

namespace {

// The markup up to the page content, ending inside an open Canvas. After the XML declaration it is
// the text that the head test in formfile_test.cpp expects for a page of 816 by 1056, so a change
// to the head has to be made in both places.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><ResourceDictionary xmlns = \"http://schemas.microsoft.com/xps/2005/06\" "
    "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"> <VisualBrush x:Key=\"ZVFormKey\" "
    "Viewbox=\"0,0,816.000000,1056.000000\" Viewport=\"0,0,816.000000,1056.000000\" ViewportUnits=\"Absolute\" "
    "ViewboxUnits=\"Absolute\" TileMode=\"None\"> <VisualBrush.Visual> <Canvas>";
// Closes, innermost first, the four elements that kHead leaves open.
const std::string kTail = "</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>";

// Puts content where the page's markup goes. Head and tail are balanced, so a dictionary built
// here is well-formed exactly when its content is.
std::string Form(const std::string& content) { return kHead + content + kTail; }

// The archive's parts as the check looks them up: folded, so that references match in any case.
// The first case below refers to zvform_gp_1_2_6.TTF and must still find the .ttf listed here.
const FormArchiveNames kNames = {FoldFormArchiveName(u"ZVForm_RD_1_2_3.xml"), FoldFormArchiveName(u"ZVForm_GP_1_2_4.png"),
                                 FoldFormArchiveName(u"ZVForm_GP_1_2_5.icc"), FoldFormArchiveName(u"ZVForm_GP_1_2_6.ttf")};

// One dictionary and the expected verdict. With form set, the markup must also have the form
// dictionary's own structure: its root, its key and a single brush with a single visual. Without
// it, only the general rules apply, such as the one on references.
struct Case {
  const char* label;
  std::string markup;
  bool form;
  const char* refusal;  // part of the reason, or null when the dictionary is usable
};

class FormDictionaryCheck : public ::testing::Test {
 protected:
  // COM is initialised on the test's thread before the check runs, and TearDown balances that
  // call.
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(FormDictionaryCheck, TheHeadAndTheArchivesOwnPartsOnly) {
  // The %s marks where withImage puts the source; it is replaced as text and does not pass through
  // a printf call.
  const std::string image = "<Path Data=\"M 0,0 L 10,10\"><Path.Fill><ImageBrush ImageSource=\"%s\" Viewbox=\"0,0,1,1\" "
                            "Viewport=\"0,0,1,1\"/></Path.Fill></Path>";
  // Works on a copy, so the template keeps its marker for the next case; the 2 is the length of
  // "%s".
  auto withImage = [&](const std::string& source) {
    std::string s = image;
    return s.replace(s.find("%s"), 2, source);
  };
  // The references are tried in each place that can hold one: an image source, a font, a colour
  // profile in a fill, both halves of a colour-converted bitmap, and a remote dictionary. The
  // structural cases each break one rule; "another key", for example, cuts the nine letters of
  // ZVFormKey out of the head and puts Other there. The last two cases are not form dictionaries:
  // an ImageBrush directly under the root is fine for them, but a path leading out of the archive
  // is still refused.
  const Case cases[] = {
      {"the writer's form", Form(withImage("/Resource/Form/ZVForm_GP_1_2_4.png") +
                                 "<Glyphs FontUri=\"/Resource/Form/zvform_gp_1_2_6.TTF\" UnicodeString=\"A\" OriginX=\"0\" "
                                 "OriginY=\"0\" FontRenderingEmSize=\"10\" Fill=\"ContextColor /Resource/Form/ZVForm_GP_1_2_5.icc "
                                 "1,0,0,0,0\"/>"),
       true, nullptr},
      {"a colour-converted image of the archive",
       Form(withImage("{ColorConvertedBitmap /Resource/Form/ZVForm_GP_1_2_4.png /Resource/Form/ZVForm_GP_1_2_5.icc}")), true,
       nullptr},
      {"a file of the system", Form(withImage("file:///etc/passwd")), true, "names no part of the form"},
      {"a part of the job", Form(withImage("/Documents/1/Resources/Images/1.png")), true, "names no part of the form"},
      {"a name the manifest does not list", Form(withImage("/Resource/Form/ZVForm_GP_9_9_9.png")), true,
       "names no part of the form"},
      {"a profile outside the archive", Form("<Path Fill=\"ContextColor /etc/p.icc 1,0,0,0,0\" Data=\"M 0,0 L 1,1\"/>"), true,
       "names no part of the form"},
      {"the profile of a colour-converted image outside the archive",
       Form(withImage("{ColorConvertedBitmap /Resource/Form/ZVForm_GP_1_2_4.png file:///etc/p.icc}")), true,
       "names no part of the form"},
      {"a remote dictionary outside the archive",
       Form("<Canvas><Canvas.Resources><ResourceDictionary Source=\"file:///etc/x.xml\"/></Canvas.Resources></Canvas>"), true,
       "names no part of the form"},
      {"three children under VisualBrush.Visual",
       "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key=\"ZVFormKey\">"
       "<VisualBrush.Visual><Canvas/><Canvas/><Canvas/></VisualBrush.Visual></VisualBrush></ResourceDictionary>",
       true, "more than one element under <VisualBrush.Visual>"},
      {"a second brush", "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                         "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><VisualBrush x:Key=\"ZVFormKey\">"
                         "<VisualBrush.Visual><Canvas/></VisualBrush.Visual></VisualBrush><VisualBrush x:Key=\"b\"/>"
                         "</ResourceDictionary>",
       true, "more than one element under <ResourceDictionary>"},
      {"another key", kHead.substr(0, kHead.find("ZVFormKey")) + "Other" + kHead.substr(kHead.find("ZVFormKey") + 9) + kTail,
       true, "whose key is not ZVFormKey"},
      {"another root", "<Canvas xmlns=\"http://schemas.microsoft.com/xps/2005/06\"/>", true, "where the form dictionary holds"},
      {"markup of another namespace", Form("<evil:Script xmlns:evil=\"urn:evil\"/>"), true, "of a namespace other than XPS's"},
      {"not well-formed", Form("<Path>"), true, "not well-formed"},
      {"another dictionary of the archive", "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                                            "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
                                            "<ImageBrush x:Key=\"b\" ImageSource=\"/Resource/Form/ZVForm_GP_1_2_4.png\"/>"
                                            "</ResourceDictionary>",
       false, nullptr},
      {"another dictionary reaching outside", "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                                              "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
                                              "<ImageBrush x:Key=\"b\" ImageSource=\"../../secret.png\"/></ResourceDictionary>",
       false, "names no part of the form"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so a reason left by one case cannot satisfy the next.
    std::u16string reason;
    HRESULT hr = CheckFormDictionary(c.markup, c.form, kNames, &reason);
    if (!c.refusal) {
      // The reason is printed on failure, as it tells which rule turned down a dictionary that
      // should pass.
      EXPECT_EQ(S_OK, hr) << c.label << ": " << Utf16ToUtf8(reason);
      continue;
    }
    EXPECT_EQ(E_FAIL, hr) << c.label;
    // Every refusal returns the same E_FAIL, so only the reason shows that the intended rule
    // caught the case and not some other one. A part of the text is compared, which leaves the
    // wording around it free to change.
    EXPECT_NE(Utf16ToUtf8(reason).find(c.refusal), std::string::npos) << c.label << ": " << Utf16ToUtf8(reason);
  }
}

}  // namespace
