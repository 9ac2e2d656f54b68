// The Device Option page's media-type button and the tray dialog variant it opens.
#pragma once

#include "featurerecord.h"
#include "windows.h"

struct TrayVariantChoice {
  int templateId;  // 0: the model has no tray dialog
  DLGPROC proc;
};
// The template and procedure of the model's "Dlg_MediaType" (types 1 to 4).
const TrayVariantChoice ChooseTrayVariant(const FeatureRecord* record);
// Opens the variant over the page with the page's context; OK marks the sheet changed.
void RunMediaTypeButton(HWND page);
