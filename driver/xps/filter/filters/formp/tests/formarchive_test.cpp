// Form archives read for printing, from form files laid out here byte by byte (the header) and
// through minizip's own writer (the archive), not through the form library's writer: the parts
// made once per job under "/Resource/Form/", the inline form, the Canvas size, and the archives
// that make a form not valid (hostile names, bombs, truncated or damaged entries, short files).
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "fakeparts.h"
#include "formarchive.h"
#include "formfakes.h"
#include "formwriter.h"
#include "objbase.h"
#include "winfile.h"
#include "winprocess.h"
#include "winsecurity.h"
#include "wstr.h"

namespace {

using fakeparts::Object;
using namespace formwriter;
using namespace formfakes;

// The PNG signature followed by plain text, not a picture that could be decoded; the tests compare
// its bytes. It holds no zero byte, so strlen and std::string take all 21 characters.
const char kPng[] = "\x89PNG\r\n\x1a\n-image-bytes-";
const char kIccType[] = "application/vnd.ms-color.iccprofile";
const char kDictType[] = "application/vnd.ms-package.xps-resourcedictionary+xml";

// Names as the manifest rules want them: the form dictionary has RD in its name, the other parts
// GP, and the font sits in a folder of its own. Changing a pattern here makes FullForm an invalid
// form.
const char kDictionaryName[] = "ZVForm_RD_1765800000_1234_1.xml";
const char kImageName[] = "ZVForm_GP_1765800000_1235_1.png";
const char kFontName[] = "ZVForm_GP_1765800000_1236_2/0A1B2C3D-0000-1111-2222-333344445555.odttf";
const char kProfileName[] = "ZVForm_GP_1765800000_1237_3.icc";
const char kRemoteName[] = "ZVForm_GP_1765800000_1238_4.dict";

// Wraps the content in the Canvas of a VisualBrush with the key ZVFormKey, which the generated
// page Canvas refers to. The spaces around the first equals sign are legal XML and must be
// accepted. The inline test measures this prefix with Dictionary(""), so it adapts when the text
// changes.
std::string Dictionary(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><ResourceDictionary xmlns = \"http://schemas.microsoft.com/xps/2005/06\" "
         "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"> <VisualBrush x:Key=\"ZVFormKey\" "
         "Viewbox=\"0,0,816.000000,1056.000000\" Viewport=\"0,0,816.000000,1056.000000\" ViewportUnits=\"Absolute\" "
         "ViewboxUnits=\"Absolute\" TileMode=\"None\"> <VisualBrush.Visual> <Canvas>" +
         content + "</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>";
}
const char kContent[] = "<Path Data=\"M 0,0 L 10,0 L 10,10 Z\" Fill=\"#FFFF0000\"/><Canvas><Path Data=\"M 1,1 L 2,2\" Stroke=\"#FF00FF00\"/></Canvas>";

std::string Manifest(const std::vector<std::string>& lines) {
  std::string m = "Count=" + std::to_string(lines.size()) + "\r\n";
  for (size_t i = 0; i < lines.size(); ++i) m += std::to_string(i) + "=" + lines[i] + "\r\n";
  return m;
}

std::string PlainFont() {
  std::string font(300, '\0');
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>(i * 13 + 1);
  return font;
}

// As the archive keeps an obfuscated font: the first 32 bytes XORed with the key of the GUID
// 0A1B2C3D-0000-1111-2222-333344445555, its bytes taken from the last to the first.
std::string Obfuscated(std::string font) {
  const unsigned char key[16] = {0x0A, 0x1B, 0x2C, 0x3D, 0x00, 0x00, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55};
  // Byte 0 is combined with key[15], byte 15 with key[0], and byte 16 starts again at key[15]. The
  // first font byte 0x01 thus becomes 0x01 ^ 0x55 = 0x54. XOR with the same key restores the font,
  // which is what the archive code must do.
  for (size_t i = 0; i < 32 && i < font.size(); ++i) font[i] = static_cast<char>(font[i] ^ key[15 - i % 16]);
  return font;
}

// A form with one part of each kind the tests store. The dictionary comes after the other parts in
// the archive but first in the manifest, so a test that expects manifest order would notice code
// that follows archive order.
std::vector<Entry> FullForm() {
  return {
      {kImageName, kPng},
      {kFontName, Obfuscated(PlainFont())},
      {kProfileName, std::string(500, 'p')},
      {kDictionaryName, Dictionary(kContent)},
      {"parts.txt", Manifest({std::string(kDictionaryName) + ",3," + kDictType, std::string(kImageName) + ",0,image/png",
                              std::string(kFontName) + ",2,application/vnd.ms-package.obfuscated-opentype",
                              std::string(kProfileName) + ",4," + kIccType})},
  };
}

// Gives each test a folder of its own for form files, a subfolder for the archive's temporary
// copies and the token of the current process, without which a form is not read.
class FormArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/qxv-formprint-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
    // The copies get a separate folder so that TempFiles does not count the form files that the
    // tests write beside it.
    m_temp = Utf8ToUtf16(m_dir + "/tmp/");
    ::mkdir((m_dir + "/tmp").c_str(), 0700);
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &m_token));
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the token may still be null.
    if (m_token) QxvCloseToken(m_token);
    std::string cmd = "rm -rf '" + m_dir + "'";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    CoUninitialize();
  }
  // Sets only the placement and the file name; the other description fields keep their defaults.
  // The file may be missing or bad, since the tests ask IsValid afterwards.
  std::unique_ptr<FormArchive> Make(const std::string& file, int placement = FormPlacementBack) {
    FormArchiveDescription d;
    d.placement = placement;
    d.formFileName = Utf8ToUtf16(file);
    return std::make_unique<FormArchive>(d, m_temp, m_token);
  }
  // Counts the entries in the temporary folder, hidden ones included. Output that is not a number
  // gives -1, which turns into a huge size_t and matches no expected count.
  size_t TempFiles() const {
    std::string cmd = "ls -A '" + m_dir + "/tmp' | wc -l";
    FILE* p = popen(cmd.c_str(), "r");
    int n = 0;
    if (p) {
      if (fscanf(p, "%d", &n) != 1) n = -1;
      pclose(p);
    }
    return static_cast<size_t>(n);
  }
  std::string m_dir;
  std::u16string m_temp;
  HANDLE m_token = nullptr;
};

