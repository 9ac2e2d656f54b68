// The colour management filter against LittleCMS. A 200-page package made by Ghostscript (text,
// colour fills and a 48 x 48 photo-like image on each page) goes through QXVFLCOL with host ICM
// to a CMYK printer profile (pages per second); its images are then decoded, translated and
// encoded apart, and the translation is measured against cmsDoTransform of the same pixels with
// the same profiles and intent (the floor).
//
// The page colours: every colour value converted as the page rewrite converts it, against
// LittleCMS's own cmsDoTransform of the same values, one call a colour. Each case has its floor:
// - New colours (ConvertColourValues, values that never repeat): the floor is
//   NewColourValuesChainFloor, cmsDoTransform through a transform that evaluates the profiles'
//   chain for each colour (cmsFLAGS_NOOPTIMIZE). That is the transform that gives the filter's
//   results: its best mode evaluates the chain because a precalculated grid samples the scRGB
//   encoding too coarsely. The benchmark checks that the floor's inks are the filter's, bit for
//   bit, before it measures.
// - Repeated colours (ConvertPageColourValues, the few colours pages repeat): the floor is
//   PageColourValuesPrecalculatedFloor, cmsDoTransform through LittleCMS's precalculated
//   transform, the cheapest way LittleCMS gives a colour at all. A repeat is answered from the
//   filter's table of converted values without evaluating anything, so it is held to that.
// NewColourValuesPrecalculated shows the precalculated transform on the new colours too: what
// exactness costs, not a floor.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "benchdir.h"
#include "bitmaprowcursor.h"
#include "colorchanneldata.h"
#include "colorconverter.h"
#include "objbase.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace {

std::string Workdir() {
  std::string d = std::filesystem::temp_directory_path().string() + "/qxv-color-bench";
  std::filesystem::create_directories(d);
  return d;
}

