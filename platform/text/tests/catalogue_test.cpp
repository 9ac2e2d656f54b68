// The font catalogue: the description cache gives exactly what the font files give and is
// ignored when damaged or stale; catalogue lists replaced by private-font changes are freed once
// nobody holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "facecache.h"
#include "qxvfontlibs.h"
#include "qxvfonts.h"

namespace {

namespace fs = std::filesystem;
using qxvfonts::FaceInfo;

std::string Scratch(const std::string& name) {
  const char* root = getenv("QXV_ROOT");
  fs::path dir = fs::path(root ? root : "/tmp") / "catalogue";
  fs::create_directories(dir);
  return (dir / name).string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Every field of two descriptions, named in the failure.
void ExpectSame(const FaceInfo& a, const FaceInfo& b) {
  SCOPED_TRACE(a.path + " #" + std::to_string(a.index));
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.collection, b.collection);
  EXPECT_EQ(a.family, b.family);
  EXPECT_EQ(a.aliases, b.aliases);
  EXPECT_EQ(a.style, b.style);
  EXPECT_EQ(a.fullName, b.fullName);
  EXPECT_EQ(a.weight, b.weight);
  EXPECT_EQ(a.italic, b.italic);
  EXPECT_EQ(a.bold, b.bold);
  EXPECT_EQ(a.regular, b.regular);
  EXPECT_EQ(a.fixedPitch, b.fixedPitch);
  EXPECT_EQ(a.cff, b.cff);
  EXPECT_EQ(a.codePages[0], b.codePages[0]);
  EXPECT_EQ(a.codePages[1], b.codePages[1]);
  for (int i = 0; i < 4; i++) EXPECT_EQ(a.unicodeRanges[i], b.unicodeRanges[i]);
  EXPECT_EQ(a.charsets, b.charsets);
  const qxvfonts::FaceMetrics &m = a.metrics, &n = b.metrics;
  EXPECT_EQ(m.upem, n.upem);
  EXPECT_EQ(m.hasOs2, n.hasOs2);
  EXPECT_EQ(m.os2Version, n.os2Version);
  EXPECT_EQ(m.winAscent, n.winAscent);
  EXPECT_EQ(m.winDescent, n.winDescent);
  EXPECT_EQ(m.avgCharWidth, n.avgCharWidth);
  EXPECT_EQ(m.firstChar, n.firstChar);
  EXPECT_EQ(m.lastChar, n.lastChar);
  EXPECT_EQ(m.breakChar, n.breakChar);
  EXPECT_EQ(m.defaultChar, n.defaultChar);
  EXPECT_EQ(m.familyClass, n.familyClass);
  EXPECT_EQ(m.hasHhea, n.hasHhea);
  EXPECT_EQ(m.ascender, n.ascender);
  EXPECT_EQ(m.descender, n.descender);
  EXPECT_EQ(m.lineGap, n.lineGap);
  EXPECT_EQ(m.bboxXMin, n.bboxXMin);
  EXPECT_EQ(m.bboxXMax, n.bboxXMax);
}

void ExpectSameList(const std::vector<FaceInfo>& a, const std::vector<FaceInfo>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) ExpectSame(a[i], b[i]);
}

// The installed faces read from the files alone.
const std::vector<FaceInfo>& FromFiles() {
  static const std::vector<FaceInfo> faces = qxvfonts::DescribeInstalledFaces("");
  return faces;
}

TEST(FaceCache, ASecondProcessReadsTheDescriptionsFromTheCacheAlone) {
  std::string cache = Scratch("warm.cache");
  fs::remove(cache);
  size_t described = 0;
  std::vector<FaceInfo> first = qxvfonts::DescribeInstalledFaces(cache, &described);
  ASSERT_FALSE(first.empty());
  EXPECT_GE(described, first.size());  // every face read from its file
  ASSERT_TRUE(fs::exists(cache));
  ExpectSameList(first, FromFiles());

  std::string written = ReadAll(cache);
  std::vector<FaceInfo> second = qxvfonts::DescribeInstalledFaces(cache, &described);
  EXPECT_EQ(described, 0u);  // no font file read
  ExpectSameList(second, FromFiles());
  EXPECT_EQ(ReadAll(cache), written);  // nothing changed, nothing written

  // A known face, as its own tables give it.
  bool found = false;
  for (const FaceInfo& f : second)
    if (f.path == "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf") {
      found = true;
      EXPECT_EQ(f.family, u"Liberation Sans");
      EXPECT_EQ(f.weight, 400);
      EXPECT_EQ(f.metrics.upem, 2048u);
      EXPECT_TRUE(f.metrics.hasOs2);
    }
  EXPECT_TRUE(found);
}

