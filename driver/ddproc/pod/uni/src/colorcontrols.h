// The controls of the colour-setting dialogs: each list, radio pair and check box bound to its
// settings of the private block, with how its list is filled, a setting shown, a choice written
// back, a change checked and an entry drawn.
#pragma once

#include <cstddef>

#include "colortables.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "windows.h"

// How graphics follow the text or image settings in a dialog with the radio pair.
enum class GraphicsRadios { None, RgbWithResident, RgbOnly, WithoutRgb };

// What a dialog is to its controls: its window and context, whether its RGB source lists carry
// the printer-resident profiles, and the form of its graphics radios.
struct ColorDialogView {
  HWND window;
  PageContext* context;
  bool residentRgb;
  GraphicsRadios radios;
};

// The setting a control writes: its offset in the private block and its width (1 or 2 bytes).
struct SettingField {
  size_t offset;
  int width;
};

enum class ColorControlKind {
  RgbSource,          // per-object RGB source list, short or full table, resident profiles
  FirstItemList,      // a plain list shown by its first item when the setting is not in it
  PlainList,          // a plain list shown without selection when the setting is not in it
  Simulation,
  DestinationProfile,
  ObjectDestination,
  Radio,
  Check,
};

struct ColorControl {
  int id;
  ColorControlKind kind;
  ColorList list;       // the full table of an RGB source list
  ColorList shortList;  // RGB source lists: the short table
  SettingField value;   // the radios: nColorGraphics; destinations: their mode
  size_t record;        // the ProfileRef written with the value (0: none)
  int infoIcon;         // 0: none
};

const ColorControl* FindColorControl(int id);

// Part of what the dialogs do with a control.
void FillColorControl(const ColorDialogView& view, const ColorControl& control);
// Selects the item of the setting; may write the first item back (the lists marked so).
void ShowColorControl(const ColorDialogView& view, const ColorControl& control);
void WriteColorControl(const ColorDialogView& view, const ColorControl& control);
// The graphics write of the radios: nColorGraphics and the settings copied from the text or
// image lists.
void WriteGraphicsRadios(const ColorDialogView& view);
// A user change: written, checked by the constraint engine (100 and 101 put the control's own
// setting back), then the hints. Answers the handler's result.
LRESULT ChangeColorControl(const ColorDialogView& view, const ColorControl& control);
// WM_DRAWITEM of a list; TRUE when it was this control's.
BOOL DrawColorControlItem(const ColorDialogView& view, const ColorControl& control, const DRAWITEMSTRUCT* item);

// "download (profile) location" or "download location" of a printer-resident profile.
bool FormatResidentProfileName(const ProfileRef& entry, LPWSTR text, int capacity);
