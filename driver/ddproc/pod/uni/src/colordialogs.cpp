/*
 * Runs the colour-setting dialogs through one message procedure, with a table row per dialog for
 * whatever differs between them. Initialisation stores the page context in the window, saves a
 * backup of the private block, fills and shows the controls and builds the help and lock lists.
 * While the dialog is open, changes go straight into the live block, so OK only has to write the
 * controls once more, while Cancel copies the backup over the block. The help and lock lists are
 * shared by the whole module, so a second open dialog would replace those of the first. Controls
 * are found by id in the catalogue of the colour controls.
 */
#include "colordialogs.h"

#include <cstring>
#include <vector>

#include "colorcontrols.h"
#include "ddprocstate.h"
#include "dialogtables.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_popups.h"
#include "uiservices.h"

namespace {

// What a dialog does on activation and on the refresh message.
enum class Refresh { Nothing, FillShowAll, FillShowAllThenRadios, ShowAll, ShowHalftones };

// A setting the Default button copies: offset and width in the private block.
struct DefaultSpan {
  // Spans are copied byte for byte between two blocks of the same layout, so neither the type nor
  // the meaning of a field matters here.
  size_t offset;
  size_t bytes;
};
#define SPAN(f) DefaultSpan{offsetof(DocDMode, f), sizeof(DocDMode::f)}
// The four bytes of an object's colour group (colour change, screen, black, destination).
#define GROUP(g) DefaultSpan{offsetof(DocDMode, g##_nColorChg), 4}
// The copy loop stops at a size of 0, not at an offset of 0, which would be a valid place in the
// block.
constexpr DefaultSpan kEndSpan{0, 0};

// The control list decides what is filled, shown, written and drawn. It may also name push
// buttons, which have no catalogue row and are passed over where a row is needed. The list of
// measured ids is separate and may be shared by dialogs with different controls.
struct ColorDialogDef {
  LONG id;
  WORD hintId;
  DWORD helpContext;
  bool residentRgb;  // its RGB source lists carry the printer-resident profiles
  GraphicsRadios radios;
  Refresh onActivate;
  Refresh onRefresh;
  const int* controls;  // ended by 0
  const int* measured;  // ended by 0
  const DefaultSpan* defaults;
};

// The order OK writes the controls in.
const int kWriteOrder[] = {
    IDC_RGBProf,
    IDC_Img_RGBProf,  IDC_Img_RGBColorMatch,  IDC_Img_RGBGray,  IDC_Img_Destination,  IDC_Img_Halftone,  IDC_Img_Edge,
    IDC_Text_RGBProf, IDC_Text_RGBColorMatch, IDC_Text_RGBGray, IDC_Text_Destination, IDC_Text_Halftone, IDC_Text_Edge,
    IDC_Graph_RGBProf, IDC_Graph_RGBColorMatch, IDC_Graph_RGBGray, IDC_Graph_Destination, IDC_Graph_Halftone,
    IDC_Graph_Edge,
    IDC_Graph_MatchImage,
    IDC_SimulationProf, IDC_MatchPaperColor, IDC_Simu_CMYKGray, IDC_DestinationProf,
};

#define TEXT_LISTS IDC_Text_RGBProf, IDC_Text_RGBColorMatch, IDC_Text_RGBGray, IDC_Text_Halftone
#define IMAGE_LISTS IDC_Img_RGBProf, IDC_Img_RGBColorMatch, IDC_Img_RGBGray, IDC_Img_Halftone
#define GRAPH_LISTS IDC_Graph_RGBProf, IDC_Graph_RGBColorMatch, IDC_Graph_RGBGray, IDC_Graph_Halftone
// Both buttons belong to a dialog's control list, but the write order names only the image one,
// which stands for the pair.
#define RADIOS IDC_Graph_MatchText, IDC_Graph_MatchImage
#define PROFILE_BUTTONS IDC_Profile_Download, IDC_ManageProfile
#define PRINTER_PROFILES IDC_SimulationProf, IDC_MatchPaperColor, IDC_Simu_CMYKGray
#define OBJECT_DESTINATIONS IDC_Text_Destination, IDC_Img_Destination, IDC_Graph_Destination
#define EDGES IDC_Text_Edge, IDC_Img_Edge, IDC_Graph_Edge

// The lists end with 0 because the loops over them have no count, and their order is the order of
// filling and showing. A dialog has either the radio pair, where graphics copy text or image, or
// graphics lists of its own, not both.
const int kControls122[] = {TEXT_LISTS, IMAGE_LISTS, RADIOS, PRINTER_PROFILES, IDC_DestinationProf, PROFILE_BUTTONS, 0};
const int kControls2507[] = {TEXT_LISTS, IMAGE_LISTS, RADIOS, PRINTER_PROFILES, PROFILE_BUTTONS, 0};
// Differs from the list above by leaving out the image gray control, so WriteGraphicsRadios takes
// 0 for it when graphics follow the image.
const int kControls124[] = {TEXT_LISTS, IDC_Img_RGBProf, IDC_Img_RGBColorMatch, IDC_Img_Halftone, RADIOS,
                            PRINTER_PROFILES, PROFILE_BUTTONS, 0};
const int kControls2589[] = {TEXT_LISTS, IMAGE_LISTS, GRAPH_LISTS, PRINTER_PROFILES, PROFILE_BUTTONS, 0};
const int kControls128[] = {TEXT_LISTS, IMAGE_LISTS, GRAPH_LISTS, OBJECT_DESTINATIONS, PRINTER_PROFILES,
                            PROFILE_BUTTONS, 0};
const int kControls2505[] = {TEXT_LISTS, IMAGE_LISTS, GRAPH_LISTS, OBJECT_DESTINATIONS, EDGES, PRINTER_PROFILES,
                             PROFILE_BUTTONS, 0};
const int kControls123[] = {TEXT_LISTS, IMAGE_LISTS, RADIOS, 0};
const int kControls2506[] = {TEXT_LISTS, IMAGE_LISTS, GRAPH_LISTS, EDGES, 0};
// From here on one common RGB source list replaces the separate ones for text, image and graphics,
// so radios in these dialogs copy no RGB source.
const int kControls125[] = {IDC_Text_RGBColorMatch, IDC_Text_RGBGray, IDC_Text_Halftone, IDC_Img_RGBColorMatch,
                            IDC_Img_Halftone, RADIOS, IDC_RGBProf, 0};
const int kControls2508[] = {IDC_Text_RGBColorMatch, IDC_Text_RGBGray, IDC_Text_Halftone, IDC_Img_RGBColorMatch,
                             IDC_Img_RGBGray, IDC_Img_Halftone, RADIOS, IDC_RGBProf, 0};
const int kControls2590[] = {IDC_Text_RGBColorMatch, IDC_Text_RGBGray, IDC_Text_Halftone, IDC_Img_RGBColorMatch,
                             IDC_Img_RGBGray, IDC_Img_Halftone, IDC_Graph_RGBColorMatch, IDC_Graph_RGBGray,
                             IDC_Graph_Halftone, IDC_RGBProf, 0};
// Only the halftone lists can be changed here; two dialogs share this list.
const int kControls2529[] = {IDC_Text_Halftone, IDC_Img_Halftone, IDC_Graph_Halftone, 0};

// Only lists appear in the measured tables, since the item height asked for by WM_MEASUREITEM
// means nothing for check boxes and radios.
#define MEASURED_TEXT_IMAGE IDC_Text_Halftone, IDC_Img_Halftone, IDC_Text_RGBGray, IDC_Img_RGBGray, \
    IDC_Text_RGBColorMatch, IDC_Img_RGBColorMatch, IDC_Img_RGBProf, IDC_Text_RGBProf
const int kMeasured122[] = {MEASURED_TEXT_IMAGE, IDC_SimulationProf, IDC_DestinationProf, IDC_Simu_CMYKGray, 0};
const int kMeasured2507[] = {MEASURED_TEXT_IMAGE, IDC_SimulationProf, IDC_Simu_CMYKGray, 0};
const int kMeasured124[] = {IDC_Text_Halftone, IDC_Img_Halftone, IDC_Text_RGBGray, IDC_Text_RGBColorMatch,
                            IDC_Img_RGBColorMatch, IDC_Img_RGBProf, IDC_Text_RGBProf, IDC_SimulationProf,
                            IDC_Simu_CMYKGray, 0};
const int kMeasured2589[] = {MEASURED_TEXT_IMAGE, GRAPH_LISTS, IDC_SimulationProf, IDC_Simu_CMYKGray, 0};
const int kMeasured128[] = {MEASURED_TEXT_IMAGE, GRAPH_LISTS, IDC_SimulationProf, IDC_Simu_CMYKGray,
                            OBJECT_DESTINATIONS, 0};
const int kMeasured123[] = {MEASURED_TEXT_IMAGE, 0};
const int kMeasured125[] = {IDC_Text_Halftone, IDC_Img_Halftone, IDC_Text_RGBGray, IDC_Text_RGBColorMatch,
                            IDC_Img_RGBColorMatch, IDC_RGBProf, 0};
const int kMeasured2508[] = {IDC_Text_Halftone, IDC_Img_Halftone, IDC_Text_RGBGray, IDC_Img_RGBGray,
                             IDC_Text_RGBColorMatch, IDC_Img_RGBColorMatch, IDC_RGBProf, 0};

// A dialog's Default button resets just the fields named in its list. GROUP copies four bytes from
// the group's first field on, so it relies on the four one-byte settings lying side by side in
// DocDMode; a field moved or inserted there would make the copy hit something else.
const DefaultSpan kDefaults122[] = {
    SPAN(nImageRGBColor), SPAN(ImageRGBSc), GROUP(ColorImage), SPAN(nCharRGBColor), SPAN(CharRGBSc), GROUP(ColorChar),
    SPAN(nColorGraphics), SPAN(nSimProfileMode), SPAN(SimProfile), SPAN(bMatchPaperColor), SPAN(nSimCMYKGray),
    SPAN(nDestProfileMode), SPAN(DestProfile), kEndSpan};
// The list above without the destination profile's mode and record, for dialogs that have no
// destination profile list.
const DefaultSpan kDefaults124[] = {
    SPAN(nImageRGBColor), SPAN(ImageRGBSc), GROUP(ColorImage), SPAN(nCharRGBColor), SPAN(CharRGBSc), GROUP(ColorChar),
    SPAN(nColorGraphics), SPAN(nSimProfileMode), SPAN(SimProfile), SPAN(bMatchPaperColor), SPAN(nSimCMYKGray),
    kEndSpan};
const DefaultSpan kDefaults123[] = {SPAN(nImageRGBColor), SPAN(ImageRGBSc),  GROUP(ColorImage), SPAN(nCharRGBColor),
                                    SPAN(CharRGBSc),      GROUP(ColorChar), SPAN(nColorGraphics), kEndSpan};
const DefaultSpan kDefaults125[] = {SPAN(nCommonRGBColor), GROUP(ColorImage), GROUP(ColorChar), SPAN(nColorGraphics),
                                    kEndSpan};
const DefaultSpan kDefaults2590[] = {SPAN(nCommonRGBColor), SPAN(ImageRGBSc), GROUP(ColorImage),  SPAN(CharRGBSc),
                                     GROUP(ColorChar),      SPAN(GraphRGBSc), GROUP(ColorGraphics), kEndSpan};
const DefaultSpan kDefaults2529[] = {GROUP(ColorImage), GROUP(ColorChar), GROUP(ColorGraphics), kEndSpan};
// The common part of the next three lists. The second adds the destination modes of the three
// objects, the third those and the edge settings, so a change here reaches all three.
#define DEFAULTS_2589                                                                                               \
  SPAN(nImageRGBColor), SPAN(ImageRGBSc), GROUP(ColorImage), SPAN(ImageDestSc), SPAN(nCharRGBColor), SPAN(CharRGBSc), \
      GROUP(ColorChar), SPAN(CharDestSc), SPAN(nGraphicsRGBColor), SPAN(GraphRGBSc), GROUP(ColorGraphics),           \
      SPAN(GraphDestSc), SPAN(nSimProfileMode), SPAN(SimProfile), SPAN(bMatchPaperColor), SPAN(nSimCMYKGray)
const DefaultSpan kDefaults2589[] = {DEFAULTS_2589, kEndSpan};
const DefaultSpan kDefaults128[] = {DEFAULTS_2589, SPAN(nImageDestColor), SPAN(nCharDestColor), SPAN(nGraphDestColor),
                                    kEndSpan};
const DefaultSpan kDefaults2505[] = {DEFAULTS_2589,          SPAN(nImageDestColor),   SPAN(nCharDestColor),
                                     SPAN(nGraphDestColor),  SPAN(bImageEdgeEnhance), SPAN(bCharEdgeEnhance),
                                     SPAN(bGraphEdgeEnhance), kEndSpan};
const DefaultSpan kDefaults2506[] = {
    SPAN(nImageRGBColor), SPAN(ImageRGBSc), GROUP(ColorImage), SPAN(bImageEdgeEnhance), SPAN(nCharRGBColor),
    SPAN(CharRGBSc), GROUP(ColorChar), SPAN(bCharEdgeEnhance), SPAN(nGraphicsRGBColor), SPAN(GraphRGBSc),
    GROUP(ColorGraphics), SPAN(GraphDestSc), SPAN(bGraphEdgeEnhance), kEndSpan};

using GR = GraphicsRadios;
using R = Refresh;
constexpr DWORD kHelpDocument = 6633, kHelpPrinter = 6632;
// The six dialogs whose RGB lists carry resident profiles are also the ones that answer the
// refresh message, by filling their lists again; the other seven ignore it. Dialogs with the radio
// pair and resident profiles also copy the graphics settings after such a refresh. Control,
// measured and default lists are chosen separately, so two rows may share one list and differ in
// another.
const ColorDialogDef kDialogs[] = {
    {IDD_COLOR_SETTING, 122, kHelpDocument, true, GR::RgbWithResident, R::FillShowAll, R::FillShowAllThenRadios,
     kControls122, kMeasured122, kDefaults122},
    {IDD_COLOR_SETTING_8, 124, kHelpDocument, true, GR::RgbWithResident, R::FillShowAll, R::FillShowAllThenRadios,
     kControls2507, kMeasured2507, kDefaults124},
    {IDD_COLOR_SETTING_3, 124, kHelpDocument, true, GR::RgbWithResident, R::FillShowAll, R::FillShowAllThenRadios,
     kControls124, kMeasured124, kDefaults124},
    {IDD_COLOR_SETTING_12, 128, kHelpDocument, true, GR::None, R::Nothing, R::FillShowAll, kControls2589,
     kMeasured2589, kDefaults2589},
    {IDD_COLOR_SETTING_5, 128, kHelpDocument, true, GR::None, R::FillShowAll, R::FillShowAll, kControls128,
     kMeasured128, kDefaults128},
    {IDD_COLOR_SETTING_6, 128, kHelpDocument, true, GR::None, R::Nothing, R::FillShowAll, kControls2505, kMeasured128,
     kDefaults2505},
    {IDD_COLOR_SETTING_2, 123, kHelpPrinter, false, GR::RgbOnly, R::ShowAll, R::Nothing, kControls123, kMeasured123,
     kDefaults123},
    {IDD_COLOR_SETTING_7, 123, kHelpPrinter, false, GR::None, R::Nothing, R::Nothing, kControls2506, kMeasured123,
     kDefaults2506},
    {IDD_COLOR_SETTING_4, 125, kHelpPrinter, false, GR::WithoutRgb, R::ShowAll, R::Nothing, kControls125,
     kMeasured125, kDefaults125},
    {IDD_COLOR_SETTING_9, 125, kHelpPrinter, false, GR::WithoutRgb, R::ShowAll, R::Nothing, kControls2508,
     kMeasured2508, kDefaults125},
    {IDD_COLOR_SETTING_13, 123, kHelpPrinter, false, GR::None, R::Nothing, R::Nothing, kControls2590, kMeasured2508,
     kDefaults2590},
    {IDD_COLOR_SETTING_10, 125, kHelpDocument, false, GR::None, R::ShowHalftones, R::Nothing, kControls2529,
     kMeasured125, kDefaults2529},
    {IDD_COLOR_SETTING_11, 125, kHelpPrinter, false, GR::None, R::ShowHalftones, R::Nothing, kControls2529,
     kMeasured125, kDefaults2529},
};

// The help ids of the controls, the same in every dialog; a dialog's table holds the pairs of
// the controls its template has, then the separator and the Default button.
struct HelpPair {
  int control;
  DWORD help;
};
constexpr DWORD kNoHelp = static_cast<DWORD>(-1);
// A label has the help id of the control it belongs to: the image RGB source and its label both
// lead to 6650. Ids that a template lacks are dropped when the open dialog's table is built, so
// one list can serve every dialog.
const HelpPair kHelpIds[] = {
    {IDC_Image, 6640}, {IDC_Img_RGBProf_PARTNER, 6650}, {IDC_Img_RGBProf, 6650},
    {IDC_Img_RGBColorMatch_PARTNER, 6660}, {IDC_Img_RGBColorMatch, 6660}, {IDC_Img_RGBGray_PARTNER, 6670},
    {IDC_Img_RGBGray, 6670}, {IDC_Img_Halftone_PARTNER, 6675}, {IDC_Img_Halftone, 6675}, {IDC_Img_Edge, 6677},
    {IDC_Img_Destination_PARTNER, 6860}, {IDC_Img_Destination, 6860}, {IDC_Text, 6680},
    {IDC_Text_RGBProf_PARTNER, 6690}, {IDC_Text_RGBProf, 6690}, {IDC_Text_RGBColorMatch_PARTNER, 6700},
    {IDC_Text_RGBColorMatch, 6700}, {IDC_Text_RGBGray_PARTNER, 6710}, {IDC_Text_RGBGray, 6710},
    {IDC_Text_Halftone_PARTNER, 6720}, {IDC_Text_Halftone, 6720}, {IDC_Text_Edge, 6721},
    {IDC_Text_Destination_PARTNER, 6865}, {IDC_Text_Destination, 6865}, {IDC_Graphics_PARTNER, 6730},
    {IDC_Graph_MatchImage, 6780}, {IDC_Graph_MatchText, 6790}, {IDC_Graph_RGBProf_PARTNER, 6740},
    {IDC_Graph_RGBProf, 6740}, {IDC_Graph_RGBColorMatch_PARTNER, 6750}, {IDC_Graph_RGBColorMatch, 6750},
    {IDC_Graph_RGBGray_PARTNER, 6760}, {IDC_Graph_RGBGray, 6760}, {IDC_Graph_Halftone_PARTNER, 6770},
    {IDC_Graph_Halftone, 6770}, {IDC_Graph_Edge, 6771}, {IDC_Graph_Destination_PARTNER, 6870},
    {IDC_Graph_Destination, 6870}, {IDC_RGBProf_PARTNER, 6634}, {IDC_INFO_RGBProf, 6634}, {IDC_RGBProf, 6634},
    {IDC_PSProfile, kNoHelp}, {IDC_PSProfile2, kNoHelp}, {IDC_SimulationProf_PARTNER, 6810},
    {IDC_SimulationProf, 6810}, {IDC_MatchPaperColor, 6830}, {IDC_Simu_CMYKGray_PARTNER, 6855},
    {IDC_Simu_CMYKGray, 6855}, {IDC_DestinationProf_PARTNER, 6820}, {IDC_DestinationProf, 6820},
    {IDC_Profile_Download, 6840}, {IDC_ManageProfile, 6850},
};
// Added after the main list, so that the separator and the Default button end every table.
const HelpPair kHelpTail[] = {{IDC_SEPARATOR_LINE, kNoHelp}, {IDC_DEFAULT, 9510}};

// Hidden at 2505's initialisation: the simulation and paper-colour rows.
const int kHiddenIn2505[] = {IDC_PSProfile,           IDC_INFO_SimulationProf, IDC_SimulationProf_PARTNER,
                             IDC_SimulationProf,      IDC_INFO_MatchPaperColor, IDC_MatchPaperColor,
                             IDC_INFO_Simu_CMYKGray,  IDC_Simu_CMYKGray_PARTNER, IDC_Simu_CMYKGray};

// The state of the open dialog (one at a time): its help table and disable list.
struct OpenDialog {
  std::vector<DWORD> help;  // control, help pairs ended by 0, 0
  std::vector<int> locked;
};
// Replaced as a whole at each initialisation. The help calls receive a pointer into its vector,
// which stays valid only until the next dialog builds its own.
OpenDialog g_open;

const ColorDialogDef* FindDef(LONG id) {
  for (const ColorDialogDef& d : kDialogs)
    if (d.id == id) return &d;
  return nullptr;
}

// The list must end with 0, which also means that id 0 is not found in any list.
bool Contains(const int* ids, int id) {
  for (; *ids; ++ids)
    if (*ids == id) return true;
  return false;
}

// Built anew for each message from the context stored in the window. Until Initialise has stored
// it, the context is null.
ColorDialogView ViewOf(const ColorDialogDef& def, HWND window) {
  auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER));
  return {window, context, def.residentRgb, def.radios};
}

