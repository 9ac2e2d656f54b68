// How large a page can become when its colours, images and dictionary references are rewritten.
// The rewrite is held in memory up to the host's bound for a held part; a page that could pass
// that bound is measured first, by one pass over its bytes, so that a page whose rewrite cannot
// fit fails at once instead of when the rewrite reaches the bound.
#pragma once

#include <cstdint>
#include <string>

#include "filterpipeline.h"

// The longest a rewritten value can be, by kind of attribute.
struct RewriteGrowthLimits {
  uint64_t colorValue = 0;  // "ContextColor <profile part> a,c,m,y,k"
  uint64_t uriGrowth = 0;   // what resolving and renaming adds to an image or dictionary reference
};

// The limits for a page of that name whose colours name a profile part of that name.
RewriteGrowthLimits GrowthLimitsFor(const std::u16string& pageUri, const std::u16string& profilePartName);

// The most the markup read from the stream can grow by: for every Color, Fill and Stroke value
// (other than a "{" reference, which is left) the longest colour value less its own length, and
// for every ImageSource and Source value the reference's growth. Reads the stream to its end.
HRESULT MeasureRewriteGrowth(IPrintReadStream* markup, const RewriteGrowthLimits& limits, uint64_t* growth);

// Whether a page of that size needs measuring at all: a page so small that even markup made of
// nothing but the shortest rewritten attributes stays within `bound` does not.
bool PageMayOutgrow(uint64_t pageSize, const RewriteGrowthLimits& limits, uint64_t bound);

class ColorConverter;
// Fails a page whose rewrite could pass the bound of a held part (ERROR_FILE_TOO_LARGE, with the
// page named and the sizes said) before any of it is rewritten; S_OK for a page that fits.
HRESULT CheckPageRewriteFits(IFixedPage* page, const std::u16string& pageUri, ColorConverter& converter);
