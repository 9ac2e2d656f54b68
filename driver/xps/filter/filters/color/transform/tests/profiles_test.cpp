// The WCS table, profile keys and reopening, the transform cache's rebuild rules, the intents,
// the printer profile as a new part, and profiles read from the package.
#include <gtest/gtest.h>

#include <cstring>

#include "colorconverter.h"
#include "testsupport.h"
#include "wcsfunctiontable.h"
#include "windows.h"
#include "winversion.h"

namespace {

// ProfileHandle::OpenByName keys a profile by the bare name it is given, while
// ColorConverter::OpenSourceSystemProfile keys it by the full path in the color directory. The
// same constant therefore yields different expected keys in the tests below.
constexpr char16_t kSrgb[] = u"sRGB Color Space Profile.icm";
constexpr char16_t kScrgb[] = u"xdwscRGB.icc";
constexpr char16_t kPrinter[] = u"xdCMYKPrinter.icc";

// Scope guard that makes the process see version 5.1. The destructor restores the real version
// even when an ASSERT leaves the test early, so later tests are not affected. It must be
// constructed before the object whose version check it is meant to change.
struct OldSystem {
  OldSystem() {
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = 5;
    v.dwMinorVersion = 1;
    v.dwBuildNumber = 2600;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    QxvSetOsVersion(&v);
  }
  ~OldSystem() { QxvSetOsVersion(nullptr); }
};

TEST(WcsFunctionTable, FourteenNamesBoundFromTheSystemLibraryExceptOnOlderSystems) {
  {
    // This table lives in its own block, so it is gone before the older version is set and the
    // second table starts from nothing.
    WcsFunctionTable t;
    for (int i = 0; i < WcsFunctionTable::kSlotCount; ++i)
      EXPECT_TRUE(t.IsBound(WcsFunctionTable::Slot(i))) << WcsFunctionTable::kNames[i];
  }
  OldSystem old;
  WcsFunctionTable t;
  for (int i = 0; i < WcsFunctionTable::kSlotCount; ++i) EXPECT_FALSE(t.IsBound(WcsFunctionTable::Slot(i)));
  // PROFILE takes a non-const pointer, hence the writable copy. Its size is in bytes without the
  // terminator: 28 characters give 56.
  std::u16string name = kSrgb;
  PROFILE p{PROFILE_FILENAME, name.data(), DWORD(name.size() * 2)};
  // Calling through an unbound slot must return a null handle rather than jump through a null
  // pointer.
  EXPECT_EQ(nullptr, t.OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  // The profile itself opens through the older entry point.
  ProfileHandle h;
  EXPECT_EQ(S_OK, h.OpenByName(kSrgb));
}

TEST(ProfileHandle, KeysEndInTheOpenParametersUpperCasedAndOpenOnce) {
  ProfileHandle h;
  HPROFILE handle = nullptr;
  EXPECT_EQ(E_PENDING, h.GetHandle(&handle));
  // The handle is still closed here, so this also fixes the order of the checks: a null out
  // pointer is reported before the pending state.
  EXPECT_EQ(E_POINTER, h.GetHandle(nullptr));
  ASSERT_EQ(S_OK, h.OpenByName(kSrgb));
  // The suffix is PROFILE_READ (1), FILE_SHARE_READ (1), OPEN_EXISTING (3) and flags 0, in the
  // order the open call takes them. A change to those parameters changes each expected key in
  // these tests.
  EXPECT_EQ(u"SRGB COLOR SPACE PROFILE.ICM1130", h.Key());
  // The key matches the one held, so the call succeeds without a second open and the count stays
  // at 1.
  EXPECT_EQ(S_OK, h.OpenByName(kSrgb));
  EXPECT_EQ(1u, h.OpenCount());
  ASSERT_EQ(S_OK, h.GetHandle(&handle));
  EXPECT_NE(nullptr, handle);
  // Close has to clear the key along with the handle. A key left behind would make the next open
  // of the same name look already done.
  h.Close();
  EXPECT_TRUE(h.Key().empty());
  EXPECT_EQ(E_PENDING, h.GetHandle(&handle));
  // A profile that is not there: the profile API's error, and the handle stays closed.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND), h.OpenByName(u"missing.icc"));
  EXPECT_FALSE(h.IsOpen());
  EXPECT_TRUE(h.Key().empty());
}

TEST(ColorConverter, SourceChangesReopenAndRebuildOnlyWhenTheKeyChanges) {
  ColorConverter c;
  c.Configure(kPrinter, 2);
  HTRANSFORM t = nullptr;
  EXPECT_EQ(E_PENDING, c.GetTransform(&t));  // no source profile yet
  ASSERT_EQ(S_OK, c.OpenSourceSystemProfile(kSrgb));
  ASSERT_EQ(S_OK, c.GetTransform(&t));
  // The same source named again must leave the source, the transform and the destination
  // untouched, so all three counters stay at 1.
  ASSERT_EQ(S_OK, c.OpenSourceSystemProfile(kSrgb));
  ASSERT_EQ(S_OK, c.GetTransform(&t));
  EXPECT_EQ(1u, c.Source().OpenCount());
  EXPECT_EQ(1u, c.Transform().BuildCount());
  EXPECT_EQ(1u, c.Destination().OpenCount());
  // The source held before the loop is sRGB and the loop names scRGB, sRGB, scRGB. Each step
  // differs from the one before, so opens and builds go from 1 to 4. Only the last source is kept:
  // going back to an earlier one costs a new open and a new build. The destination does not change
  // and stays at one open.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(S_OK, c.OpenSourceSystemProfile(i % 2 ? kSrgb : kScrgb));
    ASSERT_EQ(S_OK, c.GetTransform(&t));
  }
  EXPECT_EQ(4u, c.Source().OpenCount());
  EXPECT_EQ(4u, c.Transform().BuildCount());
  EXPECT_EQ(1u, c.Destination().OpenCount());
  EXPECT_EQ(E_POINTER, c.OpenSourceSystemProfile(nullptr));
  EXPECT_EQ(E_POINTER, c.OpenSourceFromMemory(u"k", nullptr, 0));

  ColorConverter d;
  // Configure does not report the missing destination, and opening the source still succeeds. The
  // error first surfaces in GetTransform, where the destination is needed.
  d.Configure(u"no such printer.icc", 1);
  ASSERT_EQ(S_OK, d.OpenSourceSystemProfile(kSrgb));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND), d.GetTransform(&t));
}

