// Binding the feature items of one run to the sheet's fields, and the choice of the
// binding-edge variant.
#include "featurebinding.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builtin_option_lists.h"
#include "qxvlibws_ids.h"
#include "wstr.h"

namespace {

// A field of the private block by its name in the field table.
#define DOC_AT(name) static_cast<LONG>(offsetof(DocDMode, name))

// Number of PTInfoEach entries that the code below may index. BindDetailedMedia checks a tray
// position against it and BindPlainMedia uses it as its loop limit, so it has to agree with the
// array's length in DocDMode.
#define TRAY_RECORDS 10
#define DEVICE_OPTION_VALUE_SLOTS 64

// The changed controls that bind the media features to an entry paper.
#define CONTROL_ENTRY_INPUT_TRAY IDC_ENTRY_NAME_IN_TRAY
#define CONTROL_ENTRY_FRONT_COVER IDC_ENTRY_NAME_FRONT_COVER_TRAY
#define CONTROL_ENTRY_BACK_COVER IDC_ENTRY_NAME_BACK_COVER_TRAY

using Key = std::u16string_view;

// The view points into the item's own feature array, so it goes stale once that array is
// rewritten. The length test comes first because a keyword that fills the whole array has no
// terminator to stop at.
Key KeyOf(const FeatureItem& item) {
  size_t n = 0;
  while (n < FEATURE_KEYWORD_CHARS && item.feature[n]) ++n;
  return Key(item.feature, n);
}

// A keyed index of a binding list; the wide keywords live as long as the index.
struct BindingIndex {
  std::vector<std::u16string> keywords;
  // Maps to the rows of the source list rather than to copies, so the list has to outlive the
  // index.
  std::unordered_map<Key, const DocumentBinding*> byFeature;
  const DocumentBinding* Find(Key key) const {
    const auto found = byFeature.find(key);
    return found == byFeature.end() ? nullptr : found->second;
  }
};

BindingIndex IndexOf(const DocumentBinding* list) {
  BindingIndex index;
  size_t n = 0;
  while (list[n].feature[0]) ++n;
  // Reserving the exact count keeps emplace_back from reallocating. A short string holds its
  // characters inside the string object, so moving it to a new buffer would leave the views
  // already stored in byFeature dangling.
  index.keywords.reserve(n);
  for (const DocumentBinding* b = list; b->feature[0]; ++b) {
    index.keywords.emplace_back(b->feature, b->feature + strlen(b->feature));
    // emplace keeps an existing key, so when a list names a feature twice the earlier row wins.
    index.byFeature.emplace(Key(index.keywords.back()), b);
  }
  // Returning by value keeps the views valid: a moved vector hands over its buffer, and the string
  // objects stay at their addresses.
  return index;
}

// The features whose binding depends on the model or the device mode, by the rule that binds
// them; one lookup per item finds the rule.
enum class Group { kMedia, kTreeDomain, kExpenseCode, kNumbering, kColorMode, kTwoColors, kOverlayDensity, kShift,
                   kCopyProtect, kColorAdjust, kProfile };

// Built on the first call and shared by later runs. The keys are views of string literals, which
// last as long as the program. A feature may appear both here and in the fixed list; BindDocument
// applies the group afterwards, so the group's choice replaces the fixed one.
const std::unordered_map<Key, Group>& Groups() {
  static const std::unordered_map<Key, Group> groups = [] {
    std::unordered_map<Key, Group> g;
    for (Key k : {u"MediaType", u"MediaWeight", u"MediaType_WeightUnitDoc", u"MediaColor", u"MediaPrePunched",
                  u"MediaType_Tray1", u"MediaType_Tray2", u"MediaType_Tray3", u"MediaType_Tray4", u"MediaType_LCT",
                  u"MediaType_Manual"})
      g.emplace(k, Group::kMedia);
    g.emplace(u"TreeDomainName", Group::kTreeDomain);
    g.emplace(u"ExpenseCode", Group::kExpenseCode);
    g.emplace(u"Numbering", Group::kNumbering);
    g.emplace(u"SelectColor", Group::kColorMode);
    g.emplace(u"SelectColor_RB", Group::kColorMode);
    g.emplace(u"TwoColors", Group::kTwoColors);
    g.emplace(u"DevOvlSurfaceSelDensity", Group::kOverlayDensity);
    g.emplace(u"DevOvlBackSelDensity", Group::kOverlayDensity);
    for (Key k : {u"BindShift_Front", u"BindShift_Back", u"ImgShiftMFP_FrontH", u"ImgShiftMFP_FrontV", u"ImgShiftMFP_FrontI",
                  u"ImgShiftMFP_FrontO", u"ImgShiftMFP_BackH", u"ImgShiftMFP_BackV", u"ImgShiftMFP_BackI", u"ImgShiftMFP_BackO"})
      g.emplace(k, Group::kShift);
    for (Key k : {u"CPE_DistributionNumber", u"CPE_JobNumber", u"CP_Angle", u"CP_PatternSize", u"CPE_CP_Color",
                  u"CPE_CP_Placement", u"CPE_CP_Pattern", u"CP_Pattern", u"CSE_DistributionNumber", u"CSE_JobNumber",
                  u"CSE_TextAngle", u"CSE_TextSize", u"CSE_CP_Color", u"CSE_CP_Placement", u"CSE_CP_Pattern",
                  u"CSE_CP_Effect", u"CSE_CP_Density"})
      g.emplace(k, Group::kCopyProtect);
    for (Key k : {u"ColAdj_ColorMatchType", u"ColAdj_Brightness", u"ColAdj_Contrast", u"ColAdj_Saturation", u"ColAdj_Cyan",
                  u"ColAdj_Magenta", u"ColAdj_Yellow", u"ColAdj_Black", u"ColAdj_PureBlack", u"ColAdj_Screen",
                  u"ColAdj_Smoothing"})
      g.emplace(k, Group::kColorAdjust);
    for (Key k : {u"ColAdj_RGBProf", u"ColAdj_DestinationProf", u"ColAdj_SimulationProf", u"ColAdj_MatchPaperColor",
                  u"ColAdj_Simu_CMYKGray", u"Img_RGBProf", u"Img_Destination", u"Text_RGBProf", u"Text_Destination",
                  u"Graph_RGBProf", u"Graph_Destination", u"SimulationProf", u"MatchPaperColor", u"Simu_CMYKGray"})
      g.emplace(k, Group::kProfile);
    return g;
  }();
  return groups;
}

const BindingIndex& FixedIndex() {
  static const BindingIndex index = IndexOf(FixedDocumentBindings());
  return index;
}
const BindingIndex& PrinterSideIndex() {
  static const BindingIndex index = IndexOf(PrinterSideBindings());
  return index;
}

// Reads one model switch through a member pointer. Without a record the result is 0, so a missing
// model description counts as having the optional features turned off.
LONG Switch(const FeatureRecord* record, LONG FeatureRecord::*member) { return record ? record->*member : 0; }

// The built-in binding-edge lists of the printer-side variants.
BuiltinRow144 g_portraitEdges[] = {
    {{144, "LongEdgeLeft", 0, 0, OPTION_ICON_WARNING}, {}},
    {{144, "LongEdgeRight", 1, 0, OPTION_ICON_WARNING}, {}},
    {{144, "ShortEdgeTop", 6, 0, OPTION_ICON_WARNING}, {}},
    {{144, "ShortEdgeBottom", 7, 0, OPTION_ICON_WARNING}, {}},
    {{144, "", 0, 0, 0}, {}},
};
// These rows carry the values 2 to 5 and the portrait rows 0, 1, 6 and 7. Both lists edit the same
// field, nBinding, so with distinct values a stored number names one edge whichever list is
// showing. The row with the empty key ends the list.
BuiltinRow144 g_landscapeEdges[] = {
    {{144, "LongEdgeTop", 2, 0, OPTION_ICON_WARNING}, {}},
    {{144, "LongEdgeBottom", 3, 0, OPTION_ICON_WARNING}, {}},
    {{144, "ShortEdgeLeft", 4, 0, OPTION_ICON_WARNING}, {}},
    {{144, "ShortEdgeRight", 5, 0, OPTION_ICON_WARNING}, {}},
    {{144, "", 0, 0, 0}, {}},
};

// One run's binder: the items, the context and the values computed once per run.
class Binder {
 public:
  // Keeps the context by reference, so the context has to outlive the binder. The tray record is
  // worked out once here because it depends on the document block and not on the item being bound;
  // a source changed later needs a new binder.
  Binder(FeatureItemTable* items, const FeatureBindingContext& c) : items_(items), c_(c), record_(c.record) {
    if (c_.doc) ComputeTrayRecord();
  }