// Tests each known control against the window itself, not against the definition's list, so labels
// are covered too. Three controls present give six numbers and then the two closing zeros. Has to
// run before Initialise greys the controls, because that loop reads the lock list made here.
void BuildHelpAndLocks(const ColorDialogDef& def, HWND window) {
  g_open = {};
  auto add = [&](const HelpPair& p) {
    if (!GetDlgItem(window, p.control)) return;
    g_open.help.push_back(static_cast<DWORD>(p.control));
    g_open.help.push_back(p.help);
    // Greyed on a locked sheet: every control of the table but the separator and the icon;
    // dialog 122 leaves its text RGB source label readable.
    if (p.control == IDC_SEPARATOR_LINE || p.control == IDC_INFO_RGBProf) return;
    if (def.id == IDD_COLOR_SETTING && p.control == IDC_Text_RGBProf_PARTNER) return;
    g_open.locked.push_back(p.control);
  };
  for (const HelpPair& p : kHelpIds) add(p);
  for (const HelpPair& p : kHelpTail) add(p);
  g_open.help.push_back(0);
  g_open.help.push_back(0);
}

// Push buttons in the list have no catalogue row and are skipped. Both radios are visited, which
// is harmless when showing because each visit sets the whole pair.
void ForEachControl(const ColorDialogDef& def, void (*act)(const ColorDialogView&, const ColorControl&),
                    const ColorDialogView& view) {
  for (const int* id = def.controls; *id; ++id)
    if (const ColorControl* c = FindColorControl(*id)) act(view, *c);
}