// Attaches the same form to two pages with one consumer and one font cache, as a job would. Both
// pages must list the same four parts while the consumer has made each of them once.
TEST_F(FormArchiveTest, PartsAreMadeOncePerJobUnderTheFormFolder) {
  std::string path = m_dir + "/letter.QFM";
  WriteForm(path, Header(2100, 2970, 1), FullForm());
  auto form = Make(path);
  ASSERT_TRUE(form->IsValid());
  ComRef<Consumer> consumer(new Consumer(), false);
  CFontPartCache cache;
  ComRef<Page> page1(new Page(), false), page2(new Page(), false);
  ASSERT_EQ(S_OK, form->AttachParts(consumer.Get(), page1.Get(), &cache));
  EXPECT_EQ(1u, TempFiles());  // the archive's copy
  ASSERT_EQ(S_OK, form->AttachParts(consumer.Get(), page2.Get(), &cache));
  EXPECT_FALSE(form->IsInline());
  const std::u16string prefix = u"/Resource/Form/";
  // The expected order is that of the manifest, not that of the archive.
  std::vector<std::u16string> expected = {prefix + Utf8ToUtf16(kDictionaryName), prefix + Utf8ToUtf16(kImageName),
                                          prefix + Utf8ToUtf16(kFontName), prefix + Utf8ToUtf16(kProfileName)};
  EXPECT_EQ(expected, page1->attached);
  EXPECT_EQ(expected, page2->attached);
  ASSERT_EQ(4u, consumer->parts.size());  // made once for both pages
  const MadePart* image = consumer->Find(expected[1]);
  ASSERT_TRUE(image);
  // The interface a part was asked for shows that the kind number in the manifest chose the type
  // of part.
  EXPECT_TRUE(IsEqualIID(IID_IPartImage, image->kind));
  EXPECT_EQ(std::string(kPng), image->content);
  EXPECT_EQ(u"image/png", image->imageType);
  const MadePart* font = consumer->Find(expected[2]);
  ASSERT_TRUE(font);
  // The part takes the plain font; the pipeline obfuscates it again under the same file name.
  EXPECT_EQ(XpsFontObfuscate, font->fontOptions);
  EXPECT_EQ(PlainFont(), font->content);
  EXPECT_TRUE(IsEqualIID(IID_IPartColorProfile, consumer->Find(expected[3])->kind));
  EXPECT_EQ(Dictionary(kContent), consumer->Find(expected[0])->content);
  // Every stream must be closed exactly once; zero would leave a part unfinished, and two would
  // mean a second owner.
  for (const auto& s : consumer->streams) EXPECT_EQ(1, s->closed);

  // The Canvas paints the brush of the dictionary over the form's size cut to the page.
  std::u16string canvas;
  // The page is slightly larger than the form (793.76 against 793.700787 wide), so the form's own
  // size appears in the path.
  ASSERT_EQ(S_OK, form->MakeCanvas(793.76, 1122.56, &canvas));
  EXPECT_NE(std::u16string::npos, canvas.find(u"Source=\"/Resource/Form/" + Utf8ToUtf16(kDictionaryName) + u"\""));
  EXPECT_NE(std::u16string::npos, canvas.find(u"Data=\"M 0,0 L 0,1122.519685 793.700787,1122.519685 793.700787,0 z\""));
  EXPECT_NE(std::u16string::npos, canvas.find(u"Fill=\"{StaticResource ZVFormKey}\""));
  EXPECT_NE(std::u16string::npos, canvas.find(u"xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\""));
  // The copy lives as long as the archive object, so the object has to go before the files are
  // counted.
  form.reset();
  EXPECT_EQ(0u, TempFiles());  // the copy goes with the form
}