  // Later steps override earlier ones. An item bound to the document block is rebound to the
  // printer-side block when that block is present and knows the feature, and the custom paper
  // fields replace both. An item with a device feature id gets its final field from the callback
  // in the last step.
  void Bind(LONG index) {
    FeatureItem& item = items_->items[index];
    const Key key = KeyOf(item);
    if (item.deviceFeatureId == 0 && c_.doc) BindDocument(index, item, key);
    if (c_.devOption) {
      if (item.deviceOption)
        BindDeviceOption(item);
      else if (item.deviceFeatureId == 0)
        BindPrinterSide(item, key);
    }
    // The custom paper fields take over during a control change, not on a run with changedControl
    // 0, and they need both pointers: with one of them missing, neither dimension is redirected.
    if (c_.hasUiState && item.deviceFeatureId == 0 && c_.changedControl != 0 && c_.customPaperWidth &&
        c_.customPaperLength) {
      if (key == u"Paper_Width") SetPrinterSide(item, c_.customPaperWidth, FIELD_WIDTH_32);
      if (key == u"Paper_Length") SetPrinterSide(item, c_.customPaperLength, FIELD_WIDTH_32);
    }
    if (item.deviceFeatureId != 0) {
      LONG width = 0;
      // The callback supplies both the field and its width. With no callback, or a null field, the
      // item ends unbound with width 0, and whatever the steps above had bound is discarded.
      void* field = c_.deviceFeatureField ? c_.deviceFeatureField(item.feature, c_.doc, c_.devOption, &width) : nullptr;
      item.boundField = field;
      item.widthCode = field ? width : 0;
    }
  }

 private:
  BYTE* Doc(LONG offset) const { return reinterpret_cast<BYTE*>(c_.doc) + offset; }
  // Copies the two bytes out instead of dereferencing a SHORT pointer, so the offset needs no
  // particular alignment.
  LONG DocShort(LONG offset) const {
    SHORT v;
    memcpy(&v, Doc(offset), sizeof v);
    return v;
  }