// Filling drops the selections, so every list needs the second pass to show its setting again.
void FillAndShowAll(const ColorDialogDef& def, const ColorDialogView& view) {
  ForEachControl(def, FillColorControl, view);
  ForEachControl(def, ShowColorControl, view);
}

void RunRefresh(const ColorDialogDef& def, const ColorDialogView& view, Refresh refresh) {
  switch (refresh) {
    case Refresh::Nothing: break;
    case Refresh::FillShowAll: FillAndShowAll(def, view); break;
    case Refresh::FillShowAllThenRadios:
      FillAndShowAll(def, view);
      // Comes last because it copies from the selections of the text and image lists, which the
      // two passes have just rebuilt and may have moved to a first item.
      WriteGraphicsRadios(view);
      break;
    case Refresh::ShowAll: ForEachControl(def, ShowColorControl, view); break;
    case Refresh::ShowHalftones:
      // The results are dereferenced without a test, so both ids must keep their rows in the
      // catalogue.
      ShowColorControl(view, *FindColorControl(IDC_Img_Halftone));
      ShowColorControl(view, *FindColorControl(IDC_Text_Halftone));
      break;
  }
}

// The order matters: the context is stored first because ViewOf reads it back from the window, and
// the services are bound before the controls are touched.
void Initialise(const ColorDialogDef& def, HWND window, PageContext* context) {
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  BindUiServices(window, context,
                 {GetDDProcTexts(DDProcTexts::CommonItems), nullptr, GetDDProcTexts(DDProcTexts::ColorSetting), def.hintId});
  DocDMode* dm = GetDocDMode(context);
  DocDMode* backup = GetDialogBackupDMode(context);
  // Taken before the controls are shown, since showing may write a first item into the block;
  // Cancel then undoes that as well. When both pointers name the same block there is nothing to
  // save, and memcpy must not be given overlapping memory.
  if (dm && backup && dm != backup) std::memcpy(backup, dm, sizeof(DocDMode));
  const ColorDialogView view = ViewOf(def, window);
  FillAndShowAll(def, view);
  BuildHelpAndLocks(def, window);
  // The download button is greyed only when the check answers exactly 0.
  if (Contains(def.controls, IDC_Profile_Download) && DownloadManagerInstalled() == 0)
    EnableDlgItemIfShown(window, IDC_Profile_Download, FALSE);
  // Runs after filling and showing, so a locked sheet still displays its settings while its
  // controls are greyed.
  if (!CanChangeDocSettings(context))
    for (int id : g_open.locked) EnableDlgItemIfShown(window, id, FALSE);
  if (def.id == IDD_COLOR_SETTING_6) {
    // Without the data file nothing says the printer manages profiles.
    const FeatureRecord* record = GetDDProcRecord();
    if (!record || !record->ColorSetting_MngProf) {
      HideDlgItem(window, IDC_INFO_ManageProfile);
      HideDlgItem(window, IDC_ManageProfile);
    }
    // Hidden controls stay in the dialog's control list, so they are still filled and shown, and
    // their values are still written at OK.
    for (int id : kHiddenIn2505) HideDlgItem(window, id);
  }
}

