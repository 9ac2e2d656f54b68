// The printer's colour resources as a property sheet holds them: the colour lists of colour
// configurations, tone curves, RGB source, destination and device-link profiles, the printer's
// own defaults and the engine screens it offers. The list images are also the unit of the
// per-user registry cache, so the entry and list layouts are byte-exact.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

constexpr int kColorListEntries = 51;     // the fixed entry and 50 of the printer's
constexpr int kColorListNameChars = 48;
constexpr int kColorListIcon = 32515;
constexpr int16_t kColorListFixedNumber = 101;  // numbers above 100 are never checked
constexpr int kColorScreenCount = 8;

#pragma pack(push, 1)

struct ColorListEntry {
  BYTE reserved[36];
  int32_t reserved2;
  int32_t bMarked;  // nonzero: the combo draws the icon before the name
  int16_t nIcon;
  BYTE reserved3[2];
  int16_t nNumber;
  WCHAR szName[kColorListNameChars];
};
static_assert(sizeof(ColorListEntry) == 146);
static_assert(offsetof(ColorListEntry, bMarked) == 40);
static_assert(offsetof(ColorListEntry, nIcon) == 44);
static_assert(offsetof(ColorListEntry, nNumber) == 48);
static_assert(offsetof(ColorListEntry, szName) == 50);

struct ColorResourceList {
  int16_t nLast;  // the last index in use; -1 when empty
  ColorListEntry entries[kColorListEntries];
};
constexpr DWORD kColorListImageBytes = sizeof(ColorListEntry) * kColorListEntries;
static_assert(kColorListImageBytes == 7446);
static_assert(sizeof(ColorResourceList) == 7448);

// Engine-screen availability, in the order image Dot2, Line1, Line2, Stochastic, then text and
// graphics Dot2, Line1, Line2, Stochastic; -2 means the printer lacks the screen.
struct ColorResourceLists {
  int32_t bListsPresent;  // filled from the printer or from the registry cache
  int16_t screens[kColorScreenCount];
  ColorResourceList colorConfigs;
  WCHAR szDefaultColorConfig[kColorListNameChars];
  ColorResourceList toneCurves;
  WCHAR szDefaultToneCurve[kColorListNameChars];
  int16_t nDefaultRgbConversion;
  ColorResourceList rgbSourceProfiles;
  WCHAR szDefaultRgbSourceProfile[kColorListNameChars];
  int16_t nDefaultRenderImage, nDefaultRenderGraphics, nDefaultRenderText;
  int16_t nDefaultDestProfileMethod;
  ColorResourceList destProfiles;
  WCHAR szDefaultDestProfile[kColorListNameChars];
  ColorResourceList devLinkImage;
  ColorResourceList devLinkGraphics;
  ColorResourceList devLinkText;
  WCHAR szDefaultDevLinkImage[kColorListNameChars];
  WCHAR szDefaultDevLinkGraphics[kColorListNameChars];
  WCHAR szDefaultDevLinkText[kColorListNameChars];
  ColorResourceList detailToneCurves;
  int16_t nDefaultReplaceColorMode;  // 1 off, 2 on
};

// The printer's answer to the colour-configuration status request.
struct ColorConfigEntry {
  int32_t nNumber;
  WCHAR szName[128];
};
static_assert(sizeof(ColorConfigEntry) == 260);
struct ToneCurveEntry {
  int32_t nNumber;
  WCHAR szName[512];
};
static_assert(sizeof(ToneCurveEntry) == 1028);

constexpr int kStatusColorConfigs = 8;
constexpr int kStatusProfiles = 50;

struct ColorConfigStatusRecord {
  int32_t nColorConfigs;
  ColorConfigEntry colorConfigs[kStatusColorConfigs];
  int32_t nToneCurves;
  ToneCurveEntry toneCurves[kStatusProfiles];
  int32_t nRgbSourceProfiles;
  WCHAR rgbSourceProfiles[kStatusProfiles][64];
  int32_t nDevLinkProfiles;
  WCHAR devLinkProfiles[kStatusProfiles][64];
  int32_t nDestProfiles;
  WCHAR destProfiles[kStatusProfiles][64];
  WCHAR szDefaultToneCurve[512];
  int32_t nDefaultDestProfileMethod;
  int32_t nDefaultReplaceColorMode;
  WCHAR szDefaultRgbSourceProfile[128];
  // The renderings stand in the order images, text, graphics.
  int32_t nDefaultRenderImage;
  int32_t nDefaultRenderText;
  int32_t nDefaultRenderGraphics;
  int32_t nDefaultRgbConversion;
  WCHAR szDefaultDestProfile[128];
  WCHAR szDefaultColorConfig[128];
  WCHAR szDefaultDevLinkImage[128];
  WCHAR szDefaultDevLinkText[128];
  WCHAR szDefaultDevLinkGraphics[128];
  int32_t screens[kColorScreenCount];
};
static_assert(offsetof(ColorConfigStatusRecord, colorConfigs) == 4);
static_assert(offsetof(ColorConfigStatusRecord, nToneCurves) == 2084);
static_assert(offsetof(ColorConfigStatusRecord, toneCurves) == 2088);
static_assert(offsetof(ColorConfigStatusRecord, nRgbSourceProfiles) == 53488);
static_assert(offsetof(ColorConfigStatusRecord, rgbSourceProfiles) == 53492);
static_assert(offsetof(ColorConfigStatusRecord, nDevLinkProfiles) == 59892);
static_assert(offsetof(ColorConfigStatusRecord, devLinkProfiles) == 59896);
static_assert(offsetof(ColorConfigStatusRecord, nDestProfiles) == 66296);
static_assert(offsetof(ColorConfigStatusRecord, destProfiles) == 66300);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultToneCurve) == 72700);
static_assert(offsetof(ColorConfigStatusRecord, nDefaultDestProfileMethod) == 73724);
static_assert(offsetof(ColorConfigStatusRecord, nDefaultReplaceColorMode) == 73728);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultRgbSourceProfile) == 73732);
static_assert(offsetof(ColorConfigStatusRecord, nDefaultRenderImage) == 73988);
static_assert(offsetof(ColorConfigStatusRecord, nDefaultRenderText) == 73992);
static_assert(offsetof(ColorConfigStatusRecord, nDefaultRenderGraphics) == 73996);
static_assert(offsetof(ColorConfigStatusRecord, nDefaultRgbConversion) == 74000);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultDestProfile) == 74004);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultColorConfig) == 74260);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultDevLinkImage) == 74516);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultDevLinkText) == 74772);
static_assert(offsetof(ColorConfigStatusRecord, szDefaultDevLinkGraphics) == 75028);
static_assert(offsetof(ColorConfigStatusRecord, screens) == 75284);
static_assert(sizeof(ColorConfigStatusRecord) == 75316);

#pragma pack(pop)
