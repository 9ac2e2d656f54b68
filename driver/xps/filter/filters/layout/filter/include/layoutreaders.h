// The layout filter's ticket readers and writers: the keywords the PrintTicket provider writes
// for layout (paper, orientation, trays, media, binding, scaling, bind and image shift, covers,
// combination, chapters, feature owners) read into LayoutSettings or single values, and the
// writers and removers its change flags call. Every reader takes an accessor over one effective
// ticket; 0x80070490 means the ticket lacks the value. A CXDException becomes its HRESULT.
#pragma once

#include "layoutsettings.h"
#include "perpagesettings.h"
#include "printticketaccessor.h"

// Trays of PageZVdmInputTray and the cover trays: "AutoSelect", "Manual", "TRAY1".."TRAY9",
// "PITRAY1", "PITRAY2" (the indexes of PageInputBin).
inline constexpr int kLayoutTrayCount = 13;

// PageZVdmOutputTray index 0..15; an option outside the list keeps the value (E_FAIL when that
// value is outside 0..15).
HRESULT ReadOutputTray(CPrintTicketAccessor* a, LONG* index);
// PageZVdmMediaType index 0..14, likewise.
HRESULT ReadMediaType(CPrintTicketAccessor* a, LONG* index);
// PageZVdmBindingForFilter or PageZVdmBinding into edge and kind; an option outside the list
// keeps the values (E_FAIL for an edge outside 0..4).
HRESULT ReadBinding(CPrintTicketAccessor* a, const WCHAR* keyword, BindingSetting* binding);
// PageZVdmInputTray with its device name (S_FALSE when it has none); an option not among the 13
// trays: E_INVALIDARG (the device name read all the same).
HRESULT ReadInputTray(CPrintTicketAccessor* a, InputBinSelection* tray);
// PageZVdmScaling: "Manual" gives manual 1 and the percentage of its "Ref" (25..400, the range
// the provider writes; another value or no value: E_FAIL); any other option manual 0.
HRESULT ReadScaling(CPrintTicketAccessor* a, LONG* manual, LONG* scale);
inline constexpr LONG kMinScale = 25;
inline constexpr LONG kMaxScale = 400;
// PageZVdmBindShift with mode, lengths (clamped to 0..1960) and same-length flag.
HRESULT ReadBindShift(CPrintTicketAccessor* a, BindShiftSettings* shift);
LONG ClampShiftLength(LONG length);
// PageZVdmImageShift with its four lengths.
HRESULT ReadImageShift(CPrintTicketAccessor* a, ImageShiftSettings* shift);
// PageZVdmRotate180, read only when the owner property ZVdmRotate180 is "Driver".
HRESULT ReadRotate180(CPrintTicketAccessor* a, LONG* rotate);
// JobZVdmFrontCover (front) or JobZVdmBackCover with mode and tray; E_INVALIDARG for a tray not
// among the 13 (the device name read all the same).
HRESULT ReadCover(CPrintTicketAccessor* a, bool front, CoverSettings* cover);
inline HRESULT ReadFrontCover(CPrintTicketAccessor* a, CoverSettings* c) { return ReadCover(a, true, c); }
inline HRESULT ReadBackCover(CPrintTicketAccessor* a, CoverSettings* c) { return ReadCover(a, false, c); }
InputBinSelection MakeCoverInputBinSelection(const CoverSettings& cover);

// A feature owner Property of the Devmode namespace ("Driver" or "Printer"); absent: the empty
// text and S_OK.
HRESULT ReadFeatureOwner(CPrintTicketAccessor* a, const WCHAR* property, BSTR* owner);
inline HRESULT ReadBookletPrintOwner(CPrintTicketAccessor* a, BSTR* o) { return ReadFeatureOwner(a, u"ZVdmFeatureBookletPrint", o); }
inline HRESULT ReadImageShiftPrintOwner(CPrintTicketAccessor* a, BSTR* o) { return ReadFeatureOwner(a, u"ZVdmImageShiftPrint", o); }
inline HRESULT ReadFrontCoverPrintOwner(CPrintTicketAccessor* a, BSTR* o) { return ReadFeatureOwner(a, u"ZVdmFeatureFCoverPrint", o); }
inline HRESULT ReadBackCoverPrintOwner(CPrintTicketAccessor* a, BSTR* o) { return ReadFeatureOwner(a, u"ZVdmFeatureBCoverPrint", o); }
inline HRESULT ReadRotate180Owner(CPrintTicketAccessor* a, BSTR* o) { return ReadFeatureOwner(a, u"ZVdmRotate180", o); }

