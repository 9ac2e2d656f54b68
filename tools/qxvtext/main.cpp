// qxvtext page -o OUT.xps --run 'FACE:SIZE:STYLE[:v]:TEXT' ... [--png OUT.png]
// Makes a one-page XPS of its own texts as a filter makes its own pages: each text is added to
// a text-run store (font choice, shaping), measured, written as a Glyphs element, and its font
// is embedded (subset, obfuscated) through the font-part cache.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontpartcache.h"
#include "formatdouble.h"
#include "gdiplusflat.h"
#include "glyphrunwriter.h"
#include "memoryparts.h"
#include "objbase.h"
#include "textrunstore.h"
#include "wstr.h"
#include "xpspackage.h"

namespace {

// One --run argument after parsing; style holds the result of MapTextStyle, not the number typed.
struct RunArg {
  std::u16string face;
  int size = 12;
  int style = 0;
  bool vertical = false;
  std::u16string text;
};

int Usage() {
  fprintf(stderr, "usage: qxvtext page -o OUT.xps --run 'FACE:SIZE:STYLE[:v]:TEXT' ... [--png OUT.png]\n");
  return 1;
}

// Splits at the first three colons only, so the text may contain colons but the face may not:
// Arial:12:0:a:b has the text a:b. run is left unchanged when the result is false.
bool ParseRun(const std::string& arg, RunArg* run) {
  size_t a = arg.find(':');
  if (a == std::string::npos || a == 0) return false;
  size_t b = arg.find(':', a + 1);
  if (b == std::string::npos) return false;
  size_t c = arg.find(':', b + 1);
  if (c == std::string::npos) return false;
  char* end = nullptr;
  std::string size = arg.substr(a + 1, b - a - 1), style = arg.substr(b + 1, c - b - 1);
  long points = strtol(size.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so *end catches 12x. An empty field leaves
  // *end at the terminator and needs its own test.
  if (size.empty() || *end || points < 1 || points > 1000) return false;
  long code = strtol(style.c_str(), &end, 10);
  if (style.empty() || *end) return false;
  std::string rest = arg.substr(c + 1);
  // The mark counts only with text behind it: v:Hi is a vertical Hi, while v: alone is the
  // horizontal text v:. A vertical text that itself begins with v: needs the mark twice.
  if (rest.size() > 2 && rest.compare(0, 2, "v:") == 0) {
    run->vertical = true;
    rest = rest.substr(2);
  }
  if (rest.empty()) return false;
  run->face = Utf8ToUtf16(arg.substr(0, a));
  run->size = int(points);
  run->style = MapTextStyle(int(code));
  run->text = Utf8ToUtf16(rest);
  return true;
}

// Two decimals for the printed report only; the page size in the markup goes through
// FormatDouble6.
std::string Fmt(double v) {
  char b[64];
  snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// What the first pass over the runs hands to the second pass and to the picture; the key finds the
// run in the store again.
struct Placed {
  std::u16string key;
  double x, y;
  std::vector<WORD> glyphs;
  CFontEmbedder* font;
};

// Returns the exit code of a failed operation, 2, so that the caller can store it in status; wrong
// usage is 1.
int Fail(const char* what, HRESULT hr) {
  fprintf(stderr, "qxvtext: %s failed (0x%08X)\n", what, unsigned(hr));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "page") != 0) return Usage();
  std::string out, png;
  std::vector<RunArg> runs;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // An option standing last without its value fails its test and ends in the usage text.
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (a == "--run" && i + 1 < argc) {
      RunArg r;
      if (!ParseRun(argv[++i], &r)) {
        fprintf(stderr, "qxvtext: bad run '%s' (FACE:SIZE:STYLE[:v]:TEXT)\n", argv[i]);
        return 1;
      }
      runs.push_back(r);
    } else {
      return Usage();
    }
  }
  if (out.empty() || runs.empty()) return Usage();

