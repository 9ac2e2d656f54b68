// The poster: one source page enlarged N times (Poster22, Poster33, Poster44) and written as
// N x N tiles, each an output page of its own, with optional dashed margin lines.
#pragma once

#include <memory>
#include <vector>

#include "layoutsettings.h"
#include "pageplacement.h"
#include "sheetcomposer.h"

class CPosterComposer : public CSheetComposer {
 public:
  // From the placed page composer: its page size, region, clip bounds, change flags, descriptor
  // and source page; the poster's own transform starts as the identity. The tiles are copies of
  // the page composer. A null context or resolution throws CXDException (E_POINTER).
  CPosterComposer(CSheetComposer& page, const NupSettings& nup, LayoutPartContext* context, const LONG* resolutionIndex);

  // Every tile as an output page of the poster's size; the first failure is returned and the
  // tiles after it are not written.
  HRESULT WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) override;

  // Tile r x N + q shows part (q, r) of the printable area enlarged N times.
  HRESULT PlaceTiles();
  // The dashed rectangle 2 dots inside the printable area.
  std::u16string MarginLineMarkup() const;
  size_t TileCount() const { return m_tiles.size(); }
  CSheetComposer* Tile(size_t i) const { return i < m_tiles.size() ? m_tiles[i].get() : nullptr; }

 private:
  LayoutPartContext* m_context;
  std::vector<std::unique_ptr<CPageComposer>> m_tiles;
  NupSettings m_nup;
  const LONG* m_resolution;
};

// With a poster setting, the current composer becomes a poster made from it: S_OK. S_FALSE
// (nothing done) for another setting; E_FAIL without a current composer.
HRESULT MakePosterComposer(const LayoutSettings& settings, LayoutPartContext* context, LayoutPlacementState* state);