// Checks the size calculation on its own, without a file: paper size and orientation from the
// header, then the smaller of form and page in each direction.
TEST(FormCanvas, SizeFromTheHeaderCutToThePage) {
  struct Case {
    int32_t width, length;
    uint16_t orientation;
    double pageWidth, pageHeight;
    const char16_t* data;
  };
  // Paper sizes are tenths of a millimetre and pages are in 1/96 inch, so a length is multiplied
  // by 96 and divided by 254: 2100 gives 793.700787, 2970 gives 1122.519685, and 2159 gives
  // exactly 816. Orientation 2 swaps the sides before the cut to the page.
  const Case cases[] = {
      // A4 portrait form on A4 pages.
      {2100, 2970, 1, 793.76, 1122.56, u"M 0,0 L 0,1122.519685 793.700787,1122.519685 793.700787,0 z"},
      // The same form on A5 pages: cut to the page.
      {2100, 2970, 1, 559.37, 793.7, u"M 0,0 L 0,793.700000 559.370000,793.700000 559.370000,0 z"},
      // A landscape A4 form on portrait pages: its width is cut to the page's, its height is the
      // form's own width.
      {2100, 2970, 2, 793.76, 1122.56, u"M 0,0 L 0,793.700787 793.760000,793.700787 793.760000,0 z"},
      // A letter-size form on letter pages (2159 x 2794 tenths of a millimetre).
      {2159, 2794, 1, 816, 1056, u"M 0,0 L 0,1056.000000 816.000000,1056.000000 816.000000,0 z"},
  };
  for (const auto& c : cases) {
    // Fields that the case does not set stay zero.
    FormFileHeader h{};
    h.paperWidth = c.width;
    h.paperLength = c.length;
    h.orientation = c.orientation;
    double w = 0, ht = 0;
    FormCanvasSize(h, c.pageWidth, c.pageHeight, &w, &ht);
    std::u16string markup = FormBrushCanvasMarkup(u"form.xml", w, ht);
    EXPECT_NE(std::u16string::npos, markup.find(std::u16string(u"Data=\"") + c.data + u"\"")) << Utf16ToUtf8(markup);
  }
}

