// The core's own escapes on a printer DC (ExtEscape with no receiver of the DC's own): the
// private block the plug-in hands over at print start (0x40010) becomes the block the core
// prints the printer's next job with.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qxvdrivercore.h"
#include "wingdi.h"

namespace {

constexpr int kEscapeTakePrivateBlock = 0x40010;

std::mutex g_lock;
std::map<std::u16string, std::vector<BYTE>>& TakenBlocks() {
  static std::map<std::u16string, std::vector<BYTE>> blocks;
  return blocks;
}

int CoreEscape(const char16_t* device, int escape, int cbInput, const void* input, int, void*) {
  if (escape != kEscapeTakePrivateBlock || !device || !input || cbInput <= 0) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(input);
  std::lock_guard<std::mutex> hold(g_lock);
  TakenBlocks()[device].assign(bytes, bytes + cbInput);
  return 1;
}

}  // namespace

bool QxvDriverCore::TakenPrivateBlock(LPCWSTR printerName, std::vector<BYTE>* block) {
  if (!printerName || !block) return false;
  std::lock_guard<std::mutex> hold(g_lock);
  auto found = TakenBlocks().find(printerName);
  if (found == TakenBlocks().end()) return false;
  *block = found->second;
  return true;
}

void QxvInstallCoreEscapes() { QxvSetPrinterEscapeHandler(CoreEscape); }