  static void Set(FeatureItem& item, void* field, LONG width) {
    item.boundField = field;
    item.widthCode = width;
  }
  // Set leaves printerSide alone, so this flag is what separates a field outside the document
  // block from one inside it. BindFeatureItems clears it before each run.
  static void SetPrinterSide(FeatureItem& item, void* field, LONG width) {
    Set(item, field, width);
    item.printerSide = 1;
  }
  void SetDoc(FeatureItem& item, LONG offset, LONG width) {
    // Every document binding lies inside the private block; one that would not stays unbound.
    const LONG size = width == FIELD_WIDTH_U8 || width == FIELD_WIDTH_S8 ? 1
                      : width == FIELD_WIDTH_S16 || width == FIELD_WIDTH_U16 ? 2
                                                                             : 4;
    // The whole field has to fit, not just its first byte: a 16-bit field at kDocDModeSize - 1
    // would reach one byte past the end and is refused. Refusal returns before Set, so a binding
    // made earlier in the same run stays in place.
    if (offset < 0 || offset + size > static_cast<LONG>(kDocDModeSize)) return;
    Set(item, Doc(offset), width);
  }

  // The tray record the media features follow when the media list is detailed: the position of
  // the selected tray in the model's tray list (automatic entries before it not counted), or the
  // automatic record.
  void ComputeTrayRecord() {
    automatic_ = true;
    trayIndex_ = 0;
    // Either condition is enough for the automatic record: the dialog is in its automatic mode, or
    // the selected source is itself the automatic one.
    if (c_.mediaDialogMode == MEDIA_DIALOG_AUTO || c_.doc->nDefaultSource == c_.automaticTrayCode) return;
    automatic_ = false;
    // Stays -1 when the model has no tray list or the list lacks the selected source.
    // BindDetailedMedia then binds no tray record instead of falling back to the first one.
    trayIndex_ = -1;
    const OptionEntry* list = record_ && record_->InTrayList ? &record_->InTrayList->head : nullptr;
    LONG counted = 0;
    // Rows are larger than the OptionEntry at their head, so the walk advances by the full row
    // size; stepping an OptionEntry pointer would land inside a row. An empty key ends the list.
    for (const BYTE* p = reinterpret_cast<const BYTE*>(list); list && reinterpret_cast<const OptionEntry*>(p)->key[0];
         p += sizeof(OptionRowS256)) {
      const auto* row = reinterpret_cast<const OptionEntry*>(p);
      if (row->value == c_.doc->nDefaultSource) {
        trayIndex_ = counted;
        break;
      }
      // Counts the trays passed so far, leaving out automatic rows. For a list of automatic, A, B
      // with B selected, the automatic row adds nothing, A raises the count to 1, and B is found
      // with trayIndex_ 1, which selects PTInfoEach[1].
      if (row->value != c_.automaticTrayCode) ++counted;
    }
  }

  // Position of a source code in a tray list of rows of `stride` bytes, or -1.
  static LONG SourcePosition(const OptionEntry* list, size_t stride, LONG code) {
    // Here automatic rows do count, unlike in ComputeTrayRecord: in a list of automatic, A, B the
    // position of B is 2, not 1. The two positions index different arrays and cannot be exchanged.
    LONG i = 0;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(list); list && reinterpret_cast<const OptionEntry*>(p)->key[0];
         p += stride, ++i)
      if (reinterpret_cast<const OptionEntry*>(p)->value == code) return i;
    return -1;
  }

  // The entry-paper record of the changed source, or -1 when the change is of no source, the
  // source is not in its list or the record would lie outside the block.
  LONG EntryPaperRecord() const {
    if (!record_ || !Switch(record_, &FeatureRecord::EntryPaperName)) return -1;
    const OptionEntry* list = nullptr;
    size_t stride = 0;
    LONG code = 0, base = 0;
    // List, row stride, selected code and base offset belong together and are chosen as a set. The
    // cover lists use S144 rows and the input tray list S256 rows, so a stride taken from the
    // wrong case would read keys from the middle of a row.
    switch (c_.changedControl) {
      case CONTROL_ENTRY_FRONT_COVER:
        list = record_->FCoverTrayList ? &record_->FCoverTrayList->head : nullptr;
        stride = sizeof(OptionRowS144);
        code = c_.doc->nFrontCoverTray;
        base = DOC_AT(TrayEntryNameSetInfo_FCTaryEntryName);
        break;
      case CONTROL_ENTRY_BACK_COVER:
        list = record_->BCoverTrayList ? &record_->BCoverTrayList->head : nullptr;
        stride = sizeof(OptionRowS144);
        code = c_.doc->nBackCoverTray;
        base = DOC_AT(TrayEntryNameSetInfo_BCTaryEntryName);
        break;
      case CONTROL_ENTRY_INPUT_TRAY:
        list = record_->InTrayList ? &record_->InTrayList->head : nullptr;
        stride = sizeof(OptionRowS256);
        code = c_.doc->nDefaultSource;
        base = DOC_AT(TrayEntryNameSetInfo_InTaryEntryName);
        break;
      default: return -1;
    }
    const LONG position = SourcePosition(list, stride, code);
    if (position < 0) return -1;
    // Byte offset of the record within the document block: the records follow one another from
    // base in list order, so position 2 lies two TrayEntryName sizes past it.
    const LONG at = base + position * static_cast<LONG>(sizeof(TrayEntryName));
    if (at + static_cast<LONG>(sizeof(TrayEntryName)) > static_cast<LONG>(kDocDModeSize)) return -1;
    return at;
  }