const std::string& Input() {
  static std::string path = [] {
    std::string dir = Workdir(), ps = dir + "/color.ps", xps = dir + "/color-200.xps";
    if (!std::filesystem::exists(xps)) {
      std::ofstream f(ps);
      std::mt19937 random(7);
      f << "%!PS\n/Helvetica findfont 14 scalefont setfont\n";
      for (int i = 1; i <= 200; ++i) {
        f << "0.1 0.2 0.6 setrgbcolor 72 740 moveto (Colour page " << i << ") show\n";
        for (int b = 0; b < 8; ++b)
          f << (random() % 100) / 100.0 << " " << (random() % 100) / 100.0 << " " << (random() % 100) / 100.0
            << " setrgbcolor " << 72 + b * 60 << " 600 50 50 rectfill\n";
        f << "gsave 100 200 translate 300 300 scale 48 48 8 [48 0 0 -48 0 48] <";
        for (int p = 0; p < 48 * 48; ++p) {
          int x = p % 48, y = p / 48;
          char hex[8];
          std::snprintf(hex, sizeof hex, "%02x%02x%02x", (x * 5 + i) & 255, (y * 5) & 255, unsigned(random()) & 255);
          f << hex;
        }
        f << "> false 3 colorimage grestore showpage\n";
      }
      f.close();
      std::string cmd = "gs -q -dSAFER -sDEVICE=xpswrite -o '" + xps + "' '" + ps + "'";
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return xps;
  }();
  return path;
}

std::string ColorFolder() {
  return std::string(std::getenv("QXV_ROOT")) + "/C/Windows/System32/spool/drivers/color";
}

// The printer profile: the build's CMYK profile, installed in the colour folder as printer.icc.
std::string PrinterProfile() {
  static std::string path = [] {
    std::filesystem::create_directories(ColorFolder());
    std::string p = ColorFolder() + "/printer.icc";
    std::filesystem::copy_file(BenchBinDir() + "/xdCMYKPrinter.icc", p, std::filesystem::copy_options::overwrite_existing);
    return p;
  }();
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every image part of the package's pages, as bytes.
const std::vector<xpspkg::Bytes>& Images() {
  static std::vector<xpspkg::Bytes> images = [] {
    std::vector<xpspkg::Bytes> out;
    auto pkg = xpspkg::InputPackage::Open(Input());
    for (const auto& d : pkg->documents())
      for (const auto& p : d.pages)
        for (const auto& r : pkg->Relationships(p.name))
          if (!r.external && pkg->ContentType(r.target).rfind("image/", 0) == 0) out.push_back(pkg->ReadPart(r.target));
    return out;
  }();
  return images;
}

ComRef<IStream> MemoryStream(const xpspkg::Bytes& bytes) {
  ComRef<IStream> s;
  CreateStreamOnHGlobal(nullptr, TRUE, s.Out());
  ULONG written = 0;
  s->Write(bytes.data(), ULONG(bytes.size()), &written);
  return s;
}

struct Decoded {
  WicImage image;
  UINT width = 0, height = 0;
};

std::vector<std::unique_ptr<Decoded>> DecodeAll() {
  std::vector<std::unique_ptr<Decoded>> out;
  for (const auto& bytes : Images()) {
    auto d = std::make_unique<Decoded>();
    ComRef<IStream> s = MemoryStream(bytes);
    if (FAILED(d->image.Load(s.Get()))) std::abort();
    d->image.GetSize(&d->width, &d->height);
    out.push_back(std::move(d));
  }
  return out;
}

void ColorFilterJob(benchmark::State& state) {
  PrinterProfile();
  xpshost::PipelineConfig config = xpshost::PipelineConfig::Load(BenchBinDir() + "/qxvpipe-color.xml");
  xpshost::JobSettings settings;
  settings.jobTicket = ReadFile(BenchBinDir() + "/tickets/icm-host.xml");
  std::string out = Workdir() + "/color-out.xps";
  size_t pages = 0;
  for (auto _ : state) {
    xpshost::JobResult r = xpshost::PipelineJob(config, settings).Run(Input(), out);
    if (!r.ok()) {
      state.SkipWithError(r.Message(Input()).c_str());
      return;
    }
    pages += r.pagesWritten;
  }
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

void DecodeImages(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeAll());
  state.counters["images"] = double(Images().size());
}

// The images' rows translated through the filter's converter (cursors, repacking, the ICM).
void TranslateImages(benchmark::State& state) {
  state.SetLabel(FloorLabel("TranslateFloor", 1.5));
  auto decoded = DecodeAll();
  ColorConverter converter;
  converter.Configure(u"printer.icc", 2);  // Pictures: perceptual
  PrinterProfile();
  if (FAILED(converter.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"))) std::abort();
  for (auto _ : state) {
    for (auto& d : decoded) {
      WicImage output;
      output.Create(kPf32bppCMYK, d->width, d->height, 96, 96);
      BitmapRowCursor src(d->image), dst(output);
      if (FAILED(src.Prepare(BitmapRowCursor::kRead)) || FAILED(dst.Prepare(BitmapRowCursor::kWrite)) ||
          FAILED(TranslateImageRows(converter, src, dst, output))) {
        state.SkipWithError("translation failed");
        return;
      }
      benchmark::DoNotOptimize(output.Rows().data());
    }
  }
}

// The same pixels (decoded to RGB triplets beforehand) through cmsDoTransform, one call per row.
void TranslateFloor(benchmark::State& state) {
  auto decoded = DecodeAll();
  std::vector<std::vector<uint8_t>> pixels;
  for (auto& d : decoded) {
    bool converted = false;
    d->image.ConvertTo(kPf24bppRGB, &converted);
    std::vector<uint8_t> p(size_t(d->width) * d->height * 3);
    WICRect all{0, 0, INT(d->width), INT(d->height)};
    d->image.Bitmap()->CopyPixels(&all, d->width * 3, UINT(p.size()), p.data());
    pixels.push_back(std::move(p));
  }
  cmsHPROFILE in = cmsOpenProfileFromFile((BenchBinDir() + "/sRGB Color Space Profile.icm").c_str(), "r");
  cmsHPROFILE out = cmsOpenProfileFromFile(PrinterProfile().c_str(), "r");
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  std::vector<uint8_t> row;
  for (auto _ : state) {
    for (size_t i = 0; i < pixels.size(); ++i) {
      const UINT w = decoded[i]->width, h = decoded[i]->height;
      row.resize(size_t(w) * 4);
      for (UINT y = 0; y < h; ++y) cmsDoTransform(t, pixels[i].data() + size_t(y) * w * 3, row.data(), w);
      benchmark::DoNotOptimize(row.data());
    }
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
}

void EncodeImages(benchmark::State& state) {
  auto decoded = DecodeAll();
  for (auto _ : state) {
    for (auto& d : decoded) {
      ComRef<IStream> s;
      CreateStreamOnHGlobal(nullptr, TRUE, s.Out());
      if (FAILED(d->image.Encode(GUID_ContainerFormatWmp, s.Get()))) {
        state.SkipWithError("encoding failed");
        return;
      }
    }
  }
}

using ColourList = std::vector<std::array<uint8_t, 3>>;
constexpr size_t kColoursPerJob = 2000;  // 200 pages of ten colours

// Colours that never repeat: 512 jobs of 2,000 colours, all distinct, taken from the 2^24 sRGB
// values in a scrambled order (an odd multiplier and an added constant permute them). Each
// iteration converts the next job's colours, so a value comes back only after 1,024,000 others,
// long after every cache has dropped it: every colour is translated anew (the cost of a colour
// seen for the first time).
ColourList DistinctColourValues() {
  ColourList v(kColoursPerJob * 512);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint32_t c = (uint32_t(i) * 0x9E3779u + 0x5A5A5Au) & 0xFFFFFFu;
    v[i] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  }
  return v;
}

// 200 pages of ten colours as documents repeat them: a heading colour and black text on every
// page and eight fills drawn from a palette of twelve (fourteen distinct values in all).
ColourList PageColourValues() {
  std::mt19937 random(13);
  ColourList palette(12);
  for (auto& c : palette) c = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
  ColourList v;
  for (int page = 0; page < 200; ++page) {
    v.push_back({26, 51, 153});
    v.push_back({0, 0, 0});
    for (int f = 0; f < 8; ++f) v.push_back(palette[random() % palette.size()]);
  }
  return v;
}

// One job's colours a iteration, the next job's the next (the list holds whole jobs).
class Jobs {
 public:
  explicit Jobs(const ColourList& values) : values_(values) {}
  const std::array<uint8_t, 3>* begin() const { return values_.data() + at_; }
  const std::array<uint8_t, 3>* end() const { return begin() + kColoursPerJob; }
  void Next() { at_ = (at_ + kColoursPerJob) % values_.size(); }

 private:
  const ColourList& values_;
  size_t at_ = 0;
};

// Every colour value converted as the page rewrite converts it.
void ConvertValues(benchmark::State& state, const ColourList& values) {
  ColorConverter converter;
  converter.Configure(u"printer.icc", 2);
  PrinterProfile();
  if (FAILED(converter.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"))) std::abort();
  ColorChannelData source, target;
  Jobs jobs(values);
  for (auto _ : state) {
    for (const auto& c : jobs) {
      source.Reset(ColorChannelData::kByte);
      source.SetKind(ColorChannelData::kSrgb);
      for (uint8_t b : c) source.AppendByte(b);
      target.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0.0f);
      if (FAILED(ConvertColorValue(converter, source, target))) {
        state.SkipWithError("conversion failed");
        return;
      }
      benchmark::DoNotOptimize(target.FloatAt(1));
    }
    jobs.Next();
  }
}

// A 16-bit transform from the sRGB profile to the printer profile with the perceptual intent
// (the filter's Pictures); `flags` 0 lets LittleCMS precalculate it, cmsFLAGS_NOOPTIMIZE evaluates
// the profiles' chain for each colour as the filter's best mode does.
struct FloorTransform {
  explicit FloorTransform(cmsUInt32Number flags) {
    in = cmsOpenProfileFromFile((BenchBinDir() + "/sRGB Color Space Profile.icm").c_str(), "r");
    out = cmsOpenProfileFromFile(PrinterProfile().c_str(), "r");
    t = cmsCreateTransform(in, TYPE_RGB_16, out, TYPE_CMYK_16, INTENT_PERCEPTUAL, flags);
  }
  ~FloorTransform() {
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
  }
  FloorTransform(const FloorTransform&) = delete;
  FloorTransform& operator=(const FloorTransform&) = delete;
  void Do(const std::array<uint8_t, 3>& c, uint16_t cmyk[4]) const {
    const uint16_t rgb[3] = {uint16_t(c[0] * 257), uint16_t(c[1] * 257), uint16_t(c[2] * 257)};
    cmsDoTransform(t, rgb, cmyk, 1);
  }
  cmsHPROFILE in = nullptr, out = nullptr;
  cmsHTRANSFORM t = nullptr;
};

// Whether `floor` gives the filter's inks for the first job's colours, bit for bit (the filter
// writes each 16-bit ink as ink / 65535 in a float).
bool GivesTheFiltersResults(const FloorTransform& floor, const ColourList& values) {
  ColorConverter converter;
  converter.Configure(u"printer.icc", 2);
  if (FAILED(converter.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"))) return false;
  ColorChannelData source, target;
  for (size_t i = 0; i < kColoursPerJob && i < values.size(); ++i) {
    source.Reset(ColorChannelData::kByte);
    source.SetKind(ColorChannelData::kSrgb);
    for (uint8_t b : values[i]) source.AppendByte(b);
    target.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0.0f);
    if (FAILED(ConvertColorValue(converter, source, target, false))) return false;
    uint16_t cmyk[4];
    floor.Do(values[i], cmyk);
    for (int k = 0; k < 4; ++k) {
      const float want = cmyk[k] / 65535.0f, got = target.FloatAt(DWORD(k + 1));
      if (std::memcmp(&want, &got, sizeof want) != 0) return false;
    }
  }
  return true;
}

// The same values through cmsDoTransform, one call per colour.
void ValuesFloor(benchmark::State& state, const ColourList& values, cmsUInt32Number flags, bool mustMatch) {
  FloorTransform floor(flags);
  if (mustMatch && !GivesTheFiltersResults(floor, values)) {
    state.SkipWithError("this transform does not give the filter's results: it is not the floor");
    return;
  }
  Jobs jobs(values);
  for (auto _ : state) {
    for (const auto& c : jobs) {
      uint16_t cmyk[4];
      floor.Do(c, cmyk);
      benchmark::DoNotOptimize(cmyk[0]);
    }
    jobs.Next();
  }
}

const ColourList& Distinct() {
  static const ColourList values = DistinctColourValues();
  return values;
}

void ConvertColourValues(benchmark::State& state) {
  state.SetLabel(FloorLabel("NewColourValuesChainFloor", 1.5));
  ConvertValues(state, Distinct());
}

// The floor of new colours: the chain evaluated for each, as the filter's transform does.
void NewColourValuesChainFloor(benchmark::State& state) { ValuesFloor(state, Distinct(), cmsFLAGS_NOOPTIMIZE, true); }

// Not a floor: the precalculated transform on the same new colours (its results differ).
void NewColourValuesPrecalculated(benchmark::State& state) { ValuesFloor(state, Distinct(), 0, false); }

void ConvertPageColourValues(benchmark::State& state) {
  state.SetLabel(FloorLabel("PageColourValuesPrecalculatedFloor", 1.5));
  ConvertValues(state, PageColourValues());
}

// The floor of repeated colours: LittleCMS's precalculated transform.
void PageColourValuesPrecalculatedFloor(benchmark::State& state) { ValuesFloor(state, PageColourValues(), 0, false); }

}  // namespace

BENCHMARK(ColorFilterJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DecodeImages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TranslateImages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TranslateFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeImages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertColourValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NewColourValuesChainFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NewColourValuesPrecalculated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConvertPageColourValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PageColourValuesPrecalculatedFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // A system root of the benchmark's own, unless one is named, for the printer profile it installs.
  if (!std::getenv("QXV_ROOT")) setenv("QXV_ROOT", (Workdir() + "/root").c_str(), 1);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CoUninitialize();
  return 0;
}