// A second dictionary in the manifest makes the form inline: its content is written into the
// page's Canvas instead of being reached through the brush. The content also places a multi-byte
// character where a reader working in blocks would split it.
TEST_F(FormArchiveTest, TwoDictionariesPrintInline) {
  std::string path = m_dir + "/inline.QFM";
  // Defines the brush "red" that the content below uses through its own reference to this
  // dictionary.
  std::string remote = "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                       "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
                       "<SolidColorBrush x:Key=\"red\" Color=\"#FFFF0000\"/></ResourceDictionary>";
  // A multi-byte character across the 64 KB chunk boundary of the dictionary.
  const std::string head = "<Canvas Name=\"a\">", glyphs = "</Canvas><Glyphs UnicodeString=\"\xC3\xA9";
  // Counts every byte ahead of the euro sign except the filler; 8 is the length of "<Canvas>", and
  // size() counts the two bytes of the accented letter.
  size_t before = Dictionary("").find("<Canvas>") + 8 + head.size() + glyphs.size();
  // With the filler added, the sign starts at offset 65535, the last byte of the first 65536, and
  // its other two bytes fall into the next block. Changing the texts around it is harmless as long
  // as "before" stays below 65535.
  std::string filler(65535 - before, ' ');  // the euro sign's first byte ends the first 64 KB
  std::string content = head + filler + glyphs + "\xE2\x82\xAC\" OriginX=\"1\" OriginY=\"2\"/>" +
                        "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/Resource/Form/" + kRemoteName +
                        "\"/></Canvas.Resources><Path Data=\"M 0,0 L 5,5\" Fill=\"{StaticResource red}\"/></Canvas>";
  // Both manifest lines have kind 3; the first is the form dictionary and the second the remote
  // one.
  WriteForm(path, Header(2100, 2970, 1),
            {{kRemoteName, remote},
             {kDictionaryName, Dictionary(content)},
             {"parts.txt", Manifest({std::string(kDictionaryName) + ",3," + kDictType, std::string(kRemoteName) + ",3," + kDictType})}});
  auto form = Make(path);
  ComRef<Consumer> consumer(new Consumer(), false);
  CFontPartCache cache;
  ComRef<Page> page(new Page(), false);
  ASSERT_EQ(S_OK, form->AttachParts(consumer.Get(), page.Get(), &cache));
  EXPECT_TRUE(form->IsInline());
  // The page's own remote dictionary is attached; the form dictionary is not.
  ASSERT_EQ(1u, page->attached.size());
  EXPECT_EQ(u"/Resource/Form/" + Utf8ToUtf16(kRemoteName), page->attached[0]);
  std::u16string canvas;
  ASSERT_EQ(S_OK, form->MakeCanvas(816, 1056, &canvas));
  // The brush key must be gone, since an inline form does not go through the brush.
  EXPECT_EQ(std::u16string::npos, canvas.find(u"ZVFormKey"));
  // Decoded whole (the DOM writes the two characters as references).
  EXPECT_NE(std::u16string::npos, canvas.find(u"UnicodeString=\"&#xE9;&#x20AC;\"")) << Utf16ToUtf8(canvas);
  // The reference to the remote brush has to survive as it is, because that dictionary is still a
  // part of its own.
  EXPECT_NE(std::u16string::npos, canvas.find(u"Fill=\"{StaticResource red}\""));
  // Position 0 means that nothing, such as an XML declaration, comes before the Canvas; it would
  // break the page it is inserted into.
  EXPECT_EQ(0u, canvas.find(u"<Canvas xmlns:x="));
}