  // Returns true for the five features handled here even when nothing gets bound, and false for
  // other keys. The per-tray features such as MediaType_Tray1 therefore receive no field from this
  // group while the media list is detailed.
  bool BindDetailedMedia(FeatureItem& item, Key key) {
    const bool mediaType = key == u"MediaType", weight = key == u"MediaWeight", unitDoc = key == u"MediaType_WeightUnitDoc",
               color = key == u"MediaColor", punched = key == u"MediaPrePunched";
    if (!(mediaType || weight || unitDoc || color || punched)) return false;
    const LONG weightUnit = Switch(record_, &FeatureRecord::MediaType_WeightUnit);
    // With weight unit mode 1 the unit is a single byte for the whole document. This is tested
    // before the entry paper and the tray records, so neither can redirect it; in other modes the
    // unit is a 16-bit field of the tray record.
    if (unitDoc && weightUnit == 1) {
      SetDoc(item, DOC_AT(byWeightUnitDoc), FIELD_WIDTH_U8);
      return true;
    }
    const LONG entry = EntryPaperRecord();
    // The first 16 bits of an entry record tell whether it is filled in. Zero means no entry paper
    // applies, and the media features fall through to the tray record below.
    if (entry >= 0 && DocShort(entry) != 0) {
      if (mediaType) SetDoc(item, entry + offsetof(TrayEntryName, nValueMediaType), FIELD_WIDTH_S16);
      if (weight && Switch(record_, &FeatureRecord::MediaWeight)) SetDoc(item, entry + offsetof(TrayEntryName, nValueMediaWeight), FIELD_WIDTH_S16);
      if (punched && Switch(record_, &FeatureRecord::MediaPrePunched)) SetDoc(item, entry + offsetof(TrayEntryName, nValueMediaPunch), FIELD_WIDTH_U8);
      // An item now bound to the entry paper is tied to the control that changed, under the same
      // switches that allowed the binding. Colour and weight unit have no entry field and keep
      // their control.
      if (mediaType || (weight && Switch(record_, &FeatureRecord::MediaWeight)) ||
          (punched && Switch(record_, &FeatureRecord::MediaPrePunched)))
        item.controlId = static_cast<LONG>(c_.changedControl);
      // Also returns for colour and weight unit, so with an entry paper in force they do not pick
      // up the tray record's values.
      return true;
    }
    // The automatic record or the selected tray's record; a tray outside the ten records binds
    // nothing.
    LONG recordOffset;
    // Choosing an offset instead of a pointer lets the automatic record and the tray records share
    // the code below, since both are PTInfo, and sends the result through SetDoc's bounds check.
    if (automatic_)
      recordOffset = offsetof(DocDMode, PTInfoAuto);
    else if (trayIndex_ >= 0 && trayIndex_ < TRAY_RECORDS)
      recordOffset = offsetof(DocDMode, PTInfoEach) + trayIndex_ * static_cast<LONG>(sizeof(PTInfo));
    else
      return true;
    if (mediaType) {
      SetDoc(item, recordOffset + offsetof(PTInfo, nPaperType2), FIELD_WIDTH_S16);
      // Puts the item's own control back, as an earlier run with an entry paper may have replaced
      // it and BindFeatureItems does not reset controlId. Weight, unit and punching do the same;
      // colour needs no reset because the entry branch leaves its control alone.
      item.controlId = IDC_MediaType;
    } else if (weight && Switch(record_, &FeatureRecord::MediaWeight)) {
      SetDoc(item, recordOffset + offsetof(PTInfo, nPaperWeight), FIELD_WIDTH_S16);
      item.controlId = IDC_MediaWeight;
    } else if (unitDoc) {
      SetDoc(item, recordOffset + offsetof(PTInfo, nPaperWeightUnit), FIELD_WIDTH_S16);
      item.controlId = IDC_MediaType_WeightUnitDoc;
    } else if (color && Switch(record_, &FeatureRecord::MediaColor)) {
      SetDoc(item, recordOffset + offsetof(PTInfo, nPaperColor), FIELD_WIDTH_S16);
    } else if (punched && Switch(record_, &FeatureRecord::MediaPrePunched)) {
      SetDoc(item, recordOffset + offsetof(PTInfo, nPaperPrePunched), FIELD_WIDTH_U8);
      item.controlId = IDC_MediaPrePunched;
    }
    return true;
  }

