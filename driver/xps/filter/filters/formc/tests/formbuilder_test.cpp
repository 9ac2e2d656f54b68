// A page turned into a form file: the stored parts under their new names, the references in the
// form dictionary and the stored dictionaries, the white background dropped with its content,
// escaped values, and the refusals that leave neither a form nor a temporary file.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "fakeparts.h"
#include "filterclassids.h"
#include "filterentry.h"
#include "formarchivebuilder.h"
#include "objbase.h"
#include "winprocess.h"
#include "winsecurity.h"
#include "wstr.h"

// The framework's entry wants a class id and a filter; this test drives the builder alone.
const CLSID g_FilterClassId = CLSID_FormCreateFilter;
IPrintPipelineFilter* CreateFilterObject() { return nullptr; }

namespace {

using fakeparts::Object;

// An image part with a settable URI and bytes. GetUri allocates a new string for the caller on
// each call.
struct Image final : Object<IPartImage, IID_IPartBase, IID_IPartImage> {
  std::u16string uri;
  std::string data;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  // Each call hands out a new stream over its own copy of the bytes, so a second reader does not
  // start where the first stopped.
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = data;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetImageProperties(BSTR* type) override { return (*type = SysAllocString(u"image/png")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP SetImageContent(BSTR) override { return S_OK; }
};

struct Font final : Object<IPartFont, IID_IPartBase, IID_IPartFont> {
  std::u16string uri;
  std::string data;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = data;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetFontProperties(BSTR* type, XpsFontRestriction* r) override {
    *r = XpsFontInstallable;
    return (*type = SysAllocString(u"application/vnd.ms-package.obfuscated-opentype")) ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP SetFontContent(BSTR) override { return S_OK; }
  STDMETHODIMP SetFontOptions(XpsFontOptions) override { return S_OK; }
};

// This part has no content type of its own to report, so the type found in the manifest has to
// come from the builder.
struct Dictionary final : Object<IPartResourceDictionary, IID_IPartBase, IID_IPartResourceDictionary> {
  std::u16string uri;
  std::string data;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    auto* r = new fakeparts::ReadStream();
    r->data = data;
    *s = r;
    return S_OK;
  }
};

const char kFontGuid[] = "0A1B2C3D-0000-1111-2222-333344445555";

std::string FontBytes() {
  std::string s(200, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

// Wraps body in a FixedPage of 816 by 1056 units of 1/96 inch, which is 8.5 by 11 inches. The
// resources are listed as image, font, dictionary, and the tests find their archive entries by
// that order.
ComRef<fakeparts::Page> MakePage(const std::string& body, bool withDictionary = true) {
  ComRef<fakeparts::Page> page(new fakeparts::Page(), false);
  page->uri = u"/Documents/1/Pages/1.fpage";
  page->markup =
      "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\" Width=\"816\" Height=\"1056\" xml:lang=\"en\">" +
      body + "</FixedPage>";
  auto* image = new Image();
  image->uri = u"/Documents/1/Resources/Images/1.png";
  // Four signature bytes and 100000 more make the 100004 bytes that PageBecomesForm expects back
  // from the archive.
  image->data = std::string("\x89PNG", 4) + std::string(100000, 'i');
  // The false makes the list take over the reference from new, so the page frees the part.
  page->resources.emplace_back(static_cast<IUnknown*>(image), false);
  auto* font = new Font();
  font->uri = u"/Resources/" + Utf8ToUtf16(kFontGuid) + u".odttf";
  font->data = FontBytes();
  page->resources.emplace_back(static_cast<IUnknown*>(font), false);
  if (withDictionary) {
    auto* dict = new Dictionary();
    // The dictionary lies in another folder than the page, so its "Images/1.png" finds the image
    // only when resolved against the dictionary's URI and not the page's.
    dict->uri = u"/Documents/1/Resources/shared.dict";
    dict->data =
        "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
        "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
        "<ImageBrush x:Key=\"b\" ImageSource=\"Images/1.png\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\" "
        "ViewboxUnits=\"Absolute\" ViewportUnits=\"Absolute\"/></ResourceDictionary>";
    page->resources.emplace_back(static_cast<IUnknown*>(dict), false);
  }
  return page;
}

// One body for several rules: a white rectangle over the whole page with a child element, a
// dictionary and an image named relative to /Documents/1/Pages/, a font named by absolute URI, and
// text whose "&", "<" and ">" must be escaped again when written.
const char kBody[] =
    "<Path Fill=\"#ffffff\" Data=\"M 0,0 L 816,0 L 816,1056 L 0,1056 Z\"><Path.RenderTransform>"
    "<MatrixTransform Matrix=\"1,0,0,1,0,0\"/></Path.RenderTransform></Path>"
    "<FixedPage.Resources><ResourceDictionary Source=\"../Resources/shared.dict\"/></FixedPage.Resources>"
    "<Path Data=\"M 10,10 L 20,10 L 20,20 Z\"><Path.Fill><ImageBrush ImageSource=\"../Resources/Images/1.png\" "
    "Viewbox=\"0,0,1,1\" Viewport=\"0,0,10,10\" ViewboxUnits=\"Absolute\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>"
    "<Glyphs FontUri=\"/Resources/0A1B2C3D-0000-1111-2222-333344445555.odttf\" FontRenderingEmSize=\"12\" "
    "OriginX=\"10\" OriginY=\"20\" UnicodeString=\"Smith &amp; Sons &lt;1&gt;\" Fill=\"#FF000000\"/>";

// Gives each test a scratch folder with separate places for temporary files and finished forms, so
// what is left over can be told from what was made.
class FormBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // the pipeline's threads have COM
    char templ[] = "/tmp/qxvfmcXXXXXX";
    // mkdtemp writes the unique name into templ itself, so the folder is read from there
    // afterwards.
    ASSERT_NE(nullptr, mkdtemp(templ));
    dir_ = templ;
    mkdir((dir_ + "/tmp").c_str(), 0700);
    mkdir((dir_ + "/forms").c_str(), 0700);
    // The temporary folder is pointed at the one TempLeft lists. The variable belongs to the whole
    // process, so each test sets it again to its own folder.
    setenv("TMP", (dir_ + "/tmp").c_str(), 1);
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token_));
    job_.formFileName = Utf8ToUtf16(dir_ + "/forms/letterhead.QFM");
    job_.formName = u"Letterhead";
    // 215.9 by 279.4 mm in units of 0.01 mm, the same 8.5 by 11 inches as the page markup.
    job_.paperWidth = 21590;
    job_.paperLength = 27940;
  }
  void TearDown() override {
    QxvCloseToken(token_);
    CoUninitialize();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // An empty result means nothing was left: ls -A leaves out "." and ".." but does list other
  // names that begin with a dot.
  std::string TempLeft() const {
    std::string left;
    FILE* p = popen(("ls -A '" + dir_ + "/tmp'").c_str(), "r");
    char line[256];
    while (p && fgets(line, sizeof line, p)) left += line;
    if (p) pclose(p);
    return left;
  }
  // A file that cannot be opened reads as an empty string, so a missing form shows up in the
  // comparisons and not as an error here.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // name -> bytes of every entry of the archive after the header.
  std::map<std::string, std::string> Entries(std::vector<std::string>* order) const {
    std::string form = Read(dir_ + "/forms/letterhead.QFM");
    std::string zip = dir_ + "/f.zip";
    // The archive begins after the 224-byte header, and minizip needs it as a file of its own. The
    // temporary stream closes at the end of this statement, so the bytes are on disk before the
    // open. A form shorter than the header gives an empty file.
    std::ofstream(zip, std::ios::binary) << form.substr(form.size() >= 224 ? 224 : form.size());
    std::map<std::string, std::string> out;
    unzFile z = unzOpen64(zip.c_str());
    // An archive that does not open yields no entries, and the callers' check for five of them
    // then fails.
    if (!z) return out;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
      char name[512];
      unzGetCurrentFileInfo64(z, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
      std::string data;
      if (unzOpenCurrentFile(z) == UNZ_OK) {
        char buffer[8192];
        int n;
        while ((n = unzReadCurrentFile(z, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
        unzCloseCurrentFile(z);
      }
      out[name] = data;
      // The map sorts by name, and the names contain changing numbers; the vector keeps the stored
      // order, by which tests tell the entries apart.
      if (order) order->push_back(name);
    }
    unzClose(z);
    return out;
  }
  std::string dir_;
  HANDLE token_ = nullptr;
  FormJobData job_;
};

TEST_F(FormBuilder, PageBecomesForm) {
  job_.removeWhiteBackground = true;
  auto page = MakePage(kBody);
  // With the removal set, this single build checks header, stored parts, rewritten markup and
  // manifest together.
  ASSERT_EQ(S_OK, BuildFormFromPage(job_, token_, page.Get()));
  EXPECT_EQ("", TempLeft());
  std::string form = Read(dir_ + "/forms/letterhead.QFM");
  ASSERT_GT(form.size(), 224u);
  EXPECT_EQ("QFM3", form.substr(0, 4));
  // The name is read as a C string from offset 16, so it has to be ended by a zero byte.
  EXPECT_EQ("Letterhead", std::string(form.data() + 16));
  std::vector<std::string> order;
  auto entries = Entries(&order);
  // Four parts and the manifest. The entry names are not known beforehand, so each is picked by
  // position and then used to build the expected references.
  ASSERT_EQ(5u, order.size());
  const std::string& image = order[0];
  const std::string& font = order[1];
  const std::string& dictionary = order[2];
  const std::string& formDictionary = order[3];
  EXPECT_EQ("parts.txt", order[4]);
  // The middle number may carry a minus sign, hence the optional "-" in the pattern.
  EXPECT_TRUE(std::regex_match(image, std::regex("ZVForm_GP_[0-9]+_-?[0-9]+_[0-9]+\\.png")));
  EXPECT_TRUE(std::regex_match(font, std::regex("ZVForm_GP_[0-9]+_-?[0-9]+_[0-9]+/0A1B2C3D-0000-1111-2222-333344445555\\.odttf")));
  EXPECT_TRUE(std::regex_match(dictionary, std::regex("ZVForm_GP_[0-9]+_-?[0-9]+_[0-9]+\\.dict")));
  EXPECT_TRUE(std::regex_match(formDictionary, std::regex("ZVForm_RD_[0-9]+_-?[0-9]+_[0-9]+\\.xml")));
  EXPECT_EQ(100004u, entries[image].size());
  // The font is stored obfuscated with the key of its file name; XOR is its own inverse.
  std::string stored = entries[font], plain = FontBytes();
  ASSERT_EQ(plain.size(), stored.size());
  // The key touches the first 32 bytes and nothing after them, so the head must differ and the
  // other 168 bytes must be equal.
  EXPECT_NE(plain.substr(0, 32), stored.substr(0, 32));
  EXPECT_EQ(plain.substr(32), stored.substr(32));
  // The whole text is compared, so the added XML declaration, the self-closed ImageBrush and the
  // attribute order are checked along with the reference.
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?><ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
            "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"><ImageBrush x:Key=\"b\" "
            "ImageSource=\"/Resource/Form/" + image + "\" Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\" ViewboxUnits=\"Absolute\" "
            "ViewportUnits=\"Absolute\"/></ResourceDictionary>",
            entries[dictionary]);
  const std::string& markup = entries[formDictionary];
  // Position 0 means the markup starts with this text. Canvas.Resources follows Canvas directly,
  // which also shows that the white Path ahead of it in the page has gone.
  EXPECT_EQ(0u, markup.find("<?xml version=\"1.0\" encoding=\"utf-8\"?><ResourceDictionary xmlns = \"http://schemas.microsoft.com/xps/2005/06\" "
                            "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"> <VisualBrush x:Key=\"ZVFormKey\" "
                            "Viewbox=\"0,0,816.000000,1056.000000\" Viewport=\"0,0,816.000000,1056.000000\" ViewportUnits=\"Absolute\" "
                            "ViewboxUnits=\"Absolute\" TileMode=\"None\"> <VisualBrush.Visual> <Canvas>"
                            "<Canvas.Resources><ResourceDictionary Source=\"/Resource/Form/" + dictionary + "\"/></Canvas.Resources>"))
      << markup;
  EXPECT_EQ(std::string::npos, markup.find("#ffffff"));  // the background went
  EXPECT_EQ(std::string::npos, markup.find("MatrixTransform"));  // with everything inside it
  EXPECT_NE(std::string::npos, markup.find("ImageSource=\"/Resource/Form/" + image + "\""));
  EXPECT_NE(std::string::npos, markup.find("FontUri=\"/Resource/Form/" + font + "\""));
  EXPECT_NE(std::string::npos, markup.find("UnicodeString=\"Smith &amp; Sons &lt;1&gt;\""));
  const std::string tail = "</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>";
  // The last occurrence of the tail ends exactly where the markup ends, so nothing is written
  // behind it.
  EXPECT_EQ(markup.size() - tail.size(), markup.rfind(tail));
  std::string manifest = entries["parts.txt"];
  // The manifest does not count itself, and lists the form dictionary as number 0 although it is
  // stored fourth.
  EXPECT_EQ(0u, manifest.find("Count=4\r\n0=" + formDictionary + ",3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n"));
  // The other records are searched from the "=" on, so their numbers are left open and just name,
  // kind and type are checked.
  EXPECT_NE(std::string::npos, manifest.find("=" + image + ",0,image/png\r\n"));
  EXPECT_NE(std::string::npos, manifest.find("=" + font + ",2,application/vnd.ms-package.obfuscated-opentype\r\n"));
  EXPECT_NE(std::string::npos, manifest.find("=" + dictionary + ",3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n"));
}

// The setting is false by default, so the white Path must come through complete. The expected text
// also shows both ways to close: MatrixTransform, without children, ends in "/>", while its
// parents get full end tags.
TEST_F(FormBuilder, BackgroundKeptWithoutTheRequest) {
  auto page = MakePage(kBody);
  ASSERT_EQ(S_OK, BuildFormFromPage(job_, token_, page.Get()));
  std::vector<std::string> order;
  auto entries = Entries(&order);
  ASSERT_EQ(5u, order.size());
  EXPECT_NE(std::string::npos, entries[order[3]].find("<Path Fill=\"#ffffff\" Data=\"M 0,0 L 816,0 L 816,1056 L 0,1056 Z\">"
                                                      "<Path.RenderTransform><MatrixTransform Matrix=\"1,0,0,1,0,0\"/>"
                                                      "</Path.RenderTransform></Path>"));
}

TEST_F(FormBuilder, RefusalsLeaveNothing) {
  // An older form of the same name lies there beforehand, so a case fails if the builder replaces
  // or removes it before it has refused.
  std::ofstream(dir_ + "/forms/letterhead.QFM") << "older form";
  // Each case breaks one thing and leaves the rest valid: the token, a reference, a colour value
  // or the target path. The two bad bodies are refused while markup is being rewritten, when the
  // form is already under way, so they also test the cleanup.
  struct Case {
    const char* label;
    std::string body;
    bool token;
    std::u16string target;
    HRESULT hr;
  } cases[] = {
      {"no token", kBody, false, job_.formFileName, E_ACCESSDENIED},
      {"a reference the page does not list", "<Path Data=\"M 0,0 L 1,1\"><Path.Fill><ImageBrush ImageSource=\"/Other/2.png\" "
       "Viewbox=\"0,0,1,1\" Viewport=\"0,0,1,1\" ViewboxUnits=\"Absolute\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>",
       true, job_.formFileName, E_INVALIDARG},
      {"a colour of three characters", "<Path Fill=\"#FF\" Data=\"M 0,0 L 1,1\"/>", true, job_.formFileName, E_INVALIDARG},
      {"a relative form file name", kBody, true, u"forms/letterhead.QFM", E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A copy, so that the target of one case does not carry over to the next.
    FormJobData job = job_;
    job.formFileName = c.target;
    auto page = MakePage(c.body);
    EXPECT_EQ(c.hr, BuildFormFromPage(job, c.token ? token_ : nullptr, page.Get()));
    EXPECT_EQ("older form", Read(dir_ + "/forms/letterhead.QFM"));
    EXPECT_EQ("", TempLeft());
  }
}

TEST_F(FormBuilder, ContextColorProfile) {
  // No dictionary is added, so the colour profile becomes the third resource and its entry is
  // order[2]. The profile is named relative to the page.
  auto page = MakePage("<Path Fill=\"ContextColor ../Resources/prof.icc 1.0,0.2,0.3,0.4\" Data=\"M 0,0 L 1,1\"/>"
                       "<Path Fill=\"#FF00FF00\" Stroke=\"sc#1,0,0,0\" Data=\"M 0,0 L 1,1\"/>", false);
  // The URI is what "../Resources/prof.icc" resolves to from /Documents/1/Pages/1.fpage; with any
  // other, the lookup would fail and no form would be made.
  struct Profile final : Object<IPartColorProfile, IID_IPartBase, IID_IPartColorProfile> {
    STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/Documents/1/Resources/prof.icc")) ? S_OK : E_OUTOFMEMORY; }
    STDMETHODIMP GetStream(IPrintReadStream** s) override {
      auto* r = new fakeparts::ReadStream();
      r->data = "icc-bytes";
      *s = r;
      return S_OK;
    }
  };
  page->resources.emplace_back(static_cast<IUnknown*>(new Profile()), false);
  ASSERT_EQ(S_OK, BuildFormFromPage(job_, token_, page.Get()));
  std::vector<std::string> order;
  auto entries = Entries(&order);
  ASSERT_EQ(5u, order.size());
  const std::string& icc = order[2];
  EXPECT_EQ("icc-bytes", entries[icc]);
  const std::string& markup = entries[order[3]];
  // Just the profile changes inside the value; the keyword and the channel numbers stay as the
  // page had them.
  EXPECT_NE(std::string::npos, markup.find("Fill=\"ContextColor /Resource/Form/" + icc + " 1.0,0.2,0.3,0.4\"")) << markup;
  // Colours in "#" and "sc#" form name no part and must come out untouched.
  EXPECT_NE(std::string::npos, markup.find("Fill=\"#FF00FF00\" Stroke=\"sc#1,0,0,0\""));
  EXPECT_NE(std::string::npos, entries["parts.txt"].find("=" + icc + ",4,application/vnd.ms-color.iccprofile\r\n"));
}

}  // namespace