TEST(FaceCache, ADamagedOrForeignCacheIsReadAgainFromTheFilesAndRewritten) {
  std::string cache = Scratch("damaged.cache");
  fs::remove(cache);
  qxvfonts::DescribeInstalledFaces(cache);
  const std::string good = ReadAll(cache);
  ASSERT_GT(good.size(), 64u);
  std::string wrongCount = good;
  wrongCount[12] = char(wrongCount[12] + 1);  // one face more than the file holds
  std::string hugeText = good;
  // The first text length (the path of the first face, after its two stamps) made enormous.
  hugeText[16 + 16 + 3] = char(0x7F);
  std::string wrongVersion = good;
  wrongVersion[8] = char(wrongVersion[8] + 1);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"other magic", "NOTFACES" + good.substr(8)},
      {"other version", wrongVersion},
      {"count beyond the data", wrongCount},
      {"text length beyond the data", hugeText},
      {"text", "family=Liberation Sans\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(cache, c.bytes);
    size_t described = 0;
    std::vector<FaceInfo> faces = qxvfonts::DescribeInstalledFaces(cache, &described);
    EXPECT_GE(described, faces.size());
    ExpectSameList(faces, FromFiles());
    EXPECT_EQ(ReadAll(cache), good);  // written again whole
  }
}

TEST(FaceCache, AnEntryWhoseFileChangedOrThatFontconfigNoLongerListsIsNotUsed) {
  std::string cache = Scratch("stale.cache");
  fs::remove(cache);
  qxvfonts::DescribeInstalledFaces(cache);
  std::vector<qxvfonts::CachedFace> entries;
  ASSERT_TRUE(qxvfonts::LoadFaceCache(cache, &entries));
  ASSERT_GE(entries.size(), 2u);
  size_t stale = 0;
  while (stale < entries.size() && entries[stale].unusable) stale++;
  ASSERT_LT(stale, entries.size());
  const std::string stalePath = entries[stale].info.path;
  entries[stale].stamp.size += 1;  // the file as it was before it changed
  entries[stale].info.family = u"Not This Family";
  qxvfonts::CachedFace gone = entries[stale];
  gone.info.path = Scratch("removed-font.ttf");  // listed once, gone now
  gone.stamp = entries[stale].stamp;
  gone.info.family = u"Removed Family";
  entries.push_back(gone);
  ASSERT_TRUE(qxvfonts::SaveFaceCache(cache, entries));

  size_t described = 0;
  std::vector<FaceInfo> faces = qxvfonts::DescribeInstalledFaces(cache, &described);
  EXPECT_EQ(described, 1u);  // only the changed file is read again
  ExpectSameList(faces, FromFiles());
  for (const FaceInfo& f : faces) {
    EXPECT_NE(f.family, u"Not This Family");
    EXPECT_NE(f.family, u"Removed Family");
  }
  // The rewritten cache holds the file as it is now and no longer the removed one.
  ASSERT_TRUE(qxvfonts::LoadFaceCache(cache, &entries));
  for (const qxvfonts::CachedFace& e : entries) {
    EXPECT_NE(e.info.path, gone.info.path);
    if (e.info.path == stalePath) {
      qxvfonts::FileStamp now;
      ASSERT_TRUE(qxvfonts::StampOf(stalePath, &now));
      EXPECT_TRUE(e.stamp == now);
    }
  }
}

TEST(FaceCache, ACacheWrittenInAnotherOrderIsUsedWholeAndTheFacesComeInFontconfigsOrder) {
  std::string cache = Scratch("reordered.cache");
  fs::remove(cache);
  qxvfonts::DescribeInstalledFaces(cache);
  std::vector<qxvfonts::CachedFace> entries;
  ASSERT_TRUE(qxvfonts::LoadFaceCache(cache, &entries));
  ASSERT_GE(entries.size(), 3u);
  std::reverse(entries.begin(), entries.end());
  ASSERT_TRUE(qxvfonts::SaveFaceCache(cache, entries));
  const std::string reversed = ReadAll(cache);

  size_t described = 0;
  std::vector<FaceInfo> faces = qxvfonts::DescribeInstalledFaces(cache, &described);
  EXPECT_EQ(described, 0u);  // every face found in the cache
  ExpectSameList(faces, FromFiles());
  EXPECT_EQ(ReadAll(cache), reversed);  // every entry current: nothing written
}

// The catalogue holds every installed face once, shown by family, upright before italic and
// lighter before bolder; faces equal in all three keep fontconfig's order.
TEST(Catalogue, TheInstalledFacesAreListedInTheShownOrder) {
  qxvfonts::CatalogueRef cat = qxvfonts::Catalogue();
  const std::vector<FaceInfo>& files = FromFiles();
  ASSERT_EQ(cat->size(), files.size());
  auto placeInFiles = [&](const FaceInfo& f) {
    for (size_t i = 0; i < files.size(); i++)
      if (files[i].path == f.path && files[i].index == f.index) return i;
    ADD_FAILURE() << f.path << " is not an installed face";
    return files.size();
  };
  for (size_t i = 0; i < cat->size(); i++) ExpectSame((*cat)[i], files[placeInFiles((*cat)[i])]);
  for (size_t i = 1; i < cat->size(); i++) {
    const FaceInfo &a = (*cat)[i - 1], &b = (*cat)[i];
    SCOPED_TRACE(b.path);
    ASSERT_LE(a.family, b.family);
    if (a.family != b.family) continue;
    ASSERT_LE(a.italic, b.italic);
    if (a.italic != b.italic) continue;
    ASSERT_LE(a.weight, b.weight);
    if (a.weight == b.weight) {
      EXPECT_LT(placeInFiles(a), placeInFiles(b));
    }
  }
  EXPECT_EQ(qxvfonts::Catalogue(), cat);  // handed out again as it stands
}