  // Used when the model has no detailed media list. The media type is then one document-wide
  // field, and the per-tray features reach into the tray records by name.
  bool BindPlainMedia(FeatureItem& item, Key key) {
    if (key == u"MediaType") {
      SetDoc(item, DOC_AT(nMediaType), FIELD_WIDTH_S16);
      return true;
    }
    static const struct {
      const char16_t* feature;
      const char* trayKey;
    } kTrays[] = {{u"MediaType_Tray1", "InTray1"}, {u"MediaType_Tray2", "InTray2"}, {u"MediaType_Tray3", "InTray3"},
                  {u"MediaType_Tray4", "InTray4"}, {u"MediaType_LCT", "InTrayLCT"}, {u"MediaType_Manual", "InTrayManual"}};
    for (const auto& t : kTrays) {
      if (key != t.feature) continue;
      for (LONG i = 0; i < TRAY_RECORDS; ++i) {
        const PTInfo& r = c_.doc->PTInfoEach[i];
        // Records are matched by the key stored in them, not by position, so their order in the
        // block does not matter. The comparison is limited to the size of szKey and also copes
        // with a key that fills it. With no match the item gets no tray field, yet the feature
        // still counts as handled.
        if (strncmp(r.szKey, t.trayKey, sizeof r.szKey) == 0) {
          SetDoc(item, offsetof(DocDMode, PTInfoEach) + i * static_cast<LONG>(sizeof(PTInfo)) + offsetof(PTInfo, nPaperType2),
                 FIELD_WIDTH_S16);
          break;
        }
      }
      return true;
    }
    return false;
  }

  // The colour-adjustment block the eleven adjustment features follow, or -1 for none.
  LONG ColorAdjustBlock() const {
    // Any match setting other than 1 uses the common block. With 1 the block follows the match
    // type: 1 is the photo block, 2 the Etc block where the model offers that dialog type, and
    // other values the text block.
    if (c_.doc->ColorAdjustMFP_nMatchSettings != 1) return DOC_AT(ColorAdjustMFP);
    switch (c_.doc->ColorAdjustMFP_nMatchType) {
      case 1: return DOC_AT(ColorAdjustMFP_EachPhoto);
      case 2:
        return Switch(record_, &FeatureRecord::Dlg_ColorAdjust) && Switch(record_, &FeatureRecord::Dlg_ColorAdjust_Type) == 2
                   ? DOC_AT(ColorAdjustMFP_EachEtcType2)
                   : -1;
      default: return DOC_AT(ColorAdjustMFP_EachText);
    }
  }

  bool BindColorAdjust(FeatureItem& item, Key key) {
    static const struct {
      const char16_t* feature;
      LONG width;
    } kAdjust[] = {{u"ColAdj_ColorMatchType", FIELD_WIDTH_U8}, {u"ColAdj_Brightness", FIELD_WIDTH_S8},
                   {u"ColAdj_Contrast", FIELD_WIDTH_S8},       {u"ColAdj_Saturation", FIELD_WIDTH_S8},
                   {u"ColAdj_Cyan", FIELD_WIDTH_S8},           {u"ColAdj_Magenta", FIELD_WIDTH_S8},
                   {u"ColAdj_Yellow", FIELD_WIDTH_S8},         {u"ColAdj_Black", FIELD_WIDTH_S8},
                   {u"ColAdj_PureBlack", FIELD_WIDTH_U8},      {u"ColAdj_Screen", FIELD_WIDTH_U8},
                   {u"ColAdj_Smoothing", FIELD_WIDTH_U8}};
    for (LONG i = 0; i < static_cast<LONG>(std::size(kAdjust)); ++i) {
      if (key != kAdjust[i].feature) continue;
      const LONG block = ColorAdjustBlock();
      // The table index doubles as the byte offset inside the block, so the order of kAdjust is
      // part of the data layout. ColAdj_Cyan is entry 4 and binds to byte 4; inserting or
      // reordering rows would move the features after it onto wrong bytes.
      if (block >= 0) SetDoc(item, block + i, kAdjust[i].width);
      return true;
    }
    return false;
  }

  bool BindProfiles(FeatureItem& item, Key key) {
    struct Profile {
      const char16_t* feature;
      LONG offset;
      LONG width;
    };
    // The model's profile switch decides which family of names is live. With it on, the ColAdj
    // names bind and plain names such as Img_RGBProf get nothing here; with it off the reverse
    // holds. Both families lead to the same fields.
    if (Switch(record_, &FeatureRecord::ColorAdjustIccProf)) {
      if (key == u"ColAdj_RGBProf" || key == u"ColAdj_DestinationProf") {
        const bool each = c_.doc->ColorAdjustMFP_nMatchSettings == 1;
        const LONG type = c_.doc->ColorAdjustMFP_nMatchType;
        // The character fields are the default for common settings and for text. Under separate
        // settings, type 1 moves both offsets to the image fields and type 2 to the graphics
        // fields, so the RGB and destination profiles stay with the same object type.
        LONG rgb = DOC_AT(nCharRGBColor), dest = DOC_AT(nCharDestColor);
        if (each && type == 1) rgb = DOC_AT(nImageRGBColor), dest = DOC_AT(nImageDestColor);
        if (each && type == 2) rgb = DOC_AT(nGraphicsRGBColor), dest = DOC_AT(nGraphDestColor);
        SetDoc(item, key == u"ColAdj_RGBProf" ? rgb : dest, FIELD_WIDTH_S16);
        return true;
      }
      static const Profile kIcc[] = {{u"ColAdj_SimulationProf", DOC_AT(nSimProfileMode), FIELD_WIDTH_S16},
                                     {u"ColAdj_MatchPaperColor", DOC_AT(bMatchPaperColor), FIELD_WIDTH_U8},
                                     {u"ColAdj_Simu_CMYKGray", DOC_AT(nSimCMYKGray), FIELD_WIDTH_S16}};
      for (const Profile& p : kIcc)
        if (key == p.feature) {
          SetDoc(item, p.offset, p.width);
          return true;
        }
      return false;
    }
    static const Profile kPlain[] = {{u"Img_RGBProf", DOC_AT(nImageRGBColor), FIELD_WIDTH_S16},    {u"Img_Destination", DOC_AT(nImageDestColor), FIELD_WIDTH_S16},
                                     {u"Text_RGBProf", DOC_AT(nCharRGBColor), FIELD_WIDTH_S16},   {u"Text_Destination", DOC_AT(nCharDestColor), FIELD_WIDTH_S16},
                                     {u"Graph_RGBProf", DOC_AT(nGraphicsRGBColor), FIELD_WIDTH_S16},  {u"Graph_Destination", DOC_AT(nGraphDestColor), FIELD_WIDTH_S16},
                                     {u"SimulationProf", DOC_AT(nSimProfileMode), FIELD_WIDTH_S16}, {u"MatchPaperColor", DOC_AT(bMatchPaperColor), FIELD_WIDTH_U8},
                                     {u"Simu_CMYKGray", DOC_AT(nSimCMYKGray), FIELD_WIDTH_S16}};
    for (const Profile& p : kPlain)
      if (key == p.feature) {
        SetDoc(item, p.offset, p.width);
        return true;
      }
    return false;
  }

