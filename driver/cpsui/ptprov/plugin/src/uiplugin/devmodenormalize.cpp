#include "devmodenormalize.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "featurerecord.h"
#include "keywordtables.h"
#include "pluginmodule.h"
#include "privatedevmode.h"

namespace {

// The private block's header and checksum are the checks' business, not the normaliser's.
constexpr uint32_t kFirstSetting = offsetof(DocDMode, bPassthruOff);
constexpr int32_t kUserPaperValue = 256;

// Fields that belong to a paper id: when the id is put back to the default, its geometry goes
// back with it, or the block would name one paper with the size of another.
struct Companion {
  size_t id;     // the paper id's offset
  size_t first;  // the geometry that goes with it
  size_t end;
};
const Companion kPaperCompanions[] = {
    {offsetof(DocDMode, nPaperSize), offsetof(DocDMode, sizPaper_cx), offsetof(DocDMode, rcMargin_bottom) + 2},
    {offsetof(DocDMode, nOutPaperSize), offsetof(DocDMode, sizOutPaper_cx), offsetof(DocDMode, sizOutPaper_cy) + 2},
};

uint32_t Mask(uint32_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

uint32_t RawAt(const void* block, uint32_t offset, uint32_t size) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, size);  // little-endian layout
  return v;
}

int32_t Widen(uint32_t raw, uint32_t size, bool isSigned) {
  if (size >= 4) return (int32_t)raw;
  if (!isSigned) return (int32_t)raw;
  uint32_t sign = 1u << (8 * size - 1);
  return (int32_t)((raw ^ sign) - sign);
}

SHORT MaxCopies() {
  const FeatureRecord* r = Plugin().record;
  return (r && r->Copies.maximum > 0) ? r->Copies.maximum : 9999;
}

}  // namespace

CDevModeNormalizer::CDevModeNormalizer(CDriverContext* context) : context_(context) {
  if (!context_) return;
  // The map keys view terminated keyword texts.
  for (const auto& [keyword, place] : context_->LocationMap()) {
    if (place.size <= 0 || place.size > 4 || place.offset < (int32_t)kFirstSetting ||
        (uint32_t)place.offset + (uint32_t)place.size > kDocDModeChecksumOffset) {
      continue;  // texts, records and the header are not ranged values
    }
    LONG kind = 0, type = 0;
    if (FAILED(context_->GetKeywordKind(keyword.data(), &kind)) || kind != KEYWORD_KIND_PRIVATE ||
        FAILED(context_->GetKeywordType(keyword.data(), &type))) {
      continue;
    }
    Field f;
    f.keyword = keyword;
    f.offset = (uint32_t)place.offset;
    f.size = (uint32_t)place.size;
    if (type >= 0) {
      auto entry = context_->TypeMap().find(keyword);
      if (entry == context_->TypeMap().end()) continue;
      f.feature = true;
      f.codeList = entry->second.options.empty();
      for (const KeywordOptionRecord& o : entry->second.options) {
        f.values.push_back((uint32_t)o.value & Mask(f.size));
        if (o.value == kUserPaperValue) f.paperList = true;
      }
      std::sort(f.values.begin(), f.values.end());
    } else if (type == KEYWORD_TYPE_SIGNED || type == KEYWORD_TYPE_UNSIGNED) {
      ParameterDefinition def;
      LONG found = 0;
      if (FAILED(context_->GetParameterDef(keyword.data(), &def, &found)) || !found) continue;
      if (def.minimum > def.maximum) continue;  // no range to hold the value to
      f.isSigned = type == KEYWORD_TYPE_SIGNED;
      f.minimum = def.minimum;
      f.maximum = def.maximum;
    } else {
      continue;
    }
    fields_.push_back(std::move(f));
  }
}

