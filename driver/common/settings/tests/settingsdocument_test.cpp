// The settings document: parsing, rendering, lookups, typed values and files, over texts laid
// out by hand.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "settingsdocument.h"
#include "wstr.h"

namespace {

// Releases the document through FreeSettingsDocument when its Doc goes out of scope, so a test
// that an ASSERT ends early still gives it back. unique_ptr skips the deleter for the null that a
// refused parse leaves.
struct DocDeleter {
  void operator()(SettingsDocument* d) const { FreeSettingsDocument(d); }
};
using Doc = std::unique_ptr<SettingsDocument, DocDeleter>;

Doc Parse(std::u16string_view text) { return Doc(ParseSettingsText(text.data(), text.size())); }

// The size comes back in bytes, so it is halved to get UTF-16 units. A rendering that fails gives
// an empty string here, which none of the expected texts equals.
std::u16string Render(const SettingsDocument* doc) {
  size_t bytes = 0;
  std::unique_ptr<WCHAR[]> text(SettingsDocumentToText(doc, &bytes));
  return text ? std::u16string(text.get(), bytes / 2) : std::u16string();
}

std::u16string Get(const SettingsDocument* doc, const char16_t* section, const char16_t* key) {
  WCHAR buf[1100];
  EXPECT_TRUE(GetSettingsString(doc, section, key, u"<none>", buf, 1100));
  return buf;
}

// Text in, text written back, and a second cycle that gives the same text.
struct RoundTripCase {
  const char* what;
  std::u16string_view in;
  std::u16string_view out;
};

const RoundTripCase kRoundTrips[] = {
    {"two sections, blanks kept, empty line between, last line terminated",
     u"[A]\r\nkey = value\r\n[B]\r\nlast=1", u"[A]\r\nkey = value\r\n\r\n[B]\r\nlast=1\r\n"},
    {"lines before the first header written first, without a header",
     u"; comment\r\nloose=1\r\n[S]\r\nk=v\r\n", u"; comment\r\nloose=1\r\n\r\n[S]\r\nk=v\r\n"},
    {"one empty line between sections survives", u"[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n",
     u"[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"lone CR and lone LF stay inside their line", u"[A]\r\nx=a\rb\nc\r\n", u"[A]\r\nx=a\rb\nc\r\n"},
    {"keyless and comment lines kept", u"[A]\r\n  = orphan\r\n\t; note\r\n   \r\n",
     u"[A]\r\n  = orphan\r\n\t; note\r\n   \r\n"},
    {"text after the closing bracket dropped from the header", u"[Name] trailing\r\nk=1\r\n",
     u"[Name]\r\nk=1\r\n"},
    {"an empty section between two others", u"[A]\r\na=1\r\n[E]\r\n[B]\r\nb=1\r\n",
     u"[A]\r\na=1\r\n\r\n[E]\r\n\r\n[B]\r\nb=1\r\n"},
};

TEST(SettingsDocument, RoundTripTable) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(c.what);
    Doc doc = Parse(c.in);
    ASSERT_TRUE(doc);
    // The first pass may change the layout, as when it adds the empty line before [B]. The second
    // must not, or a file would drift each time it is read and saved.
    std::u16string once = Render(doc.get());
    EXPECT_EQ(once, c.out);
    Doc again = Parse(once);
    ASSERT_TRUE(again);
    EXPECT_EQ(Render(again.get()), once);
  }
}