  bool BindShifts(FeatureItem& item, Key key) {
    if (key == u"BindShift_Front" || key == u"BindShift_Back") {
      // Millimetre and inch values are stored in separate fields, so the unit decides which one is
      // bound. After a change of unit the items have to be bound again, or they would still edit
      // the field of the old unit.
      const bool mm = c_.doc->byBindingUnit == BINDING_UNIT_MM;
      const LONG field = key == u"BindShift_Front" ? (mm ? DOC_AT(nBindingUp) : DOC_AT(nBindingUp_Inch))
                                                  : (mm ? DOC_AT(nBindingDown) : DOC_AT(nBindingDown_Inch));
      SetDoc(item, field, FIELD_WIDTH_S16);
      return true;
    }
    static const struct {
      const char16_t* feature;
      LONG mm;
      LONG inch;
      LONG FeatureRecord::*gate;
    } kImageShift[] = {{u"ImgShiftMFP_FrontH", DOC_AT(ImgShiftFronSide.nX), DOC_AT(ImgShiftFronSide.nX_Inch), nullptr},
                       {u"ImgShiftMFP_FrontV", DOC_AT(ImgShiftFronSide.nY), DOC_AT(ImgShiftFronSide.nY_Inch), nullptr},
                       {u"ImgShiftMFP_FrontI", DOC_AT(ImgShiftFronSide.nInterval), DOC_AT(ImgShiftFronSide.nInterval_Inch), nullptr},
                       {u"ImgShiftMFP_FrontO", DOC_AT(ImgShiftFronSide.nOffset), DOC_AT(ImgShiftFronSide.nOffset_Inch), &FeatureRecord::ImgShiftMFP_FrontO},
                       {u"ImgShiftMFP_BackH", DOC_AT(ImgShiftBackSide.nX), DOC_AT(ImgShiftBackSide.nX_Inch), nullptr},
                       {u"ImgShiftMFP_BackV", DOC_AT(ImgShiftBackSide.nY), DOC_AT(ImgShiftBackSide.nY_Inch), nullptr},
                       {u"ImgShiftMFP_BackI", DOC_AT(ImgShiftBackSide.nInterval), DOC_AT(ImgShiftBackSide.nInterval_Inch), &FeatureRecord::ImgShiftMFP_BackI},
                       {u"ImgShiftMFP_BackO", DOC_AT(ImgShiftBackSide.nOffset), DOC_AT(ImgShiftBackSide.nOffset_Inch), &FeatureRecord::ImgShiftMFP_BackO}};
    for (const auto& s : kImageShift) {
      if (key != s.feature) continue;
      // A null gate means the feature exists on every model; otherwise its switch must be nonzero.
      // The image shift follows its own unit, independent of the binding unit above.
      if (!s.gate || Switch(record_, s.gate)) SetDoc(item, c_.doc->byImageShiftUnit == IMAGE_SHIFT_UNIT_MM ? s.mm : s.inch, FIELD_WIDTH_S16);
      return true;
    }
    return false;
  }

