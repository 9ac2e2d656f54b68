// The present-names scope: which keyword nodes a document may already hold, from the names it
// held when the scope opened and the keywords recorded while it is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comref.h"
#include "keywordnodes.h"
#include "qxvdrivercore.h"

namespace {

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one.
ComRef<IXMLDOMDocument2> Load(const std::string& text) {
  ComRef<IXMLDOMDocument2> doc;
  std::vector<char> xml(text.begin(), text.end());
  EXPECT_EQ(QxvDriverCore::LoadDocument(xml, doc.Out()), S_OK);
  return doc;
}

// One name of each kind the scope has to recognise: a prefixed feature, a parameter reference
// ending in "Ref", an unprefixed reference of a green channel ending in "GCustomRef", and a name
// with a UTF-8 character of two bytes.
constexpr char kTicket[] =
    "<psf:PrintTicket xmlns:psf=\"urn:a\" xmlns:ns0000=\"urn:b\">"
    "<psf:Feature name=\"ns0000:PageZVdmAlpha\"/>"
    "<psf:ParameterInit name=\"ns0000:PageZVdmBetaRef\"/>"
    "<psf:ParameterInit name=\"PageZVdmGammaGCustomRef\"/>"
    "<psf:Feature name=\"ns0000:PageZVdm\xc3\x96l\"/>"
    "</psf:PrintTicket>";

struct Case {
  const char* keyword;
  bool held;
};

// Asks whichever scope is open at the time of the call, so the same keyword can be expected false
// at one stage and true at the next.
void ExpectHeld(const std::vector<Case>& cases, const char* stage) {
  for (const Case& c : cases) EXPECT_EQ(PresentNamesScope::MayHold(c.keyword), c.held) << stage << ": " << c.keyword;
}

// True is the cautious answer: a caller that is told "may hold" has to look in the document, while
// false lets it skip the search. A scope opened on a null document counts as no scope.
TEST(PresentNames, WithoutScopeEveryKeywordMayBeHeld) {
  EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmAnything"));
  PresentNamesScope::Add("PageZVdmAnything");  // no scope: nothing to record in
  PresentNamesScope unopened(nullptr);
  EXPECT_TRUE(PresentNamesScope::MayHold("JobZVdmPerPageSettingListElements"));
}

TEST(PresentNames, GatheredAndRecordedNames) {
  ComRef<IXMLDOMDocument2> doc = Load(kTicket);
  PresentNamesScope scope(doc.Get());
  // A keyword counts as held if the document has its own name, that name with "Ref", or a
  // channel's name with "GCustomRef" or the like. Gamma is held only through
  // PageZVdmGammaGCustomRef. Whole names are compared, so neither a shorter nor a longer one
  // matches.
  ExpectHeld({{"PageZVdmAlpha", true},    // its Feature, named with a prefix
              {"PageZVdmBeta", true},     // its parameter reference
              {"PageZVdmGamma", true},    // a custom colour channel
              {"PageZVdmBetaRef", true},  // a keyword of that name would go by it too
              {"PageZVdmAlph", false},    // a name's beginning is not the name
              {"PageZVdmAlphaX", false},
              {"PageZVdmDelta", false},
              {"PageZVdm\xc3\x96l", true},  // a name beyond ASCII
              {"PageZVdmOl", false},
              {"PageZVdm\xc3\x96", false},
              {"JobZVdmPerPageSettingListElements", false}},
             "gathered");

  // Recording a keyword also covers the names derived from it. These four are chosen so that a
  // derived name of one keyword meets the name of another: Epsilon's reference is the recorded
  // EpsilonRef, and Zeta's red channel reference is the reference of ZetaRCustom.
  PresentNamesScope::Add("PageZVdmDelta");
  PresentNamesScope::Add("PageZVdmEpsilonRef");
  PresentNamesScope::Add("PageZVdmZetaRCustom");
  PresentNamesScope::Add("PageZVdm\xc3\xa9t\xc3\xa9");
  ExpectHeld({{"PageZVdmDelta", true},
              {"PageZVdmDeltaRef", true},       // the name of Delta's parameter reference
              {"PageZVdmDeltaBCustom", true},   // ... and of its blue channel
              {"PageZVdmEpsilon", true},        // Epsilon's reference is a recorded name
              {"PageZVdmZeta", true},           // Zeta's red channel is ZetaRCustom's reference
              {"PageZVdmDel", false},
              {"PageZVdmDeltaR", false},
              {"PageZVdmEpsilonRe", false},
              {"PageZVdmZetaGCustom", false},
              {"PageZVdm\xc3\xa9t\xc3\xa9", true},
              {"PageZVdm\xc3\xa9t\xc3\xa9Ref", true},
              {"PageZVdm\xc3\xa9t", false},
              {"JobZVdmPerPageSettingListElements", false}},
             "recorded");

  // The list keyword stands for numbered elements, so one recorded element, here 0003, is enough
  // to make it held although its own name was not recorded.
  PresentNamesScope::Add("JobZVdmPerPageSettingListElement0003");
  EXPECT_TRUE(PresentNamesScope::MayHold("JobZVdmPerPageSettingListElements"));
  // The element stem is recognised inside a keyword too, not just at its start, and the answer is
  // then true without an exact name.
  EXPECT_TRUE(PresentNamesScope::MayHold("XJobZVdmPerPageSettingListElementY"));
}

// The one-pass form answers what MayHold answers before Add, and records as Add does.
TEST(PresentNames, OnePassAnswersAsMayHoldThenAdd) {
  const char* const keywords[] = {"PageZVdmAlpha", "PageZVdmNew", "PageZVdmNew", "PageZVdmNewRef",
                                  "PageZVdmNewR", "JobZVdmPerPageSettingListElements",
                                  "JobZVdmPerPageSettingListElements", "PageZVdmBeta", "PageZVdm\xc3\xa9",
                                  "PageZVdm\xc3\xa9", "PageZVdmGammaGCustom", "PageZVdmGamma"};
  std::vector<bool> twoCalls, onePass;
  {
    // Each half loads its own ticket and closes its scope at the brace. Names recorded in the
    // first half would otherwise turn false answers of the second into true ones.
    ComRef<IXMLDOMDocument2> doc = Load(kTicket);
    PresentNamesScope scope(doc.Get());
    for (const char* k : keywords) {
      twoCalls.push_back(PresentNamesScope::MayHold(k));
      PresentNamesScope::Add(k);
    }
  }
  {
    ComRef<IXMLDOMDocument2> doc = Load(kTicket);
    PresentNamesScope scope(doc.Get());
    for (const char* k : keywords) {
      onePass.push_back(PresentNamesScope::MayHoldThenAdd(k));
      // Whatever the first answer was, the keyword must be held afterwards, which shows that the
      // call recorded it.
      EXPECT_TRUE(PresentNamesScope::MayHold(k)) << k;
    }
  }
  EXPECT_EQ(onePass, twoCalls);
  // The repeats show the recording: PageZVdmNew is false, then true, and PageZVdmNewRef is true as
  // its reference, while PageZVdmNewR stays false. PageZVdmGammaGCustom is true from the start,
  // because the ticket holds that name with "Ref".
  EXPECT_EQ(twoCalls, (std::vector<bool>{true, false, true, true, false, false, true, true, false, true, true, true}));
  EXPECT_TRUE(PresentNamesScope::MayHoldThenAdd("PageZVdmNoScope"));  // no scope: anything may be held
}

TEST(PresentNames, PerPageNamesGatheredFromTheDocument) {
  // The elements here are not print schema ones, so the name attribute alone has to be enough for
  // gathering.
  ComRef<IXMLDOMDocument2> doc =
      Load("<t xmlns:p=\"urn:p\"><f name=\"p:JobZVdmPerPageSettingListElement0001PaperSize\"/></t>");
  PresentNamesScope scope(doc.Get());
  EXPECT_TRUE(PresentNamesScope::MayHold("JobZVdmPerPageSettingListElements"));
  EXPECT_FALSE(PresentNamesScope::MayHold("JobZVdmPerPageSettingList"));
}

// The scope opened last answers for its own document and hides the outer one. When it closes, its
// records go with it and the outer scope answers again with all it had.
TEST(PresentNames, ScopesJoinPerDocumentAndNest) {
  ComRef<IXMLDOMDocument2> ticket = Load(kTicket);
  ComRef<IXMLDOMDocument2> other = Load("<t><f name=\"PageZVdmOther\"/></t>");
  PresentNamesScope outer(ticket.Get());
  {
    PresentNamesScope joined(ticket.Get());  // the same document: records go to the outer scope
    PresentNamesScope::Add("PageZVdmJoined");
  }
  // Still held after the joined scope has closed, since that scope kept no records of its own.
  EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmJoined"));
  {
    PresentNamesScope inner(other.Get());
    EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmOther"));
    EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmAlpha"));
    EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmJoined"));
    PresentNamesScope::Add("PageZVdmInner");
  }
  EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmInner"));
  EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmOther"));
  EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmAlpha"));
}

TEST(PresentNames, ALaterScopeStartsFromItsOwnDocument) {
  ComRef<IXMLDOMDocument2> first = Load(kTicket);
  ComRef<IXMLDOMDocument2> second = Load("<t><f name=\"PageZVdmSecond\"/></t>");
  // The second round opens the first document again after another scope has come and gone, so
  // state left over from either document would show in the answers.
  for (int round = 0; round < 2; ++round) {
    {
      PresentNamesScope scope(first.Get());
      // Many names, so that the records grow well beyond the few of the ticket. The first and the
      // last of them are checked to be gone under the next scope.
      for (int i = 0; i < 400; ++i) PresentNamesScope::Add("PageZVdmMany" + std::to_string(i));
      EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmMany399"));
      EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmAlpha"));
    }
    PresentNamesScope scope(second.Get());
    EXPECT_TRUE(PresentNamesScope::MayHold("PageZVdmSecond"));
    EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmAlpha"));
    EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmMany0"));
    EXPECT_FALSE(PresentNamesScope::MayHold("PageZVdmMany399"));
  }
}

}  // namespace
