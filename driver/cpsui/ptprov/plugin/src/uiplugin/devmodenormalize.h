// Bringing a DEVMODE that passed the header and checksum checks back inside the model before the
// provider converts it: a private-block field that a ticket keyword carries and whose value lies
// outside that keyword's option list or parameter range takes the default block's value (a paper
// id with its geometry), and the public fields the block mirrors (paper, copies, orientation) are
// made to agree with it, clamped to the model's range. A block the driver wrote itself is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivercontext.h"

class CDevModeNormalizer {
 public:
  // Built once from the context's keyword tables (the context and its model outlive it).
  explicit CDevModeNormalizer(CDriverContext* context);

  // Normalises `block` (and `devMode`, when given) in place; the caller recomputes the checksum.
  // Answers the number of private fields that were put back to their defaults.
  size_t Normalize(DEVMODEW* devMode, DocDMode* block);

  // The copies and the orientation agree between the public DEVMODE and the block: a value that
  // changed in the block since `before` (the block before a ticket was read; null for none)
  // leads, else the public one; copies are held to the model's range on both sides.
  static void ReconcilePublicFields(DEVMODEW* devMode, DocDMode* block, const DocDMode* before);

 private:
  struct Field {
    std::string keyword;
    uint32_t offset = 0;
    uint32_t size = 0;
    bool feature = false;         // else a number with a parameter range
    bool isSigned = false;
    bool paperList = false;       // a paper list: the context's user papers count as options
    bool codeList = false;        // a feature whose options the context lists in code
    std::vector<uint32_t> values; // the options' stored values, cut to the field's width
    int32_t minimum = 0, maximum = 0;
  };
  bool Valid(const Field& f, const DocDMode& block);

  CDriverContext* context_;
  std::vector<Field> fields_;
};