TEST_F(FormArchiveTest, AFormDictionaryAloneAsFormXml) {
  std::string path = m_dir + "/plain.QFM";
  // There is no parts.txt here, so the archive has to fall back on the dictionary's fixed name.
  WriteForm(path, Header(2100, 2970, 1), {{"Form.XML", Dictionary(kContent)}});  // looked up in any case
  auto form = Make(path);
  ComRef<Consumer> consumer(new Consumer(), false);
  CFontPartCache cache;
  ComRef<Page> page(new Page(), false);
  ASSERT_EQ(S_OK, form->AttachParts(consumer.Get(), page.Get(), &cache));
  ASSERT_EQ(1u, page->attached.size());
  // The part gets the lower-case name whatever case the archive entry has, and the Canvas checked
  // below must point to the same name.
  EXPECT_EQ(u"/Resource/Form/form.xml", page->attached[0]);
  EXPECT_EQ(Dictionary(kContent), consumer->parts[0]->content);
  std::u16string canvas;
  ASSERT_EQ(S_OK, form->MakeCanvas(816, 1056, &canvas));
  EXPECT_NE(std::u16string::npos, canvas.find(u"Source=\"/Resource/Form/form.xml\""));
}

// Runs each kind of bad form through the same steps. A bad header must show at once, while a bad
// archive shows when the parts are asked for. In both cases the form must end up invalid, attach
// nothing and leave no temporary file.
TEST_F(FormArchiveTest, FormsThatAreNotValid) {
  struct Case {
    const char* what;
    std::string header;
    std::vector<Entry> entries;
    bool validAtStart;  // the header passes; the archive fails when loaded
  };
  const std::string h = Header(2100, 2970, 1);
  // Pairs the entry under test with a good form dictionary on the first manifest line, so that the
  // second line or its entry is the reason for the failure.
  auto form = [&](const std::string& line, const std::string& name, const std::string& data) {
    return std::vector<Entry>{{name, data},
                              {kDictionaryName, Dictionary(kContent)},
                              {"parts.txt", Manifest({std::string(kDictionaryName) + ",3," + kDictType, line})}};
  };
  std::string bomb(8 * 1024 * 1024, 'A');
  // Declares 1000 bytes but holds 8 MB, with the checksum of the first 1000, so a reader that
  // stops there would find the checksum right and has to notice the data that remains.
  Entry liar{kImageName, bomb, true, 1000, Crc(bomb.substr(0, 1000))};
  // The opposite case: 4000 bytes are declared but only 21 are there.
  Entry truncated{kImageName, std::string(kPng), true, 4000, Crc(kPng)};
  // The size is right and only the checksum is wrong, so the failure can come from the checksum
  // alone.
  Entry badCrc{kImageName, std::string(kPng), true, static_cast<uLong>(std::strlen(kPng)), 12345};
  // Only the declared size is too large, at 300 MB; the data is 21 bytes, so the refusal has to
  // rest on the declaration.
  Entry huge{kImageName, std::string(kPng), true, 300u * 1024 * 1024, Crc(kPng)};
  // Puts a damaged image entry under a manifest that is itself correct, so the fault lies in the
  // entry's data and not in its name or type.
  auto with = [&](const Entry& e) {
    return std::vector<Entry>{e, {kDictionaryName, Dictionary(kContent)},
                              {"parts.txt", Manifest({std::string(kDictionaryName) + ",3," + kDictType,
                                                      std::string(kImageName) + ",0,image/png"})}};
  };
  const Case cases[] = {
      {"wrong magic", Header(2100, 2970, 1, "QFM2"), FullForm(), false},
      {"wrong version", Header(2100, 2970, 1, "QFM3", 3), FullForm(), false},
      {"a name with ..", h, form("ZVForm_GP_1_2_3/../../x.png,0,image/png", "ZVForm_GP_1_2_3/../../x.png", kPng), true},
      {"an absolute name", h, form("/etc/passwd,0,image/png", "/etc/passwd", kPng), true},
      {"a backslash", h, form("ZVForm_GP_1_2_3\\x.png,0,image/png", "ZVForm_GP_1_2_3\\x.png", kPng), true},
      {"an empty segment", h, form("ZVForm_GP_1_2_3//x.odttf,2,application/vnd.ms-opentype", "ZVForm_GP_1_2_3//x.odttf", "f"), true},
      {"a name of another pattern", h, form("Documents/1/Pages/1.fpage,3," + std::string(kDictType), "Documents/1/Pages/1.fpage", "<a/>"),
       true},
      {"a content type of another kind", h, form(std::string(kImageName) + ",0,text/html", kImageName, kPng), true},
      {"a kind that is never stored", h, form(std::string(kImageName) + ",5,image/png", kImageName, kPng), true},
      {"a listed entry missing", h, form(std::string(kProfileName) + ",4," + kIccType, kImageName, kPng), true},
      {"a name listed twice", h,
       {{kImageName, kPng},
        {kDictionaryName, Dictionary(kContent)},
        {"parts.txt", Manifest({std::string(kDictionaryName) + ",3," + kDictType, std::string(kImageName) + ",0,image/png",
                                std::string(kImageName) + ",0,image/png"})}},
       true},
      {"a bad last manifest line", h,
       {{kDictionaryName, Dictionary(kContent)}, {"parts.txt", "Count=2\r\n0=" + std::string(kDictionaryName) + ",3," + kDictType + "\r\n1=x\r\n"}},
       true},
      {"a bomb that inflates beyond its declared size", h, with(liar), true},
      {"a truncated entry", h, with(truncated), true},
      {"a damaged entry (CRC)", h, with(badCrc), true},
      {"an entry declaring more than a form may inflate to", h, with(huge), true},
      {"a form dictionary that is not markup", h,
       {{kDictionaryName, "<ResourceDictionary><Canvas>"},
        {"parts.txt", Manifest({std::string(kDictionaryName) + ",3," + kDictType})}},
       true},
      {"no archive after the header", h, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = m_dir + "/bad.QFM";
    if (c.entries.empty()) {
      // The temporary stream is destroyed at the end of the statement, so the file is complete
      // before the form is opened.
      std::ofstream(path, std::ios::binary) << c.header << "not a zip archive";
    } else {
      WriteForm(path, c.header, c.entries);
    }
    auto f = Make(path);
    // Taken before anything is loaded, so this reflects the header alone.
    EXPECT_EQ(c.validAtStart, f->IsValid());
    ComRef<Consumer> consumer(new Consumer(), false);
    CFontPartCache cache;
    ComRef<Page> page(new Page(), false);
    EXPECT_EQ(E_FAIL, f->AttachParts(consumer.Get(), page.Get(), &cache));
    // A failed load must turn the form invalid, including one whose header had passed.
    EXPECT_FALSE(f->IsValid());
    EXPECT_TRUE(page->attached.empty());  // the page keeps only its own parts
    // Parts made before the fault was found may remain with the consumer, but their names must
    // start with the form folder and the expected prefix, so a name such as "/etc/passwd" cannot
    // turn up here.
    for (const auto& p : consumer->parts)
      EXPECT_EQ(0u, p->uri.find(u"/Resource/Form/ZVForm_")) << Utf16ToUtf8(p->uri);
    for (const auto& p : consumer->parts) EXPECT_LE(p->content.size(), 1000u);  // the bomb stops at its declared size
    std::u16string canvas;
    // After the failure no Canvas may be produced either, as it would refer to parts that the page
    // does not have.
    EXPECT_EQ(E_FAIL, f->MakeCanvas(816, 1056, &canvas));
    EXPECT_EQ(E_FAIL, f->AttachParts(consumer.Get(), page.Get(), &cache));  // and on every later page
    f.reset();
    // The object is released inside the loop, so a copy left behind is reported under the case
    // that caused it.
    EXPECT_EQ(0u, TempFiles());
  }
}

// Covers files that fail before any archive is opened: one cut inside the header, one that does
// not exist, and an empty name.
TEST_F(FormArchiveTest, FilesThatAreNotForms) {
  std::string hundred = m_dir + "/short.QFM";
  // Writes just the first 100 bytes of a good header, so the length is the fault and not the
  // content.
  std::ofstream(hundred, std::ios::binary) << Header(2100, 2970, 1).substr(0, 100);
  EXPECT_FALSE(Make(hundred)->IsValid());
  EXPECT_FALSE(Make(m_dir + "/missing.QFM")->IsValid());
  EXPECT_FALSE(Make("")->IsValid());
  // Without the job user's token the file is not read at all.
  std::string good = m_dir + "/good.QFM";
  // The file is a complete, good form. The last check reads it with the real token, which shows
  // that the two refusals before it come from the token and not from the file.
  WriteForm(good, Header(2100, 2970, 1), FullForm());
  FormArchiveDescription d;
  d.formFileName = Utf8ToUtf16(good);
  EXPECT_FALSE(FormArchive(d, m_temp, nullptr).IsValid());
  EXPECT_FALSE(FormArchive(d, m_temp, INVALID_HANDLE_VALUE).IsValid());
  EXPECT_TRUE(FormArchive(d, m_temp, m_token).IsValid());
}

// Uses the reader directly, so that each extraction can be given a stream with a particular fault.
TEST_F(FormArchiveTest, AStreamThatDoesNotTakeTheEntryFailsTheForm) {
  std::string path = m_dir + "/letter.QFM";
  WriteForm(path, Header(2100, 2970, 1), FullForm());
  auto form = Make(path);
  ComRef<Consumer> consumer(new Consumer(), false);
  CFontPartCache cache;
  ComRef<Page> page(new Page(), false);
  // Load has to come first, because the reader below opens the temporary copy that it makes.
  ASSERT_EQ(S_OK, form->Load());
  // The reader copies into a stream that writes short.
  FormArchiveReader reader(form->TemporaryPath());
  ASSERT_EQ(S_OK, reader.Open());
  ComRef<fakeparts::WriteStream> shortStream(new fakeparts::WriteStream(), false);
  shortStream->shortWrites = true;
  // The stream reports success but takes fewer bytes than offered, so the reader must compare the
  // counts and not just the result.
  EXPECT_EQ(E_FAIL, reader.ExtractTo(Utf8ToUtf16(kImageName), shortStream.Get(), kFormInflateLimit));
  ComRef<fakeparts::WriteStream> failing(new fakeparts::WriteStream(), false);
  failing->failFrom = 0;
  // Any failure code will do, since the stream chooses its own error.
  EXPECT_TRUE(FAILED(reader.ExtractTo(Utf8ToUtf16(kImageName), failing.Get(), kFormInflateLimit)));
  ComRef<fakeparts::WriteStream> fine(new fakeparts::WriteStream(), false);
  // The same reader must still deliver the whole entry after two failed attempts.
  EXPECT_EQ(S_OK, reader.ExtractTo(Utf8ToUtf16(kImageName), fine.Get(), kFormInflateLimit));
  EXPECT_EQ(std::string(kPng), fine->All());
  // An entry that the archive does not hold gets a code of its own, apart from the E_FAIL of a
  // broken one.
  EXPECT_EQ(E_INVALIDARG, reader.ExtractTo(u"ZVForm_GP_9_9_9.png", fine.Get(), kFormInflateLimit));
  // The entry has 21 bytes and the limit is 4, so it is refused although the archive itself is
  // sound.
  EXPECT_EQ(E_FAIL, reader.ExtractTo(Utf8ToUtf16(kImageName), fine.Get(), 4));  // over the caller's bound
}

// Lists names with the kind they are used for and whether they stand on the first manifest line;
// the same name can be right in one place and wrong in another.
TEST(FormManifestNames, WhatMayBecomeAPartName) {
  struct Case {
    const char16_t* name;
    int kind;
    bool first;
    bool accepted;
  };
  // The first line takes an RD name or form.xml in any case, both with kind 3. Other parts need
  // the exact prefix ZVForm_GP_ and three numbers, so "ZVForm_GP_1_2.png" fails for want of the
  // third. A folder is accepted for kind 2 alone, one level deep and with a single dot in the file
  // name.
  const Case cases[] = {
      {u"ZVForm_RD_1765800000_1234_1.xml", 3, true, true},
      {u"form.xml", 3, true, true},
      {u"FORM.XML", 3, true, true},
      {u"ZVForm_GP_1765800000_1234_1.png", 3, true, false},  // the form dictionary is an RD name
      {u"ZVForm_RD_1765800000_1234_1.xml", 0, true, false},
      {u"ZVForm_GP_1765800000_1234_1.png", 0, false, true},
      {u"ZVForm_GP_1765800000_-1234_1.png", 0, false, true},  // a tick count past its signed range
      {u"ZVForm_GP_1765800000_1234_1", 1, false, true},      // a part without extension
      {u"ZVForm_GP_1765800000_1234_1.dict", 3, false, true},
      {u"ZVForm_GP_1_2_3/6D2F4A3B-91C0-4E7A-B5D2-0F1E2D3C4B5A.odttf", 2, false, true},
      {u"ZVForm_GP_1_2_3/font_1.ttf", 2, false, true},
      {u"ZVForm_GP_1_2_3/../x.odttf", 2, false, false},
      {u"ZVForm_GP_1_2_3/a/b.odttf", 2, false, false},
      {u"ZVForm_GP_1_2_3/.odttf", 2, false, false},
      {u"ZVForm_GP_1_2_3/x.y.odttf", 2, false, false},
      {u"ZVForm_GP_1_2_3//x.odttf", 2, false, false},
      {u"ZVForm_GP_1_2_3/x.odttf", 1, false, false},  // only an obfuscated font has a folder
      {u"ZVForm_GP_1_2_3\\x.png", 0, false, false},
      {u"/ZVForm_GP_1_2_3.png", 0, false, false},
      {u"ZVForm_GP_1_2_3..png", 0, false, false},
      {u"ZVForm_GP_1_2_3.p/g", 0, false, false},
      {u"ZVForm_GP_1_2.png", 0, false, false},
      {u"ZVForm_GP_a_2_3.png", 0, false, false},
      {u"ZVForm_XX_1_2_3.png", 0, false, false},
      {u"zvform_gp_1_2_3.png", 0, false, false},
      {u"ZVForm_GP_1_2_3.png\u00E9", 0, false, false},
      {u"", 0, false, false},
      {u"ZVForm_GP_1_2_3.png", 5, false, false},
      {u"parts.txt", 3, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.accepted, IsFormArchivePartName(c.name, c.kind, c.first)) << Utf16ToUtf8(c.name) << " kind " << c.kind;
  // A content type must fit its kind: the colour profile type passes for kind 4 and fails for kind
  // 0, and "image/png" fails for kind 1.
  EXPECT_TRUE(IsFormPartContentType(0, u"image/jpeg"));
  EXPECT_TRUE(IsFormPartContentType(2, u"application/vnd.ms-package.obfuscated-opentype"));
  EXPECT_TRUE(IsFormPartContentType(4, u"application/vnd.ms-color.iccprofile"));
  EXPECT_FALSE(IsFormPartContentType(0, u"application/vnd.ms-color.iccprofile"));
  EXPECT_FALSE(IsFormPartContentType(3, u"application/xml"));
  EXPECT_FALSE(IsFormPartContentType(1, u"image/png"));
}

}  // namespace