TEST(ColorConverter, IntentCodesAndTransformCacheRules) {
  const struct {
    int code;
    DWORD intent;
  } intents[] = {{0, INTENT_ABSOLUTE_COLORIMETRIC}, {1, INTENT_RELATIVE_COLORIMETRIC}, {2, INTENT_PERCEPTUAL},
                 {3, INTENT_SATURATION}, {7, INTENT_SATURATION}, {-1, INTENT_SATURATION}};
  // Codes outside 0 to 3 are not refused. They fall through to saturation, as 7 and -1 show.
  for (const auto& i : intents) EXPECT_EQ(i.intent, ColorConverter::IcmIntent(i.code)) << i.code;

  ProfileHandle a, b;
  ASSERT_EQ(S_OK, a.OpenByName(kSrgb));
  ASSERT_EQ(S_OK, b.OpenByName(kPrinter));
  ProfileHandle* list[2] = {&a, &b};
  TransformCache cache;
  // The cache takes ICM intents, not the codes mapped above. Those run from 0 (perceptual) to 3
  // (absolute colorimetric), so 4 is the first value out of range.
  EXPECT_EQ(E_INVALIDARG, cache.Get(list, 2, 4, BEST_MODE));
  EXPECT_EQ(E_POINTER, cache.Get(nullptr, 2, 1, BEST_MODE));
  ASSERT_EQ(S_OK, cache.Get(list, 2, 1, BEST_MODE));
  ASSERT_EQ(S_OK, cache.Get(list, 2, 1, BEST_MODE));
  EXPECT_EQ(1u, cache.BuildCount());
  // Intent and flags both belong to the cache's key. Each of these two calls changes just one of
  // them and adds one build, from 1 to 3.
  ASSERT_EQ(S_OK, cache.Get(list, 2, 0, BEST_MODE));  // another intent
  ASSERT_EQ(S_OK, cache.Get(list, 2, 0, NORMAL_MODE));  // other flags
  EXPECT_EQ(3u, cache.BuildCount());
  ProfileHandle closed;
  ProfileHandle* withClosed[2] = {&a, &closed};
  // A closed profile in the list makes Get fail and also drops the transform held so far.
  // GetHandle then reports pending instead of handing out a transform for other profiles.
  EXPECT_EQ(E_PENDING, cache.Get(withClosed, 2, 0, NORMAL_MODE));
  HTRANSFORM t = nullptr;
  EXPECT_EQ(E_PENDING, cache.GetHandle(&t));
}