TEST(SettingsDocument, LinesSectionsAndLookups) {
  // Two sections are named A and one is named a, which tells exact matching from case folding and
  // the first match from the last.
  Doc doc = Parse(u"[A]\r\n  key  =  value  \r\n[B]\r\nlast=1\r\n[]\r\n[x\r\n[a]\r\nk=lower\r\n[A]\r\nkey=second section");
  ASSERT_TRUE(doc);
  SettingsSection* a = FindSettingsSection(doc.get(), u"A");
  ASSERT_TRUE(a);
  SettingsLine* line = FindSettingsKey(a, u"key");
  ASSERT_TRUE(line);
  // Blanks around key and value are trimmed for lookups, while Text() keeps the line as it stood,
  // so writing it back changes nothing.
  EXPECT_EQ(line->Value(), u"value");
  EXPECT_EQ(line->Text(), u"  key  =  value  ");
  // "[]" and "[x" are setting lines of section B, keyed by their whole text.
  SettingsSection* b = FindSettingsSection(doc.get(), u"B");
  EXPECT_TRUE(FindSettingsKey(b, u"[]"));
  EXPECT_TRUE(FindSettingsKey(b, u"[x"));
  // Names and keys compare exactly; the first section of a name is the one found.
  EXPECT_EQ(Get(doc.get(), u"a", u"k"), u"lower");
  EXPECT_EQ(Get(doc.get(), u"A", u"k"), u"<none>");
  EXPECT_EQ(Get(doc.get(), u"A", u"KEY"), u"<none>");
  EXPECT_EQ(Get(doc.get(), u"A", u"key"), u"value");
  EXPECT_FALSE(HasSettingsKey(doc.get(), u"A", u""));
  // Cleared first, so that the code read after the call comes from that call and not from an
  // earlier failure.
  SetLastError(0);
  EXPECT_FALSE(HasSettingsKey(nullptr, u"A", u"key"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(SettingsDocument, LimitsCutLookupsButKeepTheLine) {
  std::u16string longName(300, u'N');
  std::u16string longValue(1500, u'v');
  std::u16string text = u"[" + longName + u"]\r\nk=" + longValue + u"\r\n";
  Doc doc = Parse(text);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->first);
  EXPECT_EQ(doc->first->name.size(), kSettingsSectionNameMax);
  SettingsLine* l = doc->first->first;
  EXPECT_EQ(l->Value().size(), kSettingsKeyValueMax);
  // The 2 counts "k=". The line keeps all 1,502 characters although Value() gives fewer, so saving
  // the document does not shorten a long value.
  EXPECT_EQ(l->Text().size(), 2 + longValue.size());
  EXPECT_NE(Render(doc.get()).find(longValue), std::u16string::npos);
}

TEST(SettingsDocument, SettersReplaceInPlaceOrAppend) {
  Doc doc = Parse(u"[S]\r\nk=1\r\nother=2\r\nk=3\r\n; tail\r\n");
  ASSERT_TRUE(doc);
  // Only the first k becomes 9, and the later k=3 stays. A new key goes behind the last line of
  // its section, here after "; tail", and a missing section is added at the end of the document.
  EXPECT_TRUE(SetSettingsString(doc.get(), u"S", u"k", u"9"));
  EXPECT_TRUE(SetSettingsString(doc.get(), u"S", u"new", u"x"));
  EXPECT_TRUE(SetSettingsInt(doc.get(), u"Missing", u"n", -42));
  EXPECT_EQ(Render(doc.get()), u"[S]\r\nk=9\r\nother=2\r\nk=3\r\n; tail\r\nnew=x\r\n\r\n[Missing]\r\nn=-42\r\n");
  SetLastError(0);
  // The plain setter refuses an empty value; SetSettingsQuotedString can store one, as a pair of
  // quotes.
  EXPECT_FALSE(SetSettingsString(doc.get(), u"S", u"k", u""));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetSettingsString(doc.get(), u"", u"k", u"1"));
}

struct QuotedCase {
  std::u16string_view stored;
  std::u16string_view read;
};

// Decoding depends on the opening quote: abc" has none and keeps its last character, while "abc
// loses its quote although nothing closes it. An unknown escape such as \x vanishes together with
// its letter.
const QuotedCase kQuoted[] = {
    {u"\"abc", u"abc"},
    {u"abc\"", u"abc\""},
    {u"\"a\\nb\"", u"a\nb"},
    {u"\"\\x\"", u""},
    {u"\"\\\"\\'\\\\\\r\"", u"\"'\\\r"},
    {u"\"end\\\"", u"end"},
    {u"\"\"", u""},
    {u"\"", u""},
    {u"plain text", u"plain text"},
};

TEST(SettingsDocument, QuotedValuesRead) {
  for (const auto& c : kQuoted) {
    std::u16string text = u"[Q]\r\nk=" + std::u16string(c.stored) + u"\r\n";
    Doc doc = Parse(text);
    ASSERT_TRUE(doc);
    WCHAR dest[64];
    // Filled with a nonzero pattern, so a getter that wrote no terminating zero, above all for an
    // empty result, would show trailing characters.
    memset(dest, 0x55, sizeof dest);
    ASSERT_TRUE(GetSettingsQuotedString(doc.get(), u"Q", u"k", dest, 64));
    EXPECT_EQ(std::u16string(dest), c.read) << Utf16ToUtf8(std::u16string(c.stored));
  }
}

TEST(SettingsDocument, QuotedValuesWrittenAndCut) {
  Doc doc(CreateSettingsDocument());
  const std::u16string tricky = u"line\nfeed\rquote\"apos'back\\slash";
  ASSERT_TRUE(SetSettingsQuotedString(doc.get(), u"Q", u"t", tricky.c_str()));
  ASSERT_TRUE(SetSettingsQuotedString(doc.get(), u"Q", u"empty", u""));
  // Get shows the stored form, in which a line feed has become a backslash and an n. A raw CR LF
  // inside a value would end the line at the next parse.
  EXPECT_EQ(Get(doc.get(), u"Q", u"t"), u"\"line\\nfeed\\rquote\\\"apos\\'back\\\\slash\"");
  EXPECT_EQ(Get(doc.get(), u"Q", u"empty"), u"\"\"");
  WCHAR back[64] = {};
  ASSERT_TRUE(GetSettingsQuotedString(doc.get(), u"Q", u"t", back, 64));
  EXPECT_EQ(std::u16string(back), tricky);

  std::u16string forty(40, u'z');
  ASSERT_TRUE(SetSettingsQuotedString(doc.get(), u"Q", u"forty", forty.c_str()));
  WCHAR small[32];
  // Of forty characters, 31 and a terminating zero fit the buffer of 32, and the call still
  // succeeds.
  ASSERT_TRUE(GetSettingsQuotedString(doc.get(), u"Q", u"forty", small, 32));
  EXPECT_EQ(std::u16string(small), std::u16string(31, u'z'));
}

TEST(SettingsDocument, MissingKeysAndIntegers) {
  Doc doc = Parse(u"[N]\r\na=  -17xyz\r\nb=abc\r\nc=+8\r\nd=\r\nbig=4294967295\r\n");
  ASSERT_TRUE(doc);
  // A missing key counts as success for both string getters, but the wide one leaves the buffer
  // alone while the ANSI one empties it. A caller of the wide getter can therefore put its default
  // there first.
  WCHAR wide[8] = u"keep";
  ASSERT_TRUE(GetSettingsQuotedString(doc.get(), u"N", u"missing", wide, 8));
  EXPECT_EQ(std::u16string(wide), u"keep");
  char narrow[8] = "keep";
  ASSERT_TRUE(GetSettingsAnsiString(doc.get(), u"N", u"missing", narrow, 8));
  EXPECT_STREQ(narrow, "");
  // Reading skips leading blanks, takes a sign and stops at the first character that is no digit:
  // "  -17xyz" gives -17, and a text without digits gives 0. 4294967295 has all 32 bits set, which
  // a signed LONG shows as -1.
  struct {
    const char16_t* key;
    LONG value;
  } const ints[] = {{u"a", -17}, {u"b", 0}, {u"c", 8}, {u"d", 0}, {u"missing", 0}, {u"big", -1}};
  for (const auto& c : ints) {
    LONG v = 12345;
    ASSERT_TRUE(GetSettingsInt(doc.get(), u"N", c.key, &v));
    EXPECT_EQ(v, c.value) << Utf16ToUtf8(c.key);
  }
}

TEST(SettingsDocument, AnsiTextsConvertAndRefuseWhatDoesNotFit) {
  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SetSettingsAnsiString(doc.get(), u"A", u"k", "caf\xe9"));
  EXPECT_EQ(Get(doc.get(), u"A", u"k"), u"\"caf\u00e9\"");
  char out[8];
  ASSERT_TRUE(GetSettingsAnsiString(doc.get(), u"A", u"k", out, 8));
  EXPECT_STREQ(out, "caf\xe9");
  // The text takes four bytes and its terminator a fifth, so this buffer is one short. The ANSI
  // getter refuses where the wide one cuts.
  char tiny[4];
  SetLastError(0);
  EXPECT_FALSE(GetSettingsAnsiString(doc.get(), u"A", u"k", tiny, 4));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

// Gives each test a folder in the temp directory and removes it with its files afterwards. The
// process id in the name keeps test processes that run at the same time apart.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qxv_settings_doc_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::u16string Path(const char* name) { return Utf8ToUtf16((dir_ / name).string()); }
  std::string Bytes(const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // code under test opens it.
  void Put(const char* name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(SettingsFiles, WrittenAsUtf8WithMarkAndReadBack) {
  // A Japanese preset name: three UTF-8 bytes for each UTF-16 unit.
  const std::u16string name = u"\u304a\u6c17\u306b\u5165\u308a\u306e\u8a2d\u5b9a\u3067\u3059";
  Doc doc(CreateSettingsDocument());
  ASSERT_TRUE(SetSettingsQuotedString(doc.get(), u"EasySetName", u"name", name.c_str()));
  ASSERT_TRUE(WriteSettingsDocumentFile(doc.get(), Path("jp.ini").c_str()));
  std::string bytes = Bytes("jp.ini");
  // The ten characters of the name take 30 bytes on file, so a byte buffer sized by the UTF-16
  // length would cut them.
  EXPECT_EQ(bytes, "\xEF\xBB\xBF[EasySetName]\r\nname=\"" + Utf16ToUtf8(name) + "\"\r\n");
  Doc back(ReadSettingsDocumentFile(Path("jp.ini").c_str()));
  ASSERT_TRUE(back);
  WCHAR read[64] = {};
  ASSERT_TRUE(GetSettingsQuotedString(back.get(), u"EasySetName", u"name", read, 64));
  EXPECT_EQ(std::u16string(read), name);
}

TEST_F(SettingsFiles, FailedWritesKeepTheOldFile) {
  Put("old.ini", "\xEF\xBB\xBF[Keep]\r\nk=1\r\n");
  Doc empty(CreateSettingsDocument());
  SetLastError(0);
  EXPECT_FALSE(WriteSettingsDocumentFile(empty.get(), Path("old.ini").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  EXPECT_EQ(Bytes("old.ini"), "\xEF\xBB\xBF[Keep]\r\nk=1\r\n");
  // A target in a folder that does not exist: nothing is created.
  Doc doc = Parse(u"[A]\r\nk=1\r\n");
  EXPECT_FALSE(WriteSettingsDocumentFile(doc.get(), Path("nowhere/x.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
  // Only old.ini may be left in the folder, so a write that fails must not leave a half-written or
  // temporary file behind either.
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(SettingsFiles, HostileFiles) {
  Put("nomark.ini", "[A]\r\nk=\xC3\xA9\r\n");
  Doc plain(ReadSettingsDocumentFile(Path("nomark.ini").c_str()));
  ASSERT_TRUE(plain);
  EXPECT_EQ(Get(plain.get(), u"A", u"k"), u"\u00e9");

  Put("bomonly.ini", "\xEF\xBB\xBF");
  EXPECT_FALSE(ReadSettingsDocumentFile(Path("bomonly.ini").c_str()));
  Put("empty.ini", "");
  EXPECT_FALSE(ReadSettingsDocumentFile(Path("empty.ini").c_str()));
  SetLastError(0);
  EXPECT_FALSE(ReadSettingsDocumentFile(Path("absent.ini").c_str()));
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_FALSE(ReadSettingsDocumentFile(u""));

  // A value of 1,024 characters: the lookup takes 1,023, the line is written back whole.
  std::string value(1024, 'q');
  Put("long.ini", "[A]\r\nk=" + value + "\r\n");
  Doc longDoc(ReadSettingsDocumentFile(Path("long.ini").c_str()));
  ASSERT_TRUE(longDoc);
  EXPECT_EQ(Get(longDoc.get(), u"A", u"k").size(), 1023u);
  ASSERT_TRUE(WriteSettingsDocumentFile(longDoc.get(), Path("long2.ini").c_str()));
  EXPECT_EQ(Bytes("long2.ini"), "\xEF\xBB\xBF[A]\r\nk=" + value + "\r\n");
}

// The bytes of a text in an encoding a text editor writes.
std::string Encode(const std::string& utf8, const char* encoding) {
  std::string e = encoding;
  if (e == "utf-8") return utf8;
  if (e == "utf-8 with mark") return "\xEF\xBB\xBF" + utf8;
  std::u16string wide = Utf8ToUtf16(utf8);
  bool big = e == "utf-16 big-endian with mark";
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  // Works on UTF-16 units, so a surrogate pair has its bytes ordered within each half. U+00E9
  // splits into 00 and E9: big-endian writes 00 E9, little-endian E9 00. The braces build a string
  // of two characters, which keeps zero bytes.
  for (char16_t c : wide) {
    char hi = (char)(c >> 8), lo = (char)(c & 0xFF);
    out += big ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Goes on behind the inserted text, so replacing CR LF by CR LF does not match its own result
// again. The search text must not be empty, since that would match at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// One document in every encoding and with every line ending a text editor writes: the same
// sections and values, written back in the document's own form.
TEST_F(SettingsFiles, EditorsEncodingsAndLineEndingsReadAlike) {
  // The model name holds characters of two, three and four UTF-8 bytes, the last a surrogate pair
  // in UTF-16. The text is already in the written layout, so the output can be compared with it
  // directly.
  const std::string text = "; settings\r\n[DriverInfo]\r\nversionnum=1\r\nmodel=\"Caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x96\xA8\"\r\n"
                           "\r\n[OEMDEV]\r\nnCopies = 7\r\nnDuplex=2\r\n";
  const std::string written = "\xEF\xBB\xBF" + text;
  const char* encodings[] = {"utf-8", "utf-8 with mark", "utf-16 little-endian with mark",
                             "utf-16 big-endian with mark"};
  const char* endings[] = {"\r\n", "\n", "\r"};
  for (const char* encoding : encodings) {
    for (const char* ending : endings) {
      SCOPED_TRACE(std::string(encoding) + " " + (ending[0] == '\r' ? ending[1] ? "CRLF" : "CR" : "LF"));
      Put("in.ini", Encode(Replace(text, "\r\n", ending), encoding));
      ClearSettingsProblem();
      Doc doc(ReadSettingsDocumentFile(Path("in.ini").c_str()));
      ASSERT_TRUE(doc) << SettingsProblem();
      EXPECT_EQ(Get(doc.get(), u"OEMDEV", u"nCopies"), u"7");
      EXPECT_EQ(Get(doc.get(), u"OEMDEV", u"nDuplex"), u"2");
      WCHAR model[64] = {};
      ASSERT_TRUE(GetSettingsQuotedString(doc.get(), u"DriverInfo", u"model", model, 64));
      EXPECT_EQ(std::u16string(model), u"Caf\u00e9 \u4e2d \U0001F5A8");
      ASSERT_TRUE(WriteSettingsDocumentFile(doc.get(), Path("out.ini").c_str()));
      EXPECT_EQ(Bytes("out.ini"), written);
    }
  }
}

struct RefusedFileCase {
  const char* what;
  std::string bytes;
  const char* reason;  // a part of the reason given
};

// Files that are damaged, cut short or not text are refused whole, with what is wrong and where.
TEST_F(SettingsFiles, DamagedFilesAreRefusedWithTheirLine) {
  // Four lines of five bytes each. Without its last three bytes the text stops at "b=", a line
  // with no ending, which marks a file as cut short.
  const std::string good = "[A]\r\nk=1\r\n[B]\r\nb=2\r\n";
  // Two literals with zero bytes give their lengths, 20 and 14, because they would otherwise end
  // at the first zero. C0 AF is a two-byte form of the slash, and ED A0 80 encodes the surrogate
  // D800; UTF-8 allows neither. An unfinished header opens no section, so "[Wat" is reported under
  // [A].
  const RefusedFileCase cases[] = {
      {"empty", "", "the file is empty"},
      {"a mark alone", "\xEF\xBB\xBF", "the file is empty"},
      {"a NUL inside", std::string("[A]\r\nk=1\r\n[B]\r\nb=\0\r\n", 20), "line 4 (section [B]) holds a NUL"},
      {"cut inside a line", good.substr(0, good.size() - 3), "ends inside line 4 (section [B])"},
      {"cut inside a header", "[A]\nk=1\n[Wat", "ends inside line 3 (section [A]) (\"[Wat\")"},
      {"not UTF-8", "[A]\nk=caf\xE9\n", "line 2 is not UTF-8 text (byte 0xE9"},
      {"an overlong UTF-8 form", "[A]\nk=\xC0\xAF\n", "line 2 is not UTF-8"},
      {"an encoded surrogate", "[A]\n\nk=\xED\xA0\x80\n", "line 3 is not UTF-8"},
      {"UTF-16 without its mark", Encode(good, "utf-16 little-endian with mark").substr(2),
       "needs its byte-order mark"},
      {"UTF-16 of an odd length", Encode(good, "utf-16 little-endian with mark") + "x", "odd number of bytes"},
      {"a lone surrogate", std::string("\xFF\xFE[\0A\0]\0\n\0\x00\xD8\n\0", 14), "line 2 (section [A]) is not UTF-16 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("bad.ini", c.bytes);
    ClearSettingsProblem();
    SetLastError(0);
    EXPECT_FALSE(ReadSettingsDocumentFile(Path("bad.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    EXPECT_NE(SettingsProblem().find(c.reason), std::string::npos) << SettingsProblem();
  }
  // A settings text kept in a store keeps the document's own rule: only CR LF ends a line.
  Doc text = Parse(u"[A]\r\nk=1\nj=2\r\n");
  ASSERT_TRUE(text);
  EXPECT_EQ(Get(text.get(), u"A", u"k"), u"1\nj=2");
  EXPECT_EQ(Get(text.get(), u"A", u"j"), u"<none>");
}

// A file larger than a settings file holds is refused by its size, before it is read; below the
// bound the document costs its text and a small node per line, never a copy per key.
TEST_F(SettingsFiles, SizeIsBoundedAndTheDocumentCostsItsText) {
  {
    std::ofstream(dir_ / "huge.ini", std::ios::binary) << "[A]\r\n";
    // The added bytes read as zeros. A reader that looked at the content first would report a NUL
    // with ERROR_INVALID_DATA, so ERROR_FILE_TOO_LARGE shows that the size is checked earlier.
    std::filesystem::resize_file(dir_ / "huge.ini", kMaxSettingsFileBytes + 1);
    ClearSettingsProblem();
    SetLastError(0);
    EXPECT_FALSE(ReadSettingsDocumentFile(Path("huge.ini").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_TOO_LARGE);
    EXPECT_NE(SettingsProblem().find("more than the 48 MiB a settings file holds"), std::string::npos)
        << SettingsProblem();
  }
  // Lines as an export writes them (keys of 30 to 40 characters, short numbers), and a few
  // long quoted texts.
  std::string text;
  for (int list = 1; list <= 10; ++list) {
    text += "[InterSheet" + std::to_string(list) + "]\r\n";
    for (int e = 1; e <= 2000; ++e) {
      text += "ISPerPage" + std::to_string(e) + ".nPPSPPFValue.nPPFWeight=" + std::to_string(e % 300) + "\r\n";
      text += "ISPerPage" + std::to_string(e) + ".TabText.szFontName=\"Arial\"\r\n";
    }
    text += "TabText.szText=\"" + std::string(600, 'x') + "\"\r\n\r\n";
  }
  Put("export.ini", text);
#ifndef QXV_SANITIZE  // the sanitizer's allocator keeps its own books
  // malloc maps large blocks separately and counts them in hblkhd, not in uordblks, so both are
  // added. The sample is taken after the text is built, which keeps the test's own string out of
  // the difference.
  size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
#endif
  Doc doc(ReadSettingsDocumentFile(Path("export.ini").c_str()));
  ASSERT_TRUE(doc);
#ifndef QXV_SANITIZE
  size_t held = mallinfo2().uordblks + mallinfo2().hblkhd - before;
  // The UTF-16 text (twice the bytes of this ASCII file) and a node per line.
  EXPECT_LT(held, text.size() * 5) << held << " bytes held for a file of " << text.size();
#endif
  // This is the last entry of the last list, and 2000 % 300 is 200.
  EXPECT_EQ(Get(doc.get(), u"InterSheet10", u"ISPerPage2000.nPPSPPFValue.nPPFWeight"), u"200");
  // Lines and sections are bounded by what a file holds, whatever their length.
  std::string many;
  // The limit itself is included, which makes one section more than allowed.
  for (size_t i = 0; i <= kMaxSettingsSections; ++i) many += "[S" + std::to_string(i) + "]\n";
  Put("sections.ini", many);
  ClearSettingsProblem();
  EXPECT_FALSE(ReadSettingsDocumentFile(Path("sections.ini").c_str()));
  EXPECT_NE(SettingsProblem().find("sections, more than a settings file holds"), std::string::npos);
  Put("lines.ini", "[A]\n" + std::string(kMaxSettingsLines + 1, '\n'));
  ClearSettingsProblem();
  EXPECT_FALSE(ReadSettingsDocumentFile(Path("lines.ini").c_str()));
  EXPECT_NE(SettingsProblem().find("lines, more than a settings file holds"), std::string::npos);
}

TEST(SettingsDocument, IntegersBeyondThirtyTwoBits) {
  // The result of the call tells an exact number from one held at the end of the range: one past
  // INT64_MAX gives INT64_MAX and false, while INT64_MIN itself fits. A text without digits gives
  // 0 and true.
  struct {
    const char16_t* text;
    bool fits;
    int64_t value;
  } const cases[] = {
      {u"99999999999", true, 99999999999},  {u"-99999999999", true, -99999999999},
      {u"  +42abc", true, 42},              {u"abc", true, 0},
      {u"9223372036854775807", true, INT64_MAX},
      {u"9223372036854775808", false, INT64_MAX}, {u"-9223372036854775808", true, INT64_MIN},
      {u"123456789012345678901234567890", false, INT64_MAX},
  };
  for (const auto& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(ParseSettingsInteger(c.text, &v), c.fits) << Utf16ToUtf8(c.text);
    EXPECT_EQ(v, c.value) << Utf16ToUtf8(c.text);
  }
  // The document's own 32-bit reading keeps the low bits, as the stores always read it.
  EXPECT_EQ(SettingsValueToInt(u"99999999999"), (LONG)(99999999999 & 0xFFFFFFFF));
}

TEST(SettingsDocument, RefusedArguments) {
  SetLastError(0);
  // A length of 0 is refused even with a valid pointer; an empty document comes from
  // CreateSettingsDocument instead.
  EXPECT_FALSE(ParseSettingsText(u"x", 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ParseSettingsText(nullptr, 3));
  Doc doc = Parse(u"[A]\r\nk=1");
  WCHAR buf[4];
  EXPECT_FALSE(GetSettingsString(doc.get(), u"A", u"k", nullptr, buf, 0));
  EXPECT_FALSE(GetSettingsString(doc.get(), u"", u"k", nullptr, buf, 4));
  FreeSettingsDocument(nullptr);
}

}  // namespace