  bool BindCopyProtect(FeatureItem& item, Key key) {
    struct Field {
      const char16_t* feature;
      LONG offset;
      LONG width;
    };
    // The angle and the pattern colour are 16-bit fields: bound at their own width, so that a
    // write never leaves a stale high byte.
    static const Field kDriver[] = {{u"CPE_DistributionNumber", DOC_AT(bDistributionNumber), FIELD_WIDTH_U8}, {u"CPE_JobNumber", DOC_AT(bJobNumber), FIELD_WIDTH_U8},
                                    {u"CP_Angle", DOC_AT(nAngle), FIELD_WIDTH_S16},               {u"CP_PatternSize", DOC_AT(nPatternSize), FIELD_WIDTH_U8},
                                    {u"CPE_CP_Color", DOC_AT(nCPE_CP_Color), FIELD_WIDTH_S16},           {u"CPE_CP_Placement", DOC_AT(nCPE_CP_Placement), FIELD_WIDTH_U8},
                                    {u"CPE_CP_Pattern", DOC_AT(nBackPattern), FIELD_WIDTH_U8},         {u"CP_Pattern", DOC_AT(nPattern), FIELD_WIDTH_U8}};
    static const Field kSecurity[] = {
        {u"CSE_DistributionNumber", DOC_AT(bDistributionNumber), FIELD_WIDTH_U8}, {u"CSE_JobNumber", DOC_AT(bJobNumber), FIELD_WIDTH_U8},
        {u"CSE_TextAngle", DOC_AT(nAngle), FIELD_WIDTH_S16},          {u"CSE_TextSize", DOC_AT(nPatternSize), FIELD_WIDTH_U8},
        {u"CSE_CP_Color", DOC_AT(nCPE_CP_Color), FIELD_WIDTH_S16},           {u"CSE_CP_Placement", DOC_AT(nCPE_CP_Placement), FIELD_WIDTH_U8},
        {u"CSE_CP_Pattern", DOC_AT(nBackPattern), FIELD_WIDTH_U8},         {u"CSE_CP_Effect", DOC_AT(nPattern), FIELD_WIDTH_U8},
        {u"CSE_CP_Density", DOC_AT(nCPE_CP_Density), FIELD_WIDTH_S16}};
    // Value 2 selects the security names, any other value the driver names. Both tables lead to
    // largely the same fields, so using one table per run keeps two items from editing one field.
    // Density exists in the security table alone.
    const bool security = Switch(record_, &FeatureRecord::CopyProtect) == 2;
    const Field* begin = security ? kSecurity : kDriver;
    const Field* end = security ? std::end(kSecurity) : std::end(kDriver);
    for (const Field* f = begin; f != end; ++f)
      if (key == f->feature) {
        SetDoc(item, f->offset, f->width);
        return true;
      }
    return false;
  }

  void BindDocument(LONG index, FeatureItem& item, Key key) {
    // Three steps in rising priority: the fixed offset, the binding edge, then the feature's
    // group. A group that binds nothing leaves the earlier result standing.
    if (const DocumentBinding* fixed = FixedIndex().Find(key)) SetDoc(item, fixed->offset, fixed->widthCode);
    // Compared by index because SetBindingEdgeFeature renames this item between three keywords. A
    // remembered index of -1 matches no item.
    if (index == items_->remembered.bindingEdge) SetDoc(item, DOC_AT(nBinding), FIELD_WIDTH_U8);
    const auto group = Groups().find(key);
    if (group == Groups().end()) return;
    switch (group->second) {
      case Group::kMedia:
        if (Switch(record_, &FeatureRecord::MediaTypeDetail))
          BindDetailedMedia(item, key);
        else
          BindPlainMedia(item, key);
        break;
      case Group::kTreeDomain:
        if (Switch(record_, &FeatureRecord::TreeDomainName)) SetDoc(item, DOC_AT(szTreeDomainName), FIELD_WIDTH_S8);
        break;
      case Group::kExpenseCode:
        if (Switch(record_, &FeatureRecord::ExpenseCode)) SetDoc(item, DOC_AT(szExpenseCode), FIELD_WIDTH_S8);
        break;
      case Group::kNumbering:
        // Dialog type 3 keeps its numbering switch in a field of its own, so the same feature name
        // leads to a different byte there.
        SetDoc(item, Switch(record_, &FeatureRecord::DateTimePage_DlgType) == 3 ? DOC_AT(DateTimePageNo_bNumbering) : DOC_AT(bNumbering),
               FIELD_WIDTH_U8);
        break;
      case Group::kColorMode: {
        const bool combo = c_.standaloneSheet || Switch(record_, &FeatureRecord::SelectColorUI) == 1;
        // Exactly one of the two colour features gets nColorMode. With combo true SelectColor
        // matches and SelectColor_RB does not; with combo false it is the other way round. A
        // standalone sheet counts as combo whatever the model says.
        if ((key == u"SelectColor") == combo) SetDoc(item, DOC_AT(nColorMode), FIELD_WIDTH_U8);
        break;
      }
      case Group::kTwoColors: SetDoc(item, DOC_AT(nSelectTwoColors), FIELD_WIDTH_U8); break;
      case Group::kOverlayDensity: SetDoc(item, key == u"DevOvlSurfaceSelDensity" ? DOC_AT(DevOvlInfo_DevOvlSurface_nDevOvlDensity)
                                                                       : DOC_AT(DevOvlInfo_DevOvlBack_nDevOvlDensity),
                                                 FIELD_WIDTH_U8); break;
      case Group::kShift: BindShifts(item, key); break;
      case Group::kCopyProtect: BindCopyProtect(item, key); break;
      case Group::kColorAdjust: BindColorAdjust(item, key); break;
      case Group::kProfile: BindProfiles(item, key); break;
    }
  }

  void BindDeviceOption(FeatureItem& item) {
    // The slot is the option's place in the device-option table; a place outside the 64 slots
    // of the block leaves the item unbound.
    char key[FEATURE_KEYWORD_CHARS] = {};
    // The option table is searched by a narrow keyword. The loop stops one short of the buffer
    // size, so the zero fill leaves a terminator after the longest copy.
    for (size_t i = 0; i + 1 < sizeof key && item.feature[i]; ++i) key[i] = static_cast<char>(item.feature[i]);
    const LONG slot = c_.deviceOptions ? FindDeviceOptionRow(c_.deviceOptions, key) : -1;
    if (slot < 0 || slot >= DEVICE_OPTION_VALUE_SLOTS) return;
    SetPrinterSide(item, &c_.devOption->nDeviceOptionValue[slot], FIELD_WIDTH_32);
  }

