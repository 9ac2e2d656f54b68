// Test fixtures for XPS packages: a raw ZIP writer (so damaged packages can be made), a small
// well-formed package builder, and real packages made by Ghostscript from PostScript.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace xpstest {

// The test's own scratch folder (under QXV_ROOT), created on first use.
std::string ScratchDir();

// Writes a ZIP with exactly these items (name, bytes), in order.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items);

// An item whose bytes come a block at a time from `next` (it fills the block and answers false
// once there is nothing more), deflated as they come, so a large item is never held whole.
// declaredSize, when not zero, is the inflated size the ZIP headers claim instead of the true one.
struct StreamedItem {
  std::string name;
  std::function<bool(std::string& block)> next;
  uint64_t declaredSize = 0;
};
// Writes these items, then the streamed ones; answers nothing, throws on a write failure.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items,
              const std::vector<StreamedItem>& streamed);

// The items of a small package: one document of `pages` pages, each page with a Path and, when
// withResources is set, an image brush over a PNG and a page PrintTicket.
std::vector<std::pair<std::string, std::string>> SmallPackageItems(int pages, bool withResources);

// Writes the small package of `pages` pages with resources whose item `page` (a ZIP item name)
// holds its markup and a long comment after it while its headers declare the markup's size only:
// the bytes read up to that size do not match the stored CRC.
void WriteWithCrcMismatch(const std::string& path, int pages, const std::string& page);

// Runs Ghostscript's XPS writer over a PostScript program; returns the package path.
std::string GhostscriptXps(const std::string& name, const std::string& postscript);
// A PostScript program of n pages with text, vector graphics and an image on every page.
std::string SamplePostScript(int pages);

// Runs a shell command, returns its exit status; output goes to `output` when given.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Renders every page of an XPS file with mutool to PNGs and returns their bytes, in order.
std::vector<std::string> RenderPages(const std::string& xps, const std::string& tag);

std::string ReadFile(const std::string& path);

}  // namespace xpstest
