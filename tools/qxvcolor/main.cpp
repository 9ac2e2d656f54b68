// qxvcolor color --to PROFILE [--intent NAME] VALUE
// qxvcolor image IN --to PROFILE [--intent NAME] -o OUT.wdp
// PROFILE is a file of the colour folder or a path; VALUE is one of the page-markup colour
// syntaxes. Intents: perceptual, relative, absolute, saturation (default relative).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmaprowcursor.h"
#include "colorconverter.h"
#include "colorvalue.h"
#include "formatnames.h"
#include "windows.h"
#include "xdexception.h"

namespace {

// Status 2 is for input that cannot be used, a colour text that does not parse included; Fail
// answers 1 for work that went wrong.
int Usage() {
  std::fprintf(stderr,
               "usage: qxvcolor color --to PROFILE [--intent perceptual|relative|absolute|saturation] VALUE\n"
               "       qxvcolor image IN --to PROFILE [--intent NAME] -o OUT.wdp\n");
  return 2;
}

// The number goes unchanged to ColorConverter::Configure. An unknown name gives -1, which main
// refuses before any work starts.
int IntentCode(const std::string& name) {
  if (name == "absolute") return 0;
  if (name == "relative") return 1;
  if (name == "perceptual") return 2;
  if (name == "saturation") return 3;
  return -1;
}

// Either slash makes a path. "x.icc" is therefore a bare name even if such a file lies in the
// current folder; "./x.icc" is a path.
bool IsPath(const std::string& s) { return s.find('/') != std::string::npos || s.find('\\') != std::string::npos; }

// A file that cannot be opened gives an empty vector, just as an empty file does; the callers take
// both as a failure.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "qxvcolor: %s: 0x%08X\n", what, unsigned(hr));
  return 1;
}

// Opens a profile named by the user as the converter's source: a path is read, a bare name is
// one of the colour folder.
HRESULT OpenSource(ColorConverter& c, const std::string& profile) {
  if (!IsPath(profile)) return c.OpenSourceSystemProfile(Utf8ToUtf16(profile).c_str());
  std::vector<uint8_t> bytes = ReadAll(profile);
  if (bytes.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return c.OpenSourceFromMemory(Utf8ToUtf16(profile).c_str(), bytes.data(), DWORD(bytes.size()));
}

int ColorCommand(const std::string& to, int intent, const std::string& text) {
  ParsedColor parsed;
  std::string error;
  if (!ParseColorValue(text, parsed, error)) {
    std::fprintf(stderr, "qxvcolor: %s\n", error.c_str());
    return 2;
  }
  ColorConverter c;
  c.Configure(Utf8ToUtf16(to).c_str(), intent);
  // Only a context colour names its own profile. The two fixed names have no slash, so OpenSource
  // looks them up as system profiles.
  const int kind = parsed.value.GetKind();
  HRESULT hr = OpenSource(c, kind == ColorChannelData::kSrgb    ? std::string("sRGB Color Space Profile.icm")
                             : kind == ColorChannelData::kScRgb ? std::string("xdwscRGB.icc")
                                                                : parsed.profile);
  if (FAILED(hr)) return Fail("cannot open the source profile", hr);
  ColorChannelData target;
  // Five floats for alpha and the four inks, matching the five printed below.
  target.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0.0f);
  hr = ConvertColorValue(c, parsed.value, target);
  if (FAILED(hr)) return Fail("cannot convert the colour", hr);
  // The alpha printed comes from the parsed value, not from the conversion.
  target.CopyAlphaFrom(parsed.value);
  for (DWORD i = 0; i < 5; ++i) std::printf("%s%f", i ? " " : "", target.FloatAt(i));
  std::printf("  (alpha C M Y K)\n");
  return 0;
}

// The source profile of an image: its embedded profile, else the system profile of its working
// format; S_FALSE when there is none for the format (the image is written unchanged).
HRESULT SelectSourceProfile(ColorConverter& c, const WicImage& image, DWORD working, const std::string& key) {
  if (image.ColorContext()) {
    WICColorContextType type{};
    image.ColorContext()->GetType(&type);
    // A context of another type, such as an EXIF colour space, falls through to the system
    // profile.
    if (type == WICColorContextProfile) {
      UINT size = 0;
      image.ColorContext()->GetProfileBytes(0, nullptr, &size);
      // An embedded profile without bytes is an error here, not a reason to fall back to the
      // system profile.
      if (size == 0) return E_FAIL;
      std::vector<BYTE> bytes(size);
      HRESULT hr = image.ColorContext()->GetProfileBytes(size, bytes.data(), &size);
      if (FAILED(hr)) return hr;
      // The image's path serves as the name for the profile held in memory.
      return c.OpenSourceFromMemory(Utf8ToUtf16(key).c_str(), bytes.data(), size);
    }
  }
  LPCWSTR system = SystemProfileForFormat(working);
  if (system) return c.OpenSourceSystemProfile(system);
  return S_FALSE;
}