// Walks the fixed write order, not the dialog's own list, and picks out what the dialog has. The
// radio entry is judged by the view's radio form instead, and one call covers the pair. Every
// other id in the order needs a catalogue row, since the result is dereferenced without a test. No
// constraints run here.
void WriteAll(const ColorDialogDef& def, const ColorDialogView& view) {
  for (int id : kWriteOrder) {
    const bool radios = id == IDC_Graph_MatchImage;
    if (radios ? view.radios == GraphicsRadios::None : !Contains(def.controls, id)) continue;
    if (radios) WriteGraphicsRadios(view);
    else WriteColorControl(view, *FindColorControl(id));
  }
}

// The Default button; false when it is not claimed (no defaults or no private block).
bool Defaults(const ColorDialogDef& def, const ColorDialogView& view) {
  if (const DialogServiceTable* s = DialogServices()) s->focusDlgItemIfNeeded(view.window, IDC_DEFAULT);
  const DocDMode* defaults = LoadSheetDefaultDModeFromFile(view.context);
  DocDMode* dm = GetDocDMode(view.context);
  if (!defaults || !dm) return false;
  // Only this dialog's spans are copied; the rest of the block keeps what the user has set
  // elsewhere.
  for (const DefaultSpan* s = def.defaults; s->bytes; ++s)
    std::memcpy(reinterpret_cast<BYTE*>(dm) + s->offset, reinterpret_cast<const BYTE*>(defaults) + s->offset, s->bytes);
  // Runs after the copy and before the controls are shown, so that the screen displays whatever
  // the constraints leave in the block. Control id 0 is passed because no single control caused
  // the change.
  RunConstraints(view.window, 0);
  ShowHints(view.window, view.context, def.hintId);
  ForEachControl(def, ShowColorControl, view);
  return true;
}