// fontconfig's list is kept beside the cache with the state of what it was made from; a font
// folder that comes into being afterwards makes the next process ask fontconfig again.
TEST(FaceCache, TheKeptListOfFacesFollowsAFontFolderMadeLater) {
  const std::string home = Scratch("listing-home");
  fs::remove_all(home);
  fs::create_directories(home);
  const char* was = getenv("HOME");
  const std::string oldHome = was ? was : "";
  setenv("HOME", home.c_str(), 1);
  const std::string cache = Scratch("listing.cache");
  fs::remove(cache);
  fs::remove(cache + ".list");

  std::vector<FaceInfo> first = qxvfonts::DescribeInstalledFaces(cache);
  ASSERT_FALSE(first.empty());
  const std::string kept = ReadAll(cache + ".list");
  ASSERT_GT(kept.size(), 16u);
  EXPECT_EQ(kept.substr(0, 8), "QXVFLIST");
  // The fontconfig the list came from is watched with the rest: another build of it is a change.
  const std::string library = qxvfonts::FontconfigFile();
  ASSERT_FALSE(library.empty());
  EXPECT_NE(kept.find(library), std::string::npos);
  std::vector<FaceInfo> again = qxvfonts::DescribeInstalledFaces(cache);
  ExpectSameList(again, first);
  EXPECT_EQ(ReadAll(cache + ".list"), kept);  // current: taken as it is

  // A damaged listing is not used: the faces are the same as fontconfig lists them.
  WriteAll(cache + ".list", kept.substr(0, kept.size() - 3));
  ExpectSameList(qxvfonts::DescribeInstalledFaces(cache), first);

  // The user's font folder made now, with a font in it.
  fs::create_directories(home + "/.fonts");
  const std::string font = home + "/.fonts/KeptListSans.ttf";
  fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", font);
  std::vector<FaceInfo> later = qxvfonts::DescribeInstalledFaces(cache);
  bool listed = false;
  for (const FaceInfo& f : later) listed = listed || f.path == font;
  EXPECT_TRUE(listed) << "the new font folder was not noticed";
  EXPECT_EQ(later.size(), first.size() + 1);

  if (was) setenv("HOME", oldHome.c_str(), 1);
  else unsetenv("HOME");
  fs::remove_all(home);
}

TEST(Catalogue, ListsReplacedByPrivateFontChangesAreFreedWhenNobodyHoldsThem) {
  std::string font = Scratch("private-sans.ttf");
  fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", font,
                fs::copy_options::overwrite_existing);
  qxvfonts::CatalogueRef held = qxvfonts::Catalogue();
  const size_t installed = held->size();
  const size_t before = qxvfonts::LiveCatalogueCount();
  EXPECT_EQ(before, 1u);
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(qxvfonts::AddPrivateFontFile(font), 1);
    EXPECT_EQ(qxvfonts::Catalogue()->size(), installed + 1);
    ASSERT_TRUE(qxvfonts::RemovePrivateFontFile(font));
    EXPECT_EQ(qxvfonts::Catalogue()->size(), installed);
  }
  // The list held from the start is intact; with no private file left it is the current list
  // again, and it is all that lives.
  EXPECT_EQ(held->size(), installed);
  EXPECT_FALSE(held->front().family.empty());
  EXPECT_EQ(qxvfonts::Catalogue(), held);
  EXPECT_EQ(qxvfonts::LiveCatalogueCount(), 1u);

  // A resolved face keeps its list alive after the list is replaced.
  ASSERT_EQ(qxvfonts::AddPrivateFontFile(font), 1);
  qxvfonts::Request request;
  request.face = u"Liberation Sans";
  qxvfonts::Resolved r = qxvfonts::Resolve(request);
  ASSERT_NE(r.face, nullptr);
  EXPECT_TRUE(r.face->privateFont);
  ASSERT_TRUE(qxvfonts::RemovePrivateFontFile(font));
  held.reset();
  qxvfonts::Catalogue();
  EXPECT_EQ(qxvfonts::LiveCatalogueCount(), 2u);  // the current list and the one `r` holds
  EXPECT_EQ(r.face->path, font);
  r = qxvfonts::Resolved();
  EXPECT_EQ(qxvfonts::LiveCatalogueCount(), 1u);
  EXPECT_FALSE(qxvfonts::RemovePrivateFontFile(font));
}

}  // namespace