TEST(ColorConverter, NewPartNamesKeysAndTheProfileContent) {
  // The extension is cut, characters unfit for a part name become underscores, and "_out" goes
  // before the extension. In "ab(1)%.icc" both brackets and the percent sign turn into
  // underscores, giving "ab_1__", then "_out.icc" is appended.
  const struct {
    const char16_t* profile;
    const char16_t* name;
  } names[] = {
      {u"a.icm", u"/a_out.icm"},
      {u"noext", u"/noext_out"},
      {u"Printer CMYK.icc", u"/Printer_CMYK_out.icc"},  // no blank in a part name
      {u"x.icc.icc", u"/x.icc_out.icc"},                // the first occurrence of the extension is cut
      {u"ab(1)%.icc", u"/ab_1___out.icc"},
  };
  for (const auto& n : names) {
    ColorConverter c;
    c.Configure(n.profile, 1);
    Bstr name;
    ASSERT_EQ(S_OK, c.GetNewPartName(name.Out()));
    EXPECT_EQ(std::u16string(n.name), std::u16string(name.Get())) << Utf16ToUtf8(n.profile);
  }
  ColorConverter c;
  c.Configure(kPrinter, 1);
  BSTR key = SysAllocString(u"old value");  // freed by GetPartKey
  ASSERT_EQ(S_OK, c.GetPartKey(&key));
  // The part key is the configured name as it stands, neither upper-cased nor followed by the open
  // parameters, unlike ProfileHandle::Key.
  EXPECT_EQ(std::u16string(kPrinter), std::u16string(key));
  SysFreeString(key);
  Bstr path;
  ASSERT_EQ(S_OK, c.GetDestinationProfilePath(path.Out()));
  EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\color\\xdCMYKPrinter.icc", std::u16string(path.Get()));

  ComRef<CollectingWriteStream> out(new CollectingWriteStream(), false);
  ComRef<MemoryPage> part(new MemoryPage(), false);
  EXPECT_EQ(E_POINTER, c.WritePartContent(nullptr, out.Get()));
  ASSERT_EQ(S_OK, c.WritePartContent(part.Get(), out.Get()));
  EXPECT_EQ(ReadFileBytes(SystemProfile("xdCMYKPrinter.icc")), out->bytes);
  // A stream that takes fewer bytes than offered must turn into an error, or a truncated profile
  // would pass as written.
  out->shortWrites = true;
  EXPECT_EQ(E_FAIL, c.WritePartContent(part.Get(), out.Get()));
}

TEST(ProfileHandle, ProfilesFromThePackageAreBoundedAndChecked) {
  std::vector<uint8_t> good = ReadFileBytes(SystemProfile("sRGB Color Space Profile.icm"));
  // An ICC header is 128 bytes long, so a usable profile must be larger. This also guards the
  // indexing and the 20-byte cut below.
  ASSERT_GT(good.size(), 128u);
  std::vector<uint8_t> wrongSize = good;
  // The size is stored big-endian in the first four bytes, so flipping this bit in the last of
  // them shifts the stated size by 16.
  wrongSize[3] ^= 0x10;  // the header's size field no longer matches the part
  ComRef<MemoryPage> page(new MemoryPage(), false);
  // The bytes are taken by value, so the same good profile can be added several times. Leaving out
  // the reported size has to mean the true one, since /good.icc opens.
  auto add = [&](const char16_t* uri, std::vector<uint8_t> bytes, ULONGLONG reported = ~0ull) {
    ComRef<IPrintReadStream> s(new MemoryReadStream(std::move(bytes), reported), false);
    page->Add(uri, ComRef<IUnknown>(static_cast<IPartColorProfile*>(new MemoryProfilePart(s)), false));
  };
  add(u"/good.icc", good);
  add(u"/wrong-size.icc", wrongSize);
  add(u"/huge.icc", good, 1ull << 40);                      // a stream that reports a terabyte
  // The stream runs dry 100 bytes early. That is a read failure, E_FAIL, and not an invalid
  // profile.
  add(u"/short.icc", good, good.size() + 100);              // reports more than it holds
  add(u"/tiny.icc", std::vector<uint8_t>(good.begin(), good.begin() + 20));
  // This part exists but does not offer IPartColorProfile, which must be told apart from a part
  // that is absent: E_NOINTERFACE against ERROR_NOT_FOUND.
  page->Add(u"/not-a-profile", ComRef<IUnknown>(static_cast<IFixedPage*>(new MemoryPage()), false));

  ColorConverter c;
  c.Configure(kPrinter, 1);
  c.SetPage(page.Get());
  ASSERT_EQ(S_OK, c.OpenSourceFromPackage(u"/good.icc"));
  EXPECT_EQ(u"/GOOD.ICC1130", c.Source().Key());
  HTRANSFORM t = nullptr;
  EXPECT_EQ(S_OK, c.GetTransform(&t));
  const struct {
    const char16_t* uri;
    HRESULT hr;
  } bad[] = {
      {u"/wrong-size.icc", HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE)},
      {u"/huge.icc", HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE)},
      {u"/short.icc", E_FAIL},
      {u"/tiny.icc", HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE)},
      {u"/not-a-profile", E_NOINTERFACE},
      {u"/missing.icc", HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
  };
  // All of these run on the converter that has already opened /good.icc, so a source held from
  // before must not hide a failure.
  for (const auto& b : bad) EXPECT_EQ(b.hr, c.OpenSourceFromPackage(b.uri)) << Utf16ToUtf8(b.uri);
  EXPECT_EQ(E_POINTER, c.OpenSourceFromPackage(nullptr));
}