bool CDevModeNormalizer::Valid(const Field& f, const DocDMode& block) {
  if (f.feature && f.codeList) {
    // A list the context builds in code (profiles, stores, sizes): the value is one of it when
    // the name the ticket would carry for it is among the listed options.
    LONG value = Widen(RawAt(&block, f.offset, f.size), f.size, f.size == 2);
    char name[256] = {};
    LONG length = sizeof(name);
    if (FAILED(context_->ValueToOptionName(f.keyword.c_str(), value, name, &length, nullptr))) return false;
    OptionRecordList entries;
    LONG count = 0;
    if (FAILED(context_->ListKeywordOptions(f.keyword.c_str(), &entries, nullptr, &count))) return true;
    for (const OptionRecord& e : entries)
      if (e.name == name) return true;
    return false;
  }
  if (f.feature) {
    uint32_t raw = RawAt(&block, f.offset, f.size);
    if (std::binary_search(f.values.begin(), f.values.end(), raw)) return true;
    if (!f.paperList) return false;
    // Custom papers and the printer's forms are options of a paper list too.
    int32_t id = Widen(raw, f.size, true);
    context_->EnsureUserPaperList();
    for (const UserPaperEntry& p : context_->UserPapers())
      if (p.paperId == id) return true;
    return false;
  }
  // Numbers are ranged as the ticket carries them: read through the context, which applies the
  // keyword's scale and sign.
  uint8_t buffer[4] = {};
  LONG size = sizeof(buffer);
  if (FAILED(context_->GetKeywordValue(f.keyword.c_str(), buffer, &size)) || size <= 0 || size > 4) return true;
  int32_t v = Widen(RawAt(buffer, 0, (uint32_t)size), (uint32_t)size, f.isSigned);
  return v >= f.minimum && v <= f.maximum;
}

size_t CDevModeNormalizer::Normalize(DEVMODEW* devMode, DocDMode* block) {
  if (!context_ || !block) return 0;
  context_->SetDevMode(devMode, block);
  const DocDMode& defaults = DefaultDocDMode();
  const SHORT paperBefore = block->nPaperSize;
  size_t reset = 0;
  for (const Field& f : fields_) {
    const uint8_t* now = reinterpret_cast<const uint8_t*>(block) + f.offset;
    // The default's own value stands as it is, whatever a list of the moment holds.
    if (std::memcmp(now, reinterpret_cast<const uint8_t*>(&defaults) + f.offset, f.size) == 0) continue;
    if (Valid(f, *block)) continue;
    // A field two keywords carry (the watermark's box and box kind) holds what either offers.
    bool taken = false;
    for (const Field& other : fields_)
      if (&other != &f && other.offset == f.offset && other.size == f.size && Valid(other, *block)) taken = true;
    if (taken) continue;
    std::memcpy(reinterpret_cast<uint8_t*>(block) + f.offset, reinterpret_cast<const uint8_t*>(&defaults) + f.offset,
                f.size);
    for (const Companion& c : kPaperCompanions) {
      if (c.id != f.offset) continue;
      std::memcpy(reinterpret_cast<uint8_t*>(block) + c.first, reinterpret_cast<const uint8_t*>(&defaults) + c.first,
                  c.end - c.first);
    }
    ++reset;
  }
  // A public paper id the block could not keep is published from the block with its size.
  if (devMode && block->nPaperSize != paperBefore && devMode->dmPaperSize == paperBefore) {
    devMode->dmPaperSize = block->nPaperSize;
    devMode->dmPaperWidth = block->sizPaper_cx;
    devMode->dmPaperLength = block->sizPaper_cy;
  }
  if (devMode) ReconcilePublicFields(devMode, block, nullptr);
  return reset;
}

void CDevModeNormalizer::ReconcilePublicFields(DEVMODEW* devMode, DocDMode* block, const DocDMode* before) {
  if (!devMode || !block) return;
  // A value the ticket changed on the private side leads; otherwise the public one does, as in
  // the device-mode merge. Copies are held to the model's range on both sides.
  bool privateCopies = before && block->nCopies != before->nCopies;
  LONG copies = privateCopies || devMode->dmCopies <= 0 ? (LONG)block->nCopies : (LONG)devMode->dmCopies;
  copies = std::clamp<LONG>(copies, 1, MaxCopies());
  devMode->dmCopies = (short)copies;
  block->nCopies = (WORD)copies;
  auto sound = [](LONG o) { return o == DMORIENT_PORTRAIT || o == DMORIENT_LANDSCAPE; };
  bool privateOrientation = before && block->nOrientation != before->nOrientation && sound(block->nOrientation);
  if (!privateOrientation && sound(devMode->dmOrientation)) {
    block->nOrientation = (BYTE)devMode->dmOrientation;
  } else if (!sound(block->nOrientation)) {
    block->nOrientation = DefaultDocDMode().nOrientation;
  }
  devMode->dmOrientation = block->nOrientation;
}
