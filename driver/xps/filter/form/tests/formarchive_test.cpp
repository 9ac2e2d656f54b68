// The archive writer (entries read back with minizip's reader), joining header and archive, the
// header reads, the archive copy and the placing of a finished form file.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fakeparts.h"
#include "formarchivewriter.h"
#include "formfile.h"
#include "impersonatedfile.h"
#include "qxvroot.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

// Gives each test a fresh folder of its own. Path names a file in UTF-16 for the classes under
// test, and Host names the same file in the host's form, so that results are checked with plain
// file calls and not through the code being tested.
class FormArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char templ[] = "/tmp/qxvformXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    dir_ = templ;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::u16string Path(const std::string& name) const { return Utf8ToUtf16(dir_ + "/" + name); }
  std::string Host(const std::string& name) const { return dir_ + "/" + name; }
  // A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
  // care about the difference check the size or call access.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // The entry's bytes as minizip's reader inflates them; "<missing>" when absent.
  static std::string Entry(const std::string& zip, const std::string& name) {
    // The 1 passed to unzLocateFile asks for a case-sensitive match, so an entry stored under
    // another case counts as missing. A read error gives a negative count, which ends the loop
    // like the end of the data does; the shortened bytes then fail the caller's comparison.
    unzFile z = unzOpen64(zip.c_str());
    if (!z) return "<no archive>";
    std::string data = "<missing>";
    if (unzLocateFile(z, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
      data.clear();
      char buffer[8192];
      int n;
      while ((n = unzReadCurrentFile(z, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
      unzCloseCurrentFile(z);
    }
    unzClose(z);
    return data;
  }
  // A maxChunk above zero makes the stream hand out fewer bytes than asked for, which WriterErrors
  // needs; the default of 0 is used where reads should be filled.
  static fakeparts::ReadStream* Stream(std::string data, ULONG maxChunk = 0) {
    auto* s = new fakeparts::ReadStream();
    s->data = std::move(data);
    s->maxChunk = maxChunk;
    return s;
  }
  std::string dir_;
};

// A linear congruential generator with a fixed seed: the same length gives the same bytes every
// time, so expected data can be made anew instead of being kept. The top byte is taken because the
// low bits of such a generator repeat after very few steps.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  unsigned x = 12345;
  for (auto& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return s;
}

TEST_F(FormArchive, EntriesFromStreamsTextAndData) {
  CFormArchiveWriter writer(Path("a.zip"));
  ASSERT_EQ(S_OK, writer.Open(1));
  EXPECT_EQ(S_OK, writer.Open(1));  // already open
  // 196625 bytes: three whole chunks of 65536 and a rest of 17, so both a full and a partial read
  // are covered.
  std::string big = Pattern(3 * 65536 + 17);
  ComRef<fakeparts::ReadStream> s1(Stream(big), false), s2(Stream(""), false), s3(Stream(Pattern(65536)), false);
  EXPECT_EQ(S_OK, writer.AddEntryFromStream(s1.Get(), u"big.bin"));
  EXPECT_EQ(S_OK, writer.AddEntryFromStream(s2.Get(), u"empty.bin"));  // ends at once: an empty entry
  EXPECT_EQ(S_OK, writer.AddEntryFromStream(s3.Get(), u"chunk.bin"));   // one whole chunk, then the end
  ASSERT_EQ(S_OK, writer.OpenEntry(u"parts.txt"));
  std::u16string text = u"Count=1\r\n0=x.xml,3,t\r\n";
  EXPECT_EQ(S_OK, writer.WriteText(text.c_str(), static_cast<DWORD>(text.size())));
  // Writing no bytes succeeds and adds nothing to the entry, as the comparison of parts.txt below
  // shows.
  EXPECT_EQ(S_OK, writer.WriteData("", 0));
  ASSERT_EQ(S_OK, writer.OpenEntry(u"x.xml"));  // closes parts.txt first
  EXPECT_EQ(S_OK, writer.WriteData("<a/>", 4));
  // The archive's central directory is written on closing, so the entries can be read back only
  // after this call.
  EXPECT_EQ(S_OK, writer.Close());
  EXPECT_FALSE(writer.IsOpen());
  std::string zip = Host("a.zip");
  EXPECT_EQ(big, Entry(zip, "big.bin"));
  EXPECT_EQ("", Entry(zip, "empty.bin"));
  EXPECT_EQ(Pattern(65536), Entry(zip, "chunk.bin"));
  // The text went in as UTF-16 and comes out with one byte for each of these ASCII characters.
  EXPECT_EQ("Count=1\r\n0=x.xml,3,t\r\n", Entry(zip, "parts.txt"));
  EXPECT_EQ("<a/>", Entry(zip, "x.xml"));
}

TEST_F(FormArchive, WriterErrors) {
  EXPECT_THROW(CFormArchiveWriter(u""), CXDException);
  CFormArchiveWriter writer(Path("b.zip"));
  // 200000 bytes handed out at most 1000 at a time, so the first read already falls short although
  // much data is left.
  ComRef<fakeparts::ReadStream> shortRead(Stream(Pattern(200000), 1000), false);
  EXPECT_EQ(E_FAIL, writer.OpenEntry(u"x"));  // not open
  ASSERT_EQ(S_OK, writer.Open(1));
  EXPECT_EQ(E_POINTER, writer.AddEntryFromStream(nullptr, u"x"));
  EXPECT_EQ(E_INVALIDARG, writer.AddEntryFromStream(shortRead.Get(), u""));
  EXPECT_EQ(E_INVALIDARG, writer.OpenEntry(u""));
  EXPECT_EQ(E_POINTER, writer.WriteText(nullptr, 1));
  EXPECT_EQ(E_POINTER, writer.WriteData(nullptr, 1));
  // Fewer bytes than asked without the end: the stream is not trusted.
  EXPECT_EQ(E_FAIL, writer.AddEntryFromStream(shortRead.Get(), u"short.bin"));
  // The failed stream leaves the writer usable: its entry can still be closed without an error.
  EXPECT_EQ(S_OK, writer.CloseEntry());
  std::u16string name;
  EXPECT_EQ(S_OK, writer.GetFileName(&name));
  EXPECT_EQ(Path("b.zip"), name);
  EXPECT_EQ(E_POINTER, writer.GetFileName(nullptr));
  CFormArchiveWriter missing(Path("nofolder/c.zip"));
  EXPECT_EQ(E_FAIL, missing.Open(1));
  CFormArchiveWriter notThere(Path("d.zip"));
  EXPECT_EQ(E_FAIL, notThere.Open(2));  // adding needs an existing archive
}

TEST_F(FormArchive, HeaderThenArchiveInWholeChunks) {
  FormFileHeader header;
  BuildFormFileHeader(u"F", 21000, 29700, false, &header);
  // With chunks of 65536 bytes, 0 copies nothing, 70000 is one chunk and a rest of 4464, and
  // 131072 and 196608 end exactly on a chunk boundary, where the end shows only in the read after
  // the last full one.
  for (size_t size : {size_t(0), size_t(70000), size_t(131072), size_t(65536 * 3)}) {
    SCOPED_TRACE(size);
    std::string archive = Pattern(size);
    // These bytes are no zip archive at all, so the join has to copy them without looking inside.
    Write(Host("z.zip"), archive);
    CFormArchiveWriter writer(Path("z.zip"));  // never opened: the file is taken as it is
    CImpersonatedFile form(Path("f.QFM"));
    // The last argument, 1, lets a file be replaced; from the second size on, f.QFM is there from
    // the pass before. A replaced file must also lose its old length, which the size check below
    // covers.
    ASSERT_EQ(S_OK, form.CreateWithArchive(reinterpret_cast<BYTE*>(&header), &writer, 1));
    EXPECT_FALSE(form.IsOpen());
    std::string bytes = Read(Host("f.QFM"));
    ASSERT_EQ(224 + size, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), &header, 224));
    EXPECT_EQ(archive, bytes.substr(224));
  }
  CFormArchiveWriter writer(Path("z.zip"));
  CImpersonatedFile again(Path("f.QFM"));
  // Relies on the f.QFM that the loop left behind: with 0 as the last argument an existing file is
  // an error.
  EXPECT_EQ(E_FAIL, again.CreateWithArchive(reinterpret_cast<BYTE*>(&header), &writer, 0));  // must be new
  EXPECT_EQ(E_POINTER, again.CreateWithArchive(nullptr, &writer, 1));
  EXPECT_EQ(E_POINTER, again.CreateWithArchive(reinterpret_cast<BYTE*>(&header), nullptr, 1));
}

TEST_F(FormArchive, WriterStillOpenLeavesOnlyTheHeader) {
  FormFileHeader header;
  BuildFormFileHeader(u"F", 21000, 29700, false, &header);
  CFormArchiveWriter writer(Path("open.zip"));
  ASSERT_EQ(S_OK, writer.Open(1));
  CImpersonatedFile form(Path("g.QFM"));
  // The header is written before the writer is found to be still open, so the call fails but
  // leaves a file of exactly 224 bytes. A caller has to remove that file itself.
  EXPECT_EQ(E_PENDING, form.CreateWithArchive(reinterpret_cast<BYTE*>(&header), &writer, 1));
  EXPECT_EQ(224u, Read(Host("g.QFM")).size());
}

TEST_F(FormArchive, HeaderReadsAndArchiveCopy) {
  FormFileHeader header;
  BuildFormFileHeader(u"Letter", 21590, 27940, true, &header);
  std::string archive = Pattern(100000);
  Write(Host("h.QFM"), std::string(reinterpret_cast<char*>(&header), 224) + archive);
  // The signature, version and size fields are all there in these 100 bytes, so ReadHeader has to
  // fail on the length alone.
  Write(Host("short.QFM"), std::string(reinterpret_cast<char*>(&header), 100));
  CImpersonatedFile form(Path("h.QFM"));
  BYTE read[224] = {};
  ASSERT_EQ(S_OK, form.ReadHeader(read));
  EXPECT_EQ(0, std::memcmp(read, &header, 224));
  BOOL flag = FALSE;
  EXPECT_EQ(S_OK, form.IsFormHeader(read, &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(S_OK, form.Exists(&flag));
  EXPECT_TRUE(flag);
  // ReadHeader has already read from this object, yet the copy must hold exactly what follows byte
  // 224, with neither the header nor a gap.
  ASSERT_EQ(S_OK, form.CopyArchiveTo(Path("copy.zip")));
  EXPECT_EQ(archive, Read(Host("copy.zip")));
  EXPECT_EQ(E_INVALIDARG, form.CopyArchiveTo(u""));
  CImpersonatedFile shortForm(Path("short.QFM"));
  EXPECT_EQ(E_FAIL, shortForm.ReadHeader(read));
  CImpersonatedFile none(Path("none.QFM"));
  EXPECT_EQ(S_OK, none.Exists(&flag));
  // The flag was TRUE from the checks above, so FALSE here proves that Exists wrote it for the
  // missing file.
  EXPECT_FALSE(flag);
  EXPECT_TRUE(FAILED(none.CopyArchiveTo(Path("copy2.zip"))));
  EXPECT_NE(0, access(Host("copy2.zip").c_str(), F_OK));  // nothing made for a form that is not there
  EXPECT_THROW(CImpersonatedFile(u""), CXDException);
}

// One target path with the result PlaceFormFile must give for it.
struct TargetCase {
  const char* label;
  std::string name;  // relative to the test folder; starting with "=" taken literally
  HRESULT hr;
};

TEST_F(FormArchive, PlacingChecksTheTargetAndCleansUp) {
  // The folder and the link below both carry the .QFM extension, so they can be refused only for
  // what they are and not for how they are named.
  ASSERT_EQ(0, mkdir(Host("forms").c_str(), 0700));
  ASSERT_EQ(0, mkdir(Host("forms/folder.QFM").c_str(), 0700));
  ASSERT_EQ(0, mkdir(Host("tmp").c_str(), 0700));
  Write(Host("elsewhere.txt"), "keep me");
  ASSERT_EQ(0, symlink(Host("elsewhere.txt").c_str(), Host("forms/link.QFM").c_str()));
  Write(Host("forms/old.QFM"), "old form");
  FormFileHeader header;
  BuildFormFileHeader(u"F", 21000, 29700, false, &header);
  const TargetCase cases[] = {
      {"new file", "forms/new.QFM", S_OK},
      {"replaces a form", "forms/old.QFM", S_OK},
      {"lower-case extension", "forms/lower.qfm", S_OK},
      {"relative path", "=forms/rel.QFM", E_INVALIDARG},
      {"other extension", "forms/x.txt", E_INVALIDARG},
      {"symbolic link", "forms/link.QFM", E_ACCESSDENIED},
      {"folder", "forms/folder.QFM", E_ACCESSDENIED},
      {"missing folder", "forms/none/x.QFM", E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Placing uses up the archive, as the empty tmp folder at the end of each pass shows, so every
    // case makes a new one.
    CFormArchiveWriter writer(Path("tmp/w.zip"));
    ASSERT_EQ(S_OK, writer.Open(1));
    ASSERT_EQ(S_OK, writer.OpenEntry(u"parts.txt"));
    ASSERT_EQ(S_OK, writer.Close());
    // Without its "=" the name stays relative; all other names are put under the test folder and
    // become absolute.
    std::u16string target = c.name[0] == '=' ? Utf8ToUtf16(c.name.substr(1)) : Path(c.name);
    EXPECT_EQ(c.hr, PlaceFormFile(header, &writer, Path("tmp"), target));
    std::string out = Read(c.name[0] == '=' ? c.name.substr(1) : Host(c.name));
    if (SUCCEEDED(c.hr)) {
      ASSERT_GT(out.size(), 224u);
      EXPECT_EQ(0, std::memcmp(out.data(), "QFM3", 4));
      // A zip local file header has 30 fixed bytes before the entry's name, so after the 224-byte
      // form header the nine letters of parts.txt start at byte 254.
      EXPECT_EQ("parts.txt", std::string(out.data() + 224 + 30, 9));  // the archive's first entry
    }
    // Neither the archive nor the joined file stays behind.
    std::string left;
    // The -A option lists hidden files too but leaves out the . and .. entries, so an empty
    // listing means an empty folder.
    FILE* p = popen(("ls -A '" + Host("tmp") + "'").c_str(), "r");
    char line[256];
    while (p && fgets(line, sizeof line, p)) left += line;
    if (p) pclose(p);
    EXPECT_EQ("", left);
  }
  EXPECT_EQ("keep me", Read(Host("elsewhere.txt")));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the plain file behind it.
  // Together with the text check above, this shows that neither the link nor its target was
  // replaced.
  ASSERT_EQ(0, lstat(Host("forms/link.QFM").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FormArchive, TemporaryNames) {
  std::u16string folder;
  ASSERT_EQ(S_OK, FindUserTempFolder(INVALID_HANDLE_VALUE, 246, &folder));
  EXPECT_FALSE(folder.empty());
  // Callers can append a file name directly, since the folder comes back with its separator.
  EXPECT_EQ(u'\\', folder.back());
  EXPECT_EQ(E_FAIL, FindUserTempFolder(INVALID_HANDLE_VALUE, 261, &folder));
  std::u16string a, b;
  ASSERT_EQ(S_OK, MakeTempFileName(Path(""), &a));
  // The first call has already created its file in the same folder, so the second must settle on a
  // different name.
  ASSERT_EQ(S_OK, MakeTempFileName(Path(""), &b));
  EXPECT_NE(a, b);
  EXPECT_EQ(0, access(QxvHostPath(a.c_str()).c_str(), F_OK));  // made empty
  EXPECT_EQ(E_FAIL, MakeTempFileName(std::u16string(246, u'a'), &a));
}

}  // namespace