  ULONG_PTR token = 0;
  GdiplusStartupInput input{1, nullptr, FALSE, FALSE};
  if (GdiplusStartup(&token, &input, nullptr) != Ok) return Fail("GDI+ start-up", E_FAIL);
  int status = 0;
  {
    // The store and the cache live in an inner block so that they are destroyed before
    // GdiplusShutdown, while GDI+ can still release what they hold.
    CTextRunStore store;
    CFontPartCache cache;
    // Both objects are reference counted and given up with Release at the end of the block.
    // Failures therefore set status and break instead of returning.
    auto* writer = new qxvtext::Writer;
    auto* page = new qxvtext::Page;
    // XPS units are 1/96 inch, so this is a page of 8.5 by 11 inches, and the start at 96 below is
    // one inch from the top.
    const double pageWidth = 816, pageHeight = 1056;
    std::u16string body;
    std::vector<Placed> placed;
    double y = 96;
    for (size_t n = 0; n < runs.size() && status == 0; ++n) {
      const RunArg& r = runs[n];
      // Numbered keys (run1, run2) keep two runs apart even if their face and text are the same.
      std::u16string key = u"run" + Utf8ToUtf16(std::to_string(n + 1));
      HRESULT hr = store.AddRun(key.c_str(), r.text.c_str(), r.face.c_str(), r.size, r.style, r.vertical);
      if (FAILED(hr)) {
        status = Fail("adding a run", hr);
        break;
      }
      TextRun* run = nullptr;
      store.FindRun(key.c_str(), &run);
      TextExtent extent, offset;
      hr = store.MeasureRun(key.c_str(), true, &extent, &offset);
      if (FAILED(hr)) {
        status = Fail("measuring a run", hr);
        break;
      }
      CFontEmbedder* font = nullptr;
      hr = store.GetRunFont(key.c_str(), &font);
      if (FAILED(hr)) {
        status = Fail("the run's font", hr);
        break;
      }
      std::string clusters;
      // Each pair is characters:glyphs, so two characters joined into one glyph show as (2:1).
      for (UINT c = 0; c < run->clusterCount; ++c)
        clusters += "(" + std::to_string(run->clusters[c].characters) + ":" + std::to_string(run->clusters[c].glyphs) + ")";
      printf("run %zu face %s style %d simulated %d glyphs %u clusters %s extent %s x %s\n", n + 1,
             Utf16ToUtf8(run->face).c_str(), run->style, run->simulateStyle ? 1 : 0, run->glyphCount, clusters.c_str(),
             Fmt(extent.along).c_str(), Fmt(extent.across).c_str());
      // y is the top of the line, and the baseline is put at 0.8 of the measured height rather
      // than at the font's own ascent: with y 96 and height 20 it is 112.
      double baseline = y + (r.vertical ? 0 : extent.across * 0.8);
      placed.push_back(Placed{key, 96 + offset.along, baseline, std::vector<WORD>(run->glyphs.begin(), run->glyphs.begin() + run->glyphCount), font});
      // A vertical run uses up its length down the page, a horizontal one its height. With y 96
      // and height 20, the gap of 24 puts the next run at 140.
      y += (r.vertical ? extent.along : extent.across) + 24;
    }
    // The fonts as they stand after every run: the subset covers all texts of the page.
    for (size_t i = 0; i < placed.size() && status == 0; ++i) {
      CFontEmbedder* font = nullptr;
      HRESULT hr = store.GetRunFont(placed[i].key.c_str(), &font);
      // Each step runs only if those before it succeeded, so one test below sees the first
      // failure's code. This call also leads to the page's font list, which the package step
      // writes out.
      if (SUCCEEDED(hr)) hr = cache.AddFontPart(writer, page, font);
      Bstr fontKey, uri;
      if (SUCCEEDED(hr)) hr = font->GetFontKey(fontKey.Out());
      // Asks the cache by the font's key, so the part has to have been added first.
      if (SUCCEEDED(hr)) hr = cache.GetPartName(fontKey.Get(), uri.Out());
      Bstr text;
      if (SUCCEEDED(hr)) hr = store.GetRunText(placed[i].key.c_str(), text.Out());
      if (FAILED(hr)) {
        status = Fail("embedding a font", hr);
        break;
      }
      TextRun* run = nullptr;
      store.FindRun(placed[i].key.c_str(), &run);
      CGlyphRunWriter glyphs(run->size, std::u16string(uri.Get(), uri.Length()), std::u16string(text.Get(), text.Length()));
      hr = glyphs.Translate(placed[i].x, placed[i].y);
      if (SUCCEEDED(hr)) hr = glyphs.SetIndices(run->glyphs.data(), run->glyphCount, run->clusters.data(), run->clusterCount);
      // Asked for only when the style is simulated; a font that has the style itself would
      // otherwise be emboldened or slanted twice.
      if (SUCCEEDED(hr) && run->simulateStyle) hr = glyphs.SetStyleSimulations(run->requestedStyle);
      if (SUCCEEDED(hr)) hr = glyphs.SetIsSideways(run->vertical);
      if (SUCCEEDED(hr)) hr = glyphs.SetFill(u"#FF000000");
      std::u16string element;
      if (SUCCEEDED(hr)) hr = glyphs.Write(&element);
      if (FAILED(hr)) {
        status = Fail("writing a Glyphs element", hr);
        break;
      }
      body += element;
    }
    if (status == 0) {
      // Errors of the package step arrive as exceptions, and catching them here lets the releases
      // and the GDI+ shutdown below still run.
      try {
        std::string markup = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=\"" +
                             std::string("http://schemas.microsoft.com/xps/2005/06") + "\" xml:lang=\"und\" Width=\"" +
                             Utf16ToUtf8(FormatDouble6(pageWidth)) + "\" Height=\"" + Utf16ToUtf8(FormatDouble6(pageHeight)) +
                             "\">" + Utf16ToUtf8(body) + "</FixedPage>";
        xpspkg::OutputPackage pkg(out);
        // The page needs a relationship to each font part it uses; they are numbered R1, R2 and so
        // on.
        std::vector<xpspkg::Relationship> rels;
        for (size_t i = 0; i < page->fonts.size(); ++i)
          rels.push_back({"R" + std::to_string(i + 1), std::string(xpspkg::rel::kRequiredResource), page->fonts[i]->name, false});
        for (const auto& f : page->fonts) {
          // A copy is scrambled, so the content held by the page stays as it was written. The part
          // name is passed along because XPS takes the key from the GUID in it.
          std::string bytes = f->bytes;
          if (f->obfuscate) xpspkg::ObfuscateFont(f->name, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
          pkg.AddPart(f->name, f->obfuscate ? xpspkg::ctype::kObfuscatedFont : xpspkg::ctype::kFont,
                      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
          printf("part %s %zu bytes\n", f->name.c_str(), bytes.size());
        }
        pkg.AddPart(page->name, xpspkg::ctype::kPage, markup, rels);
        pkg.AddPart("/Documents/1/FixedDocument.fdoc", xpspkg::ctype::kDocument,
                    xpspkg::DocumentMarkup("/Documents/1/FixedDocument.fdoc", {page->name}));
        pkg.AddPart("/FixedDocumentSequence.fdseq", xpspkg::ctype::kSequence,
                    xpspkg::SequenceMarkup({"/Documents/1/FixedDocument.fdoc"}));
        // Comes after the last part has been added and names the part at which a reader starts.
        pkg.Commit("/FixedDocumentSequence.fdseq");
      } catch (const std::exception& e) {
        fprintf(stderr, "qxvtext: %s\n", e.what());
        status = 2;
      }
    }
    if (status == 0 && !png.empty()) {
      // A picture of the page drawn with GDI from the same glyphs.
      HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP bmp = CreateCompatibleBitmap(screen, int(pageWidth), int(pageHeight));
      // Kept because a bitmap cannot be deleted while it is selected; it is put back before
      // DeleteObject below.
      HGDIOBJ old = SelectObject(dc, bmp);
      RECT all{0, 0, int(pageWidth), int(pageHeight)};
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      FillRect(dc, &all, white);
      DeleteObject(white);
      SetBkMode(dc, TRANSPARENT);
      // With baseline alignment p.y means the same here as in the Glyphs element, whose origin
      // lies on the baseline.
      SetTextAlign(dc, TA_BASELINE);
      for (const Placed& p : placed) {
        TextRun* run = nullptr;
        store.FindRun(p.key.c_str(), &run);
        // The picture gets a font of its own from the embedder's description, so deleting it below
        // does not touch the embedder's.
        LOGFONTW lf{};
        GetObjectW(p.font->Font(), sizeof lf, &lf);
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ was = SelectObject(dc, f);
        // ETO_GLYPH_INDEX makes GDI read the string as glyph indices and skip character mapping.
        // The positions are cut to whole pixels.
        ExtTextOutW(dc, int(p.x), int(p.y), ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(p.glyphs.data()),
                    UINT(p.glyphs.size()), nullptr);
        SelectObject(dc, was);
        DeleteObject(f);
      }
      if (!QxvWriteDCToPng(dc, png.c_str())) status = Fail("writing the PNG", E_FAIL);
      SelectObject(dc, old);
      DeleteObject(bmp);
      DeleteDC(dc);
      DeleteDC(screen);
    }
    page->Release();
    writer->Release();
  }
  GdiplusShutdown(token);
  return status;
}