// Decodes the image, translates its rows into a new CMYK image of the same size and resolution,
// and encodes whichever image `result` points to. An image that cannot be matched with a profile
// is still written, from its source pixels, so an output file results in that case too.
int ImageCommand(const std::string& in, const std::string& to, int intent, const std::string& out) {
  std::vector<uint8_t> bytes = ReadAll(in);
  if (bytes.empty()) {
    std::fprintf(stderr, "qxvcolor: cannot read %s\n", in.c_str());
    return 1;
  }
  ComRef<IStream> input, encoded;
  // TRUE makes the stream free its memory when the last reference goes.
  CreateStreamOnHGlobal(nullptr, TRUE, input.Out());
  ULONG written = 0;
  input->Write(bytes.data(), ULONG(bytes.size()), &written);
  WicImage source;
  HRESULT hr = source.Load(input.Get());
  if (FAILED(hr)) return Fail("cannot decode the image", hr);
  UINT w = 0, h = 0;
  double dx = 96, dy = 96;
  source.GetSize(&w, &h);
  source.GetResolution(&dx, &dy);
  // Kept for the closing message, which names the format before and after.
  const DWORD decoded = source.Format();

  ColorConverter c;
  c.Configure(Utf8ToUtf16(to).c_str(), intent);
  WicImage output;
  // An alpha channel in the source needs the five-channel format; without one, four channels are
  // enough.
  hr = output.Create(source.HasAlpha() ? kPf40bppCMYKAlpha : kPf32bppCMYK, w, h, dx, dy);
  if (FAILED(hr)) return Fail("cannot make the output image", hr);
  BitmapRowCursor src(source), dst(output);
  hr = src.Prepare(BitmapRowCursor::kRead);
  if (SUCCEEDED(hr)) hr = dst.Prepare(BitmapRowCursor::kWrite);
  if (FAILED(hr)) return Fail("cannot read the image's rows", hr);
  // The profile must suit the rows the cursor hands out, so the image and format asked about are
  // the cursor's, not those of `source`.
  hr = SelectSourceProfile(c, src.Image(), src.Format(), in);
  if (FAILED(hr)) return Fail("cannot open the image's profile", hr);
  const char* what = "unchanged (no profile for its format)";
  WicImage* result = &source;
  // S_FALSE passes the FAILED test above but is not S_OK, so an image with no profile skips the
  // translation.
  if (hr == S_OK) {
    hr = TranslateImageRows(c, src, dst, output);
    // These two codes mean that profile and image do not go together. `result` still points to the
    // source, so whatever was put into `output` is dropped.
    if (hr == E_INVALIDARG || hr == HRESULT_FROM_WIN32(ERROR_COLORSPACE_MISMATCH)) {
      what = "unchanged (the profiles do not suit it)";
    } else if (FAILED(hr)) {
      return Fail("cannot translate the image", hr);
    } else {
      // A path is embedded from where the user said; for a bare name the converter is asked which
      // file it stands for.
      std::u16string path = IsPath(to) ? Utf8ToUtf16(to) : std::u16string();
      if (path.empty()) {
        Bstr p;
        c.GetDestinationProfilePath(p.Out());
        path = p.Get();
      }
      hr = output.SetColorContextFromFile(path.c_str());
      if (FAILED(hr)) return Fail("cannot read the printer profile", hr);
      result = &output;
      what = "profile embedded";
    }
  }
  CreateStreamOnHGlobal(nullptr, TRUE, encoded.Out());
  hr = result->Encode(GUID_ContainerFormatWmp, encoded.Get());
  if (FAILED(hr)) return Fail("cannot encode the image", hr);
  STATSTG st{};
  encoded->Stat(&st, STATFLAG_NONAME);
  std::vector<uint8_t> file(size_t(st.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  // Read starts at the stream's current position, so it must go back to the start after the
  // encoding.
  encoded->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  encoded->Read(file.data(), ULONG(file.size()), &got);
  std::ofstream o(out, std::ios::binary);
  o.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // A failed open shows here too, since writing to an unopened stream sets its fail state.
  if (!o) {
    std::fprintf(stderr, "qxvcolor: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s -> %s %ux%u, %s\n", kFormatNames[decoded], kFormatNames[result->Format()], w, h, what);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1], to, intentName = "relative", output, positional;
  // One positional argument is accepted, the colour or the input image; a second one ends in the
  // usage text. A repeated option keeps its last value.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--to" && i + 1 < argc) to = argv[++i];
    else if (a == "--intent" && i + 1 < argc) intentName = argv[++i];
    else if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (positional.empty()) positional = a;
    else return Usage();
  }
  const int intent = IntentCode(intentName);
  if (to.empty() || positional.empty() || intent < 0) return Usage();
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The exit statuses 0, 1 and 2 travel through the HRESULT type; none is negative, so none reads
  // as a failure code.
  int rc = XDBoundary([&]() -> HRESULT {
    if (command == "color") return ColorCommand(to, intent, positional);
    if (command == "image" && !output.empty()) return ImageCommand(positional, to, intent, output);
    return Usage();
  });
  // The converters, images and streams are locals of the commands and are released by now, as COM
  // requires.
  CoUninitialize();
  return rc;
}