// A private "OFF"/"ON" Feature: "OFF" 0, "ON" 1 (absent: returned); another option E_FAIL.
HRESULT ReadOnOffFeature(CPrintTicketAccessor* a, const WCHAR* feature, LONG* on);
inline HRESULT ReadFullBleed(CPrintTicketAccessor* a, LONG* on) { return ReadOnOffFeature(a, u"PageZVdmFullBleed", on); }
inline HRESULT ReadHagakiFullBleed(CPrintTicketAccessor* a, LONG* on) { return ReadOnOffFeature(a, u"JobZVdmHagakiFullBleed", on); }
inline HRESULT ReadTombo(CPrintTicketAccessor* a, LONG* on) { return ReadOnOffFeature(a, u"JobZVdmTombo", on); }

// One private "OFF"/"ON" feature read, written and removed by name (JobZVdmCombination,
// PageZVdmAdhesiveBind, JobZVdmChapter).
class PrivateToggleFeature {
 public:
  PrivateToggleFeature(CPrintTicketAccessor* accessor, const WCHAR* feature) : m_a(accessor), m_feature(feature) {}
  // The flag is 0 first; another option than "OFF" and "ON": E_INVALIDARG.
  HRESULT Read(LONG* on);
  HRESULT Write(LONG on);
  HRESULT Remove();

 private:
  CPrintTicketAccessor* m_a;
  const WCHAR* m_feature;
};

// JobZVdmCombinationType index 0..6 ("2In1" .. "4Repeat"); another option E_INVALIDARG.
HRESULT ReadCombinationType(CPrintTicketAccessor* a, LONG* index);
enum CombinationType : LONG { kCombination2In1 = 0, kCombination4Repeat = 6 };
// JobZVdmChapter (a failure returned), then its text JobZVdmChapterText "Ref".
HRESULT ReadChapter(CPrintTicketAccessor* a, LONG* on, BSTR* text);
// JobZVdmPerPageSetting: "ON" sets the list's flag, another option clears it (absent: returned).
HRESULT ReadPerPageSettingFlag(CPrintTicketAccessor* a, PerPageSettingList* list);
// Sorts the entries by page number value descending (unsigned), equal values by element number
// descending, then drops the BlankFront entries of a numeric page other than 1.
HRESULT NormalizePerPageSettingList(PerPageSettingList* list);
// DocumentDuplex or JobDuplexAllDocumentsContiguously of the keywords namespace: "OneSided" 0,
// "TwoSidedShortEdge" 1, "TwoSidedLongEdge" 2; another option keeps the value.
HRESULT ReadDocumentDuplex(CPrintTicketAccessor* a, const WCHAR* feature, LONG* value);

// Writers (E_INVALIDARG outside their list, the ticket then unchanged) and removers.
HRESULT WritePageForceFrontSide(CPrintTicketAccessor* a, LONG value);
HRESULT WriteDocumentDuplex(CPrintTicketAccessor* a, LONG value);
HRESULT WriteJobDuplexAllDocuments(CPrintTicketAccessor* a, LONG value);
HRESULT RemoveOutputPaperSize(CPrintTicketAccessor* a);
HRESULT RemovePaperOrientation(CPrintTicketAccessor* a);
HRESULT RemovePageOrientation(CPrintTicketAccessor* a);
HRESULT RemovePageForceFrontSide(CPrintTicketAccessor* a);
HRESULT RemovePageMediaSize(CPrintTicketAccessor* a);
