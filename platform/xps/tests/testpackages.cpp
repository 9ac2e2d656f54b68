/*
 * Makes the input files for the XPS tests and inspects what comes out. Archives are written either
 * from complete strings or from blocks pulled out of a callback and deflated here, which lets an
 * item declare a size other than its real one. The item list of a small package feeds these
 * writers, while larger realistic packages come from PostScript run through Ghostscript. Finished
 * packages can be rendered to PNG pages with mutool. Generated files have fixed names under one
 * scratch folder, so reusing a name or tag replaces the earlier result.
 */
#include "testpackages.h"

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "qxvtesttool.h"

namespace xpstest {

// An unset or empty QXV_ROOT falls back to the folder under /tmp; QXV_ROOT=/work gives /work/xps.
// The folder is created on each call, which does nothing when it exists, so callers need no setup
// step.
std::string ScratchDir() {
  const char* root = std::getenv("QXV_ROOT");
  std::string dir = std::string(root && *root ? root : "/tmp/qxv-xps-tests") + "/xps";
  std::filesystem::create_directories(dir);
  return dir;
}

// Replaces any file at the path. Names go in as given, so they carry no leading slash, unlike part
// names. The zip64 flag is off, which keeps each item below 4 GiB.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, data] : items) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

// Works in two passes: the plain items create and close the archive, then it is reopened for
// appending, so streamed items always follow the plain ones.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items,
              const std::vector<StreamedItem>& streamed) {
  WriteZip(path, items);
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_ADDINZIP);
  if (!zf) throw std::runtime_error("cannot reopen " + path);
  for (const auto& item : streamed) {
    zip_fileinfo info{};
    // The last three arguments are level 1, raw mode and zip64. In raw mode minizip stores the
    // bytes as handed over and takes the size and CRC at closing, which is what makes a false size
    // possible.
    if (zipOpenNewFileInZip2_64(zf, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 1, 1) != ZIP_OK)
      throw std::runtime_error("cannot add " + item.name);
    z_stream z{};
    // Negative window bits give a bare deflate stream without the zlib header and trailer, the
    // form a ZIP item holds.
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string block, packed(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    bool more = true;
    while (more) {
      block.clear();
      // The callback's false return marks this block as the last one, yet the block may still hold
      // data, so it is counted and compressed like the others.
      more = item.next(block);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
      size += block.size();
      z.next_in = reinterpret_cast<Bytef*>(block.data());
      z.avail_in = static_cast<uInt>(block.size());
      int rc;
      // A full output buffer means deflate may hold more, so it is called again with the rest of
      // the input. After the last block the loop goes on until the stream end is reported, or the
      // tail would be lost.
      do {
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        rc = deflate(&z, more ? Z_NO_FLUSH : Z_FINISH);
        zipWriteInFileInZip(zf, packed.data(), static_cast<unsigned>(packed.size() - z.avail_out));
      } while (z.avail_out == 0 || (!more && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    // A declared size of 0 means the counted size. The CRC covers all the bytes produced in either
    // case.
    zipCloseFileInZipRaw64(zf, item.declaredSize ? item.declaredSize : size, crc);
  }
  zipClose(zf, nullptr);
}

// The page is stored with an XML comment of 5007 bytes after its markup, but declares the markup's
// length alone. The CRC covers both, so a reader that stops at the declared size computes another
// value. The page must be an item name from the small package: otherwise the markup is empty, its
// size 0 selects the true size, and nothing disagrees.
void WriteWithCrcMismatch(const std::string& path, int pages, const std::string& page) {
  auto items = SmallPackageItems(pages, true);
  std::string markup;
  for (auto& i : items)
    if (i.first == page) markup = i.second;
  // Removed first so that the archive holds a single item of this name.
  std::erase_if(items, [&](auto& i) { return i.first == page; });
  std::string body = markup + "<!--" + std::string(5000, 'z') + "-->";
  WriteZip(path, items, {{page, [body](std::string& block) {
                            block = body;
                            return false;
                          }, markup.size()}});
}

namespace {
// A PNG chunk's length counts the data alone, while its CRC also covers the four type letters.
// Both numbers are big-endian.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png += char((v >> s) & 0xff);
  };
  be32(static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An 8x8 RGB PNG: a red and green checker.
std::string TinyPng() {
  std::string raw;
  for (int y = 0; y < 8; ++y) {
    // Each row starts with filter byte 0, so the raw image is 8 * (1 + 24) = 200 bytes.
    raw += '\0';
    for (int x = 0; x < 8; ++x) raw += (x + y) % 2 ? std::string("\xff\x00\x00", 3) : std::string("\x00\xff\x00", 3);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(size);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // Lengths are passed explicitly because the strings contain zero bytes. The header says 8 by 8,
  // 8 bits per channel, colour type 2 for RGB.
  PutChunk(png, "IHDR", std::string("\0\0\0\x08\0\0\0\x08\x08\x02\0\0\0", 13));
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> SmallPackageItems(int pages, bool withResources) {
  std::vector<std::pair<std::string, std::string>> items;
  std::string types =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
      "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
      "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/Documents/1/Metadata/Page1_PT.xml\" ContentType=\"application/vnd.ms-printing.printticket+xml\"/>"
      "</Types>";
  items.push_back({"[Content_Types].xml", types});
  items.push_back({"_rels/.rels",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" Target=\"/FixedDocumentSequence.fdseq\"/>"
                   "</Relationships>"});
  items.push_back({"FixedDocumentSequence.fdseq",
                   "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><DocumentReference Source=\"Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>"});
  std::string fdoc = "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  for (int i = 1; i <= pages; ++i) fdoc += "<PageContent Source=\"Pages/" + std::to_string(i) + ".fpage\"/>";
  fdoc += "</FixedDocument>";
  items.push_back({"Documents/1/FixedDocument.fdoc", fdoc});
  for (int i = 1; i <= pages; ++i) {
    // The first point moves with the page number (y is 106 on page 1, 116 on page 2), so pages
    // differ in markup and in rendering.
    std::string page = "<FixedPage Width=\"816\" Height=\"1056\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"en-US\">"
                       "<Path Fill=\"#FF0000FF\" Data=\"M 96," + std::to_string(96 + 10 * i) + " L 400,96 L 400,400 Z\"/>";
    if (withResources)
      page += "<Path Data=\"M 100,500 L 300,500 L 300,700 L 100,700 Z\"><Path.Fill><ImageBrush ImageSource=\"../Resources/check.png\" "
              "Viewbox=\"0,0,8,8\" ViewboxUnits=\"Absolute\" Viewport=\"100,500,200,200\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>";
    page += "</FixedPage>";
    items.push_back({"Documents/1/Pages/" + std::to_string(i) + ".fpage", page});
  }
  if (withResources) {
    items.push_back({"Documents/1/Resources/check.png", TinyPng()});
    items.push_back({"Documents/1/Metadata/Page1_PT.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?><psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
                     "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
                     "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature></psf:PrintTicket>"});
    for (int i = 1; i <= pages; ++i) {
      std::string rels =
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" Target=\"../Resources/check.png\"/>";
      // Page 1 alone gets a print ticket.
      if (i == 1)
        rels += "<Relationship Id=\"R2\" Type=\"http://schemas.microsoft.com/xps/2005/06/printticket\" Target=\"/Documents/1/Metadata/Page1_PT.xml\"/>";
      rels += "</Relationships>";
      items.push_back({"Documents/1/Pages/_rels/" + std::to_string(i) + ".fpage.rels", rels});
    }
  }
  return items;
}

// Without an output string both streams are discarded; with one, the captured text is appended to
// what it already holds.
int RunCommand(const std::string& command, std::string* output) {
  ToolRun r = RunCommandLine(output ? command : command + " >/dev/null 2>&1");
  if (output) output->append(r.out);
  return r.code;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string SamplePostScript(int pages) {
  std::string ps = "%!PS\n/Helvetica findfont 18 scalefont setfont\n";
  for (int i = 1; i <= pages; ++i) {
    ps += "72 720 moveto (Page " + std::to_string(i) + " of the sample job) show\n";
    // The bar's height on the page repeats every seven pages (240 on page 1, 200 on page 7); the
    // printed number is what keeps pages distinct.
    ps += "0.2 0.4 0.8 setrgbcolor 72 " + std::to_string(200 + (i % 7) * 40) + " 300 80 rectfill 0 setgray\n";
    ps += "gsave 300 400 translate 120 120 scale 8 8 8 [8 0 0 8 0 0] "
          "{<ff0000ff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000ff"
          "ff0000ff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000ff"
          "ff0000ff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000ff>} false 3 colorimage grestore\n";
    ps += "showpage\n";
  }
  return ps;
}

std::string GhostscriptXps(const std::string& name, const std::string& postscript) {
  std::string dir = ScratchDir();
  std::string ps = dir + "/" + name + ".ps", xps = dir + "/" + name + ".xps";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Ghostscript reads it.
  std::ofstream(ps) << postscript;
  if (RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=xpswrite -o '" + xps + "' '" + ps + "'") != 0)
    throw std::runtime_error("Ghostscript failed for " + ps);
  return xps;
}

// The folder is emptied first, or pages left by a longer earlier render with the same tag would be
// counted. At 48 dpi a page of 816 by 1056 units becomes 408 by 528 pixels.
std::vector<std::string> RenderPages(const std::string& xps, const std::string& tag) {
  std::string dir = ScratchDir() + "/render-" + tag;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<std::string> pages;
  // A failed render returns an empty list rather than throwing, so callers should check the page
  // count.
  if (RunCommand("mutool draw -q -r 48 -o '" + dir + "/p%04d.png' '" + xps + "'") != 0) return pages;
  for (int i = 1;; ++i) {
    char file[32];
    snprintf(file, sizeof file, "/p%04d.png", i);
    if (!std::filesystem::exists(dir + file)) break;
    pages.push_back(ReadFile(dir + file));
  }
  return pages;
}

}  // namespace xpstest
