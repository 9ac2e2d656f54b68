// settings_bench: writes the default private block into an "OEMDEV" section, renders it to
// text, parses the text again and reads it into a block; the floor parses and renders the same
// text. The goal is three times the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "benchdir.h"
#include "oemdevsection.h"

namespace {

const BYTE kAllFlags[8] = {1, 1, 1, 1, 1, 1, 1, 1};

std::unique_ptr<DocDMode> DefaultBlock() {
  auto b = std::make_unique<DocDMode>();
  memcpy(b.get(), kDocDModeDefaultImage, sizeof(DocDMode));
  return b;
}

// The text the section makes of the default block.
const std::u16string& SectionText() {
  static const std::u16string text = [] {
    auto block = DefaultBlock();
    SettingsDocument* doc = CreateSettingsDocument();
    SerializeOEMDevSection(doc, block.get(), TRUE, TRUE, nullptr, nullptr, {});
    size_t bytes = 0;
    std::unique_ptr<WCHAR[]> t(SettingsDocumentToText(doc, &bytes));
    FreeSettingsDocument(doc);
    return std::u16string(t.get(), bytes / 2);
  }();
  return text;
}

void BM_ParseAndRenderText(benchmark::State& state) {
  const std::u16string& text = SectionText();
  size_t total = 0;
  for (auto _ : state) {
    SettingsDocument* doc = ParseSettingsText(text.data(), text.size());
    size_t bytes = 0;
    std::unique_ptr<WCHAR[]> out(SettingsDocumentToText(doc, &bytes));
    total += bytes;
    FreeSettingsDocument(doc);
  }
  benchmark::DoNotOptimize(total);
}

void BM_WriteAndReadOEMDev(benchmark::State& state) {
  state.SetLabel(FloorLabel("BM_ParseAndRenderText", 3));
  auto source = DefaultBlock();
  auto target = DefaultBlock();
  size_t total = 0;
  for (auto _ : state) {
    SettingsDocument* doc = CreateSettingsDocument();
    SerializeOEMDevSection(doc, source.get(), TRUE, TRUE, nullptr, nullptr, {});
    size_t bytes = 0;
    std::unique_ptr<WCHAR[]> text(SettingsDocumentToText(doc, &bytes));
    FreeSettingsDocument(doc);
    SettingsDocument* parsed = ParseSettingsText(text.get(), bytes / 2);
    SerializeOEMDevSection(parsed, target.get(), FALSE, TRUE, kAllFlags, nullptr, {});
    FreeSettingsDocument(parsed);
    total += bytes;
  }
  benchmark::DoNotOptimize(total);
}

BENCHMARK(BM_ParseAndRenderText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteAndReadOEMDev)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