void ShowHelp(HWND window, UINT command, ULONG_PTR data) {
  if (const DialogServiceTable* s = DialogServices()) s->showDriverHelp(window, command, data);
}

// The icons of the two profile buttons are tested by hand because those buttons have no catalogue
// row to name an icon. The other icons are reached through the rows of the dialog's controls, so
// an icon counts only if its control belongs to this dialog.
bool IsInfoIconOf(const ColorDialogDef& def, int id) {
  if ((id == IDC_INFO_Profile_Download && Contains(def.controls, IDC_Profile_Download)) ||
      (id == IDC_INFO_ManageProfile && Contains(def.controls, IDC_ManageProfile)))
    return true;
  for (const int* c = def.controls; *c; ++c)
    if (const ColorControl* control = FindColorControl(*c))
      if (control->infoIcon == id) return true;
  return false;
}

LRESULT Command(const ColorDialogDef& def, HWND window, WPARAM wParam, BOOL* handled) {
  const ColorDialogView view = ViewOf(def, window);
  // The whole wParam is compared, so these cases match only when the notification code in its
  // upper half is 0, which is BN_CLICKED. Other notifications go on to the split below.
  switch (wParam) {
    case IDOK:
      WriteAll(def, view);
      EndDialog(window, IDOK);
      *handled = TRUE;
      return 1;
    case IDCANCEL: {
      DocDMode* dm = GetDocDMode(view.context);
      const DocDMode* backup = GetDialogBackupDMode(view.context);
      // Puts back the whole block, which undoes every change written while the dialog was open,
      // including those of the Default button and those made by showing the controls.
      if (dm && backup && dm != backup) std::memcpy(dm, backup, sizeof(DocDMode));
      EndDialog(window, IDCANCEL);
      *handled = TRUE;
      return 1;
    }
    case IDHELP:
      ShowHelp(window, HELP_CONTEXT, def.helpContext);
      *handled = TRUE;
      return 0;
    case IDC_DEFAULT:
      // When no defaults can be loaded, the message stays unhandled and the block is unchanged.
      if (!Defaults(def, view)) return 0;
      *handled = TRUE;
      return 0;
    case IDC_Profile_Download:
    case IDC_ManageProfile: return 1;  // the calling procedure runs these buttons
    default: break;
  }
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  const ColorControl* control = Contains(def.controls, id) ? FindColorControl(id) : nullptr;
  if (!control) return 0;
  const bool button = control->kind == ColorControlKind::Radio || control->kind == ColorControlKind::Check;
  // A button reacts to a click and a list to an accepted choice. Selections made by the code
  // through CB_SETCURSEL send no such notification, so showing a control does not come back here.
  if (button ? code != BN_CLICKED : code != CBN_SELENDOK) return 0;
  // 2505 writes its edge boxes at OK only.
  if (def.id == IDD_COLOR_SETTING_6 && (id == IDC_Text_Edge || id == IDC_Img_Edge || id == IDC_Graph_Edge)) return 0;
  *handled = TRUE;
  // The live block changes at once, not at OK, and the answer depends on the control's kind.
  return ChangeColorControl(view, *control);
}

}  // namespace