  void BindPrinterSide(FeatureItem& item, Key key) {
    const DocumentBinding* found = PrinterSideIndex().Find(key);
    if (!found) return;
    const DocumentBinding& b = *found;
    // A negative offset marks a feature that belongs to the printer side but has no field in that
    // block. The flag is set, and a document binding made just before is left as it is.
    if (b.offset < 0) {
      item.printerSide = 1;
      return;
    }
    SetPrinterSide(item, reinterpret_cast<BYTE*>(c_.devOption) + b.offset, b.widthCode);
  }

  FeatureItemTable* items_;
  const FeatureBindingContext& c_;
  const FeatureRecord* record_;
  bool automatic_ = true;
  // Position in PTInfoEach, meaningful while automatic_ is false; -1 stands for a source not
  // found.
  LONG trayIndex_ = 0;
};

}  // namespace

FeatureBindingContext MakeFeatureBindingContext() {
  FeatureBindingContext c{};
  c.automaticTrayCode = AUTOMATIC_TRAY_CODE;
  return c;
}

// Renames the binding-edge feature in two places, the shared control table and this run's item, so
// that lookups in either see the same variant. A null or unknown keyword returns FALSE before
// anything is changed. The keyword must not point into the table row itself, which is cleared
// before the copy.
BOOL SetBindingEdgeFeature(FeatureItemTable* items, const FeatureRecord* record, LPCSTR keyword) {
  if (!keyword) return FALSE;
  OptionEntry* list;
  if (strcmp(keyword, BINDING_EDGE_MFP) == 0)
    list = record && record->BindingEdge_MFPList ? &record->BindingEdge_MFPList->head : nullptr;
  else if (strcmp(keyword, BINDING_EDGE_PRN_PORTRAIT) == 0)
    list = &g_portraitEdges[0].head;
  else if (strcmp(keyword, BINDING_EDGE_PRN_LANDSCAPE) == 0)
    list = &g_landscapeEdges[0].head;
  else
    return FALSE;
  const LONG row = FindControlRowIndex(FeatureControlTable, IDC_BindingEdge);
  // Confirms that the row really is the binding-edge control before renaming it, so a lookup that
  // ended on another row changes nothing.
  if (FeatureControlTable[row].controlId == IDC_BindingEdge) {
    memset(FeatureControlTable[row].feature, 0, sizeof FeatureControlTable[row].feature);
    strncpy(FeatureControlTable[row].feature, keyword, sizeof FeatureControlTable[row].feature - 1);
  }
  if (items) {
    LONG at = items->remembered.bindingEdge;
    // The index is looked up by control once and then remembered. If the item is missing, -1 is
    // stored and the next call searches again.
    if (at < 0) at = items->remembered.bindingEdge = FindFeatureItemByControl(items, IDC_BindingEdge);
    if (at >= 0) {
      FeatureItem& item = items->items[at];
      memset(item.feature, 0, sizeof item.feature);
      for (size_t i = 0; i + 1 < FEATURE_KEYWORD_CHARS && keyword[i]; ++i) item.feature[i] = static_cast<unsigned char>(keyword[i]);
      // The option list changes together with the name. For the MFP variant it may be null when
      // the model supplies none, and the function still reports success.
      item.optionList = list;
    }
  }
  return TRUE;
}

BOOL SelectBindingEdgeItem(FeatureItemTable* items, const FeatureBindingContext& context) {
  if (!context.doc) return FALSE;
  LPCSTR keyword = BINDING_EDGE_MFP;
  if (Switch(context.record, &FeatureRecord::BindingEdge)) {
    // The caller's classification takes precedence over the plain orientation field. Class 1 is
    // landscape, and any other result selects the portrait edges.
    const LONG cls = context.sheetOrientationClass ? context.sheetOrientationClass(context.doc)
                                                   : (context.doc->nOrientation == SHEET_PORTRAIT ? 0 : 1);
    keyword = cls == 1 ? BINDING_EDGE_PRN_LANDSCAPE : BINDING_EDGE_PRN_PORTRAIT;
  }
  SetBindingEdgeFeature(items, context.record, keyword);
  return TRUE;
}

void BindFeatureItems(FeatureItemTable* items, const FeatureBindingContext& context) {
  if (!items) return;
  for (LONG i = 0; i < items->count; ++i) {
    // Clearing first means that an item no rule reaches ends the run unbound instead of keeping a
    // pointer from an earlier run, whose block may be gone. The new pointers likewise lead into
    // the context's blocks and last no longer than those do.
    items->items[i].boundField = nullptr;
    items->items[i].widthCode = 0;
    items->items[i].printerSide = 0;
  }
  // Has to come before the loop: it may rename the item's feature and fill in the remembered
  // index, and BindDocument relies on both.
  if (Switch(context.record, &FeatureRecord::BindingEdge)) SelectBindingEdgeItem(items, context);
  Binder binder(items, context);
  for (LONG i = 0; i < items->count; ++i) binder.Bind(i);
}
