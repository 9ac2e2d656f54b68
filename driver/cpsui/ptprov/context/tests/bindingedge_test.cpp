// The ticket side's effective binding edge over a model with papers: the automatic edge follows
// the output paper's feed, and an output size twice the page paper binds by the double-size
// paper, as the user-interface library's sheet rules do.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "featurerecord.h"
#include "paperrow.h"
#include "privatedevmode.h"
#include "ptfeaturemodel.h"

namespace {

struct Model {
  PaperSizeRow rows[3] = {};  // A3, A4 and the zero row
  FeatureRecord record = {};
  Model() {
    std::strcpy(rows[0].head.key, "A3");
    rows[0].head.value = 8;
    rows[0].extra[0] = 1;  // fed short edge first
    rows[0].halfSizeValid = 1;
    std::strcpy(rows[0].halfSizeKey, "A4");
    std::strcpy(rows[1].head.key, "A4");
    rows[1].head.value = 9;
    rows[1].extra[0] = 0;  // fed long edge first
    record.PaperSizeList = rows;
  }
};

TEST(TicketBindingEdge, AutomaticEdgeFollowsTheOutputPaper) {
  Model m;
  struct Case {
    int16_t paper, outPaper;
    BYTE orientation, edge;
    const char* what;
  } cases[] = {
      {9, 357, 1, 15, "same as the page paper: A4, fed long edge first, portrait: left"},
      {9, 357, 2, 17, "landscape sheet: top"},
      {9, 8, 1, 17, "A3 output, fed short edge first, portrait: top"},
      {9, 358, 1, 17, "twice the page paper: the double-size paper A3 decides"},
      {9, 358, 2, 15, "twice the page paper, landscape sheet"},
      {8, 358, 1, 17, "no double-size paper of A3: the page paper itself"},
  };
  for (const Case& c : cases) {
    auto block = std::make_unique<DocDMode>();
    std::memset(block.get(), 0, sizeof(DocDMode));
    block->nBinding = 14;
    block->nPaperSize = c.paper;
    block->nOutPaperSize = c.outPaper;
    block->nOrientation = c.orientation;
    EXPECT_EQ(GetEffectiveBindingEdge(&m.record, 0, block.get()), c.edge) << c.what;
  }
}

}  // namespace