bool IsColorSettingDialog(LONG id) { return FindDef(id) != nullptr; }

// Null when the services, the feature record, the context, the path or the data file is missing,
// and the loader's own result may be null too, so callers must test it. The file is open only for
// the loader's call and is closed on the way out.
DocDMode* LoadSheetDefaultDModeFromFile(const PageContext* context) {
  const DialogServiceTable* services = DialogServices();
  const FeatureRecord* record = GetDDProcRecord();
  if (!services || !record || !context) return nullptr;
  const std::u16string path = LibraryFilePath(u"QXVDDPRC.QDT");
  DriverDataFile* file = path.empty() ? nullptr : OpenDriverDataFileW(path.c_str());
  if (!file) return nullptr;
  DocDMode* defaults = services->loadSheetDefaultDMode(record, context, file);
  CloseDriverDataFile(file);
  return defaults;
}

// The flag is set to TRUE for a message dealt with here and is not cleared for others, so the
// caller must set it to FALSE beforehand. The return value is separate from it: initialisation is
// handled and yet returns 0.
LRESULT ColorSettingDlgProc(LONG id, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
  const ColorDialogDef* def = FindDef(id);
  if (!def || !handled) return 0;
  switch (message) {
    case WM_INITDIALOG:
      // For this message lParam carries the value given when the dialog was created, here the page
      // context.
      Initialise(*def, window, reinterpret_cast<PageContext*>(lParam));
      *handled = TRUE;
      return 0;
    case WM_COMMAND: return Command(*def, window, wParam, handled);
    case WM_ACTIVATE: {
      const ColorDialogView view = ViewOf(*def, window);
      // A low word of 0 means the window is being deactivated. The context test covers an
      // activation that arrives before initialisation has stored it.
      if (def->onActivate == Refresh::Nothing || !view.context || LOWORD(wParam) == 0) return 0;
      // Settings may have changed while another window was active, so the constraints and hints
      // run first and the controls are then shown from the result.
      RunConstraints(window, 0);
      ShowHints(window, view.context, def->hintId);
      RunRefresh(*def, view, def->onActivate);
      *handled = TRUE;
      return 0;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return 0;
      const int control = static_cast<int>(item->CtlID);
      if (Contains(def->controls, control)) {
        const ColorControl* c = FindColorControl(control);
        if (!c || !DrawColorControlItem(ViewOf(*def, window), *c, item)) return 0;
        *handled = TRUE;
        return 1;
      }
      // An id outside the control list can still be one of the dialog's info icons; if the icon is
      // not drawn either, the message is left to the caller.
      if (IsInfoIconOf(*def, control) && DrawStopInfoIcon(window, control, item)) {
        *handled = TRUE;
        return 1;
      }
      return 0;
    }
    // Owner-drawn combo boxes ask for their height while they are being created, before
    // WM_INITDIALOG. This case therefore uses only the definition and the message, not the view,
    // whose context is not stored yet.
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!item || !Contains(def->measured, static_cast<int>(item->CtlID))) return 0;
      item->itemHeight = 16;
      *handled = TRUE;
      return 1;
    }
    case WM_HELP:
      // Item handle and table go together: the help call looks up the control's id among the pairs
      // built at initialisation. The message counts as handled even without the structure.
      if (auto* info = reinterpret_cast<const HELPINFO*>(lParam))
        ShowHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(g_open.help.data()));
      *handled = TRUE;
      return 0;
    case WM_CONTEXTMENU:
      // Here wParam is the window that was right-clicked, and the same table of pairs serves it.
      ShowHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(g_open.help.data()));
      *handled = TRUE;
      return 0;
    // Sent when the lists may be out of date; a dialog without a refresh action leaves it
    // unhandled.
    case kColorDialogRefreshMessage:
      if (def->onRefresh == Refresh::Nothing) return 0;
      RunRefresh(*def, ViewOf(*def, window), def->onRefresh);
      *handled = TRUE;
      return 1;
    case WM_DESTROY:
      // The counterpart of BindUiServices in Initialise, so each opened dialog gives the services
      // back once.
      ReleaseUiServices();
      *handled = TRUE;
      return 0;
    default: return 0;
  }
}