// A read stream that counts the reads made of it.
class CountingReadStream : public MemoryReadStream {
 public:
  using MemoryReadStream::MemoryReadStream;
  // Counted before forwarding, so failed reads count too.
  STDMETHODIMP ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* eof) override {
    ++reads;
    return MemoryReadStream::ReadBytes(buffer, count, read, eof);
  }
  unsigned reads = 0;
};

// Every colour of a page names its source profile again: a profile already held is neither
// looked up nor read again, and a source changed in between is opened anew.
TEST(ColorConverter, SourcesNamedAgainAreKeptUntilAnotherIsOpened) {
  std::vector<uint8_t> srgb = ReadFileBytes(SystemProfile("sRGB Color Space Profile.icm"));
  ComRef<CountingReadStream> stream(new CountingReadStream(srgb), false);
  ComRef<MemoryPage> page(new MemoryPage(), false);
  page->Add(u"/page.icc", ComRef<IUnknown>(static_cast<IPartColorProfile*>(
                              new MemoryProfilePart(ComRef<IPrintReadStream>(stream.Get()))),
                          false));
  ColorConverter c;
  c.Configure(kPrinter, 2);
  c.SetPage(page.Get());
  ASSERT_EQ(S_OK, c.OpenSourceFromPackage(u"/page.icc"));
  // How many reads one open takes depends on how it is split up, so the later opens are compared
  // with this number instead of a fixed one.
  const unsigned reads = stream->reads;
  EXPECT_GT(reads, 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, c.OpenSourceFromPackage(u"/page.icc"));
  EXPECT_EQ(reads, stream->reads);
  EXPECT_EQ(1u, c.Source().OpenCount());
  // A part the page does not hold still fails, whatever the source holds.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), c.OpenSourceFromPackage(u"/other.icc"));

  // System profile, then another source, then the system profile again: opened each time it
  // changed, and converting after each change gives the result of a converter that never changed.
  ColorConverter fresh;
  // The reference converter opens scRGB once and never changes source. Its result is what the
  // converter with changing sources must reproduce.
  fresh.Configure(kPrinter, 2);
  ASSERT_EQ(S_OK, fresh.OpenSourceSystemProfile(kScrgb));
  COLOR in{}, want{}, got{};
  in.rgb = {40000, 30000, 20000};
  ASSERT_EQ(S_OK, fresh.TranslateColor(in, COLOR_RGB, &want, COLOR_CMYK, false));
  ColorConverter d;
  d.Configure(kPrinter, 2);
  d.SetPage(page.Get());
  const unsigned before = d.Source().OpenCount();
  ASSERT_EQ(S_OK, d.OpenSourceSystemProfile(kScrgb));
  ASSERT_EQ(S_OK, d.OpenSourceSystemProfile(kScrgb));
  ASSERT_EQ(S_OK, d.OpenSourceFromPackage(u"/page.icc"));
  ASSERT_EQ(S_OK, d.OpenSourceSystemProfile(kScrgb));
  ASSERT_EQ(S_OK, d.OpenSourceSystemProfile(kScrgb));
  // Five calls, three opens: scRGB, the page's profile, then scRGB again. The repeated calls in
  // between add nothing.
  EXPECT_EQ(before + 3, d.Source().OpenCount());
  ASSERT_EQ(S_OK, d.TranslateColor(in, COLOR_RGB, &got, COLOR_CMYK, false));
  // The four 16-bit CMYK channels fill the whole COLOR union, so comparing its bytes compares the
  // inks exactly.
  EXPECT_EQ(0, std::memcmp(&want, &got, sizeof want));
  EXPECT_EQ(u"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\COLOR\\XDWSCRGB.ICC1130", d.Source().Key());
}

}  // namespace
