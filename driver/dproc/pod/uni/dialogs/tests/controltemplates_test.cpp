// The control table against the templates: on every template a row names among its pages, the
// row's control is of the kind its type reads and writes (an edit for an edit row, a combo box
// for a combo row, never the label beside it), and its info icon is an owner-drawn picture on
// at least one of them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "featureitems.h"
#include "templatekinds.h"
#include "winmodule.h"

namespace {

// The class a control of each control-table type is made of, and the button kinds a button
// type takes; "" when the row has no control of its own on a template (per-page list columns).
struct TypeClass {
  LONG type;
  const char16_t* cls;
  Kind buttonKind;  // for the button class: the kind it must be
};
constexpr TypeClass kTypeClasses[] = {
    {CONTROL_TYPE_COMBO, u"combobox", Any},      {CONTROL_TYPE_LIST, u"listbox", Any},
    {CONTROL_TYPE_RADIO, u"button", Radio},      {CONTROL_TYPE_EDIT, u"edit", Any},
    {CONTROL_TYPE_CHECK, u"button", Check},      {CONTROL_TYPE_BUTTON, u"button", Push},
    {CONTROL_TYPE_PER_PAGE_COLUMN, u"", Any},    {CONTROL_TYPE_MEDIA_LIST, u"syslistview32", Any},
};

// Rows bound on purpose to a control that is not of their type, with the reason.
struct BoundElsewhere {
  LONG control;
  const char* why;
};
constexpr BoundElsewhere kBoundElsewhere[] = {
    {2605, "the numbering sample, whose Set button edits the start number"},
};

bool IsBoundElsewhere(LONG control) {
  for (const BoundElsewhere& b : kBoundElsewhere)
    if (b.control == control) return true;
  return false;
}

const TypeClass* ClassOfType(LONG type) {
  for (const TypeClass& t : kTypeClasses)
    if (t.type == type) return &t;
  return nullptr;
}

struct Templates : ::testing::Test {
  static void SetUpTestSuite() { library = LoadLibraryW(u"QXVLIBWS.DLL"); }
  static void TearDownTestSuite() {
    if (library) FreeLibrary(library);
    library = nullptr;
  }
  void SetUp() override { ASSERT_NE(library, nullptr); }
  // The parsed template, or false when the library has no template of that id.
  static bool Parse(LONG id, qxvu::DialogTemplate* t) {
    if (id <= 0 || id > 0xFFFF) return false;
    HRSRC r = FindResourceW(library, MAKEINTRESOURCEW(id), RT_DIALOG);
    std::string why;
    return r && qxvu::ParseDialogTemplate(LockResource(LoadResource(library, r)), SizeofResource(library, r), t, &why);
  }
  static const qxvu::DialogItem* Item(const qxvu::DialogTemplate& t, LONG id) {
    for (const auto& it : t.items)
      if ((it.id & 0xFFFF) == static_cast<DWORD>(id)) return &it;
    return nullptr;
  }
  static HMODULE library;
};
HMODULE Templates::library = nullptr;

TEST_F(Templates, EachRowsControlIsOfItsTypeOnEveryTemplateThatHoldsIt) {
  int checked = 0;
  for (LONG row = 0; row < FEATURE_CONTROL_ROWS; ++row) {
    const FeatureControlRow& r = FeatureControlTable[row];
    const TypeClass* type = ClassOfType(r.controlType);
    ASSERT_NE(type, nullptr) << "row " << row;
    if (!r.controlId || !type->cls[0] || IsBoundElsewhere(r.controlId)) continue;
    int templates = 0, withIcon = 0;
    for (int p = 0; p < FEATURE_PAGE_IDS && r.pageIds[p]; ++p) {
      qxvu::DialogTemplate t;
      if (!Parse(r.pageIds[p], &t)) continue;  // a page id, not a template
      const qxvu::DialogItem* it = Item(t, r.controlId);
      if (!it) continue;
      SCOPED_TRACE("row " + std::to_string(row) + " (" + r.feature + ") on template " + std::to_string(r.pageIds[p]));
      ++templates;
      // A group title may be bound by a check or button row, so that its icon shows the group's state.
      const bool groupTitle = ClassOf(*it) == u"button" && KindProblem(*it, Group).empty() &&
                              (r.controlType == CONTROL_TYPE_CHECK || r.controlType == CONTROL_TYPE_BUTTON);
      EXPECT_EQ(ClassOf(*it), std::u16string(type->cls)) << "control " << r.controlId;
      if (type->buttonKind != Any && ClassOf(*it) == u"button" && !groupTitle) {
        EXPECT_EQ(KindProblem(*it, type->buttonKind), "") << "control " << r.controlId;
      }
      if (const qxvu::DialogItem* icon = r.infoIconControl ? Item(t, r.infoIconControl) : nullptr) {
        EXPECT_EQ(KindProblem(*icon, Picture), "") << "info icon " << r.infoIconControl;
        ++withIcon;
      }
      ++checked;
    }
    if (r.infoIconControl && templates) {
      EXPECT_GT(withIcon, 0) << "row " << row << " (" << r.feature << "): info icon " << r.infoIconControl
                             << " is on none of the templates that hold control " << r.controlId;
    }
  }
  EXPECT_GT(checked, 0);
}

// Rows of the dialogs whose labels stand beside their fields: the control of each is the one the
// user types in or picks from, and the label and range texts go with it as partners.
TEST_F(Templates, UserSettingAndTrayRowsBindTheirEditsAndCombos) {
  struct Case {
    const char* feature;
    LONG templateId;
    LONG control;
    Kind kind;
    std::set<LONG> partners;
  };
  const Case cases[] = {
      {"SecurePrintId", 132, 1424, Edit, {1394, 1395}},
      {"SecPassword", 132, 2027, Password, {1340, 1422}},
      {"BoxFileName", 132, 1421, Edit, {1396, 2119}},
      {"BoxNum", 132, 1419, Edit, {1341, 1397}},
      {"MediaType_WeightUnitDev", 155, 3257, OwnerList, {3255, 3256}},
      {"ColAdj_ColorMatchType", 147, 1743, DropList, {1742}},
      {"TreeDomainName", 2178, 2182, Edit, {2181}},
      {"ExpenseCodePassword", 2178, 2186, Password, {2185}},
      {"RecipientPassword", 2171, 2028, Password, {2173}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    const FeatureControlRow* found = nullptr;
    for (LONG row = 0; row < FEATURE_CONTROL_ROWS && !found; ++row) {
      const FeatureControlRow& r = FeatureControlTable[row];
      if (std::string(r.feature) != c.feature) continue;
      for (int p = 0; p < FEATURE_PAGE_IDS && r.pageIds[p]; ++p)
        if (r.pageIds[p] == c.templateId) found = &r;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->controlId, c.control);
    std::set<LONG> partners;
    for (int i = 0; i < FEATURE_PARTNERS && found->partners[i]; ++i) partners.insert(found->partners[i]);
    EXPECT_EQ(partners, c.partners);
    qxvu::DialogTemplate t;
    ASSERT_TRUE(Parse(c.templateId, &t));
    const qxvu::DialogItem* it = Item(t, c.control);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(KindProblem(*it, c.kind), "");
    for (LONG partner : c.partners) {
      const qxvu::DialogItem* label = Item(t, partner);
      ASSERT_NE(label, nullptr) << partner;
      EXPECT_EQ(KindProblem(*label, Text), "") << partner;
    }
  }
}

}  // namespace
