// Value formatters of the colour settings the device applies: monochrome brightness and
// contrast, source, destination and simulation profiles, colour configuration, tone curve and the
// names of the colour-conversion dialog.
#include <cstring>
#include <string>

#include "valueformatters.h"

namespace {

// Turns the colour settings of a document into the text of named values. ColourFormatters supplies
// the table that pairs each name with a function, and that function reads its setting from the
// ValueCall and writes the text to the call's output buffer. Profiles are stored as codes: some
// codes map to fixed words, others mean that a downloaded profile's name must be read from the
// private block. With c.api set the functions return 0 and write nothing. The same holds without a
// document, except for brightness and contrast, which don't need one.
constexpr int kNameChars = 48;
constexpr int kDownloadNameChars = 40;

// Offsets of the wide names in the private block.
constexpr size_t kColConfIndex = 4686;
// These are byte offsets from the start of DocDMode, so a change to its layout moves the names
// without a compile error. The next offset is 100 bytes on, which leaves room for the 96 bytes (48
// wide characters) that Name reads.
constexpr size_t kToneCurveName = 4786;
constexpr size_t kRgbSourceName = 4886;
constexpr size_t kSelectDestName = 4992;
constexpr size_t kDevLinkImageName = 5090;
constexpr size_t kDevLinkGraphName = 5188;
constexpr size_t kDevLinkTextName = 5286;
constexpr size_t kCcdToneCurveName = 5384;
constexpr size_t kSimulationDownload = 5666;
constexpr size_t kCharRgbDownload = 6026;
constexpr size_t kImageRgbDownload = 6198;
constexpr size_t kGraphRgbDownload = 6370;
constexpr size_t kCharDestDownload = 6548;
constexpr size_t kImageDestDownload = 6720;
constexpr size_t kGraphDestDownload = 6892;

// Copies a fixed window and cuts it at the first null. The string's own terminator stops the
// length count when the field is completely full, and memcpy makes the alignment of the offset
// irrelevant. The document must not be null.
std::u16string WideAt(const DocDMode* d, size_t offset, int chars) {
  std::u16string text((size_t)chars, u'\0');
  std::memcpy(text.data(), reinterpret_cast<const BYTE*>(d) + offset, (size_t)chars * sizeof(WCHAR));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// A name by the call's encoding.
int Name(ValueCall& c, size_t offset) {
  if (c.api || !c.Doc()) return 0;
  std::u16string name = WideAt(c.Doc(), offset, kNameChars);
  int n = (int)name.size();
  return c.utf8 ? WideToUtf8(name.c_str(), n, c.out, c.capacity)
                : WideToCodePage(name.c_str(), n, c.out, c.capacity, CP_ACP);
}

// A profile's download name, always UTF-8.
int Download(ValueCall& c, size_t offset) {
  // There is no null check here: Source, Destination and Simulation test the document before they
  // call this.
  std::u16string name = WideAt(c.Doc(), offset, kDownloadNameChars);
  return WideToUtf8(name.c_str(), (int)name.size(), c.out, c.capacity);
}

// The value comes from c.extra and not from the document, which is why brightness and contrast can
// share this function.
int SignedByte(ValueCall& c) { return c.api ? 0 : c.Number(c.extra); }

struct SourceWord {
  LONG value;
  const char* word;
};
// The search compares values and does not index, so the order of rows is free and gaps between
// codes are allowed.
const SourceWord kSourceWords[] = {
    {0, "DEVICE"},         {128, "AdobeRGB"},    {129, "AppleRGB"},     {130, "CIERGB"},
    {131, "ColorMatchRGB"}, {132, "NTSC1953"},   {133, "PAL"},          {134, "SMPTE_C"},
    {135, "sRGBWin"},      {136, "WideGamutRGB"}, {137, "SMPTE_240M"},  {138, "EFIRGB"},
    {139, "sRGBStandard"}, {140, "ProPhotoRGB"},  {141, "BlueAdjustRGB"},
};

// Codes from 256 up mean a downloaded profile, so its name is read from the given offset. Lower
// codes go through the table: 130 gives "CIERGB", while an unlisted code such as 200, or a
// negative one, gives "sRGB".
int Source(ValueCall& c, LONG value, size_t download) {
  if (c.api || !c.Doc()) return 0;
  if (value >= 256) return Download(c, download);
  for (const SourceWord& w : kSourceWords)
    if (w.value == value) return c.Text(w.word);
  return c.Text("sRGB");
}

// The document is tested here as well as in Source, because the colour field is read from it while
// the arguments are built.
int SourceText(ValueCall& c) { return c.Doc() ? Source(c, c.Doc()->nCharRGBColor, kCharRgbDownload) : 0; }
int SourceImg(ValueCall& c) { return c.Doc() ? Source(c, c.Doc()->nImageRGBColor, kImageRgbDownload) : 0; }
int SourceGraph(ValueCall& c) { return c.Doc() ? Source(c, c.Doc()->nGraphicsRGBColor, kGraphRgbDownload) : 0; }

// Only 0 means automatic. Any other code, negative ones included, is answered with the download
// name.
int Destination(ValueCall& c, LONG value, size_t download) {
  if (c.api || !c.Doc()) return 0;
  return value == 0 ? c.Text("Automatic") : Download(c, download);
}

int DestText(ValueCall& c) { return c.Doc() ? Destination(c, c.Doc()->nCharDestColor, kCharDestDownload) : 0; }
int DestImg(ValueCall& c) { return c.Doc() ? Destination(c, c.Doc()->nImageDestColor, kImageDestDownload) : 0; }
int DestGraph(ValueCall& c) { return c.Doc() ? Destination(c, c.Doc()->nGraphDestColor, kGraphDestDownload) : 0; }

int Simulation(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  static const char* const kWords[] = {"None", "SWOP", "Euroscale", "CommercialPress", "TOYO", "DIC"};
  LONG mode = c.Doc()->nSimProfileMode;
  // Tested before the word table is indexed: 128 and above read a download name, 1 to 5 pick a
  // word (2 gives "Euroscale"), and 0, negative codes and 6 to 127 give "None".
  if (mode >= 128) return Download(c, kSimulationDownload);
  return c.Text(mode >= 1 && mode <= 5 ? kWords[mode] : "None");
}

int ColConf(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  SHORT index;
  // Copied bytewise because the field is reached by a raw offset and not through a typed member.
  std::memcpy(&index, reinterpret_cast<const BYTE*>(c.Doc()) + kColConfIndex, sizeof index);
  return c.Number(index);
}

int ToneCurve(ValueCall& c) {
  if (!c.Doc()) return 0;
  // Grayscale documents keep their tone curve name in a separate field from all other colour
  // modes.
  return Name(c, c.Doc()->nColorMode == COLOR_MODE_GRAYSCALE ? kToneCurveName : kCcdToneCurveName);
}

int RgbSource(ValueCall& c) { return Name(c, kRgbSourceName); }
int SelectDest(ValueCall& c) { return Name(c, kSelectDestName); }
int DevLinkImg(ValueCall& c) { return Name(c, kDevLinkImageName); }
int DevLinkGraph(ValueCall& c) { return Name(c, kDevLinkGraphName); }
int DevLinkText(ValueCall& c) { return Name(c, kDevLinkTextName); }

}  // namespace

// The table is static, so the returned pointer stays valid. No count is returned, so the entry
// with the null name must stay last.
const FormatterEntry* ColourFormatters() {
  static const FormatterEntry table[] = {
      {"ColAdj_Brightness", SignedByte},
      {"ColAdj_Contrast", SignedByte},
      {"ColAdj_DestinationProf_Text", DestText},
      {"ColAdj_DestinationProf_Img", DestImg},
      {"ColAdj_DestinationProf_Graph", DestGraph},
      {"ColAdj_SourceProfile_Text", SourceText},
      {"ColAdj_SourceProfile_Img", SourceImg},
      {"ColAdj_SourceProfile_Graph", SourceGraph},
      {"ColAdj_SimulationProf", Simulation},
      {"ColAdj_ColConf", ColConf},
      {"ColAdj_ToneCrv", ToneCurve},
      {"CCD_RGBSrcProf", RgbSource},
      {"CCD_SelectDestProf", SelectDest},
      {"CCD_RGBDevLink_Img", DevLinkImg},
      {"CCD_RGBDevLink_Graph", DevLinkGraph},
      {"CCD_RGBDevLink_Text", DevLinkText},
      {nullptr, nullptr},
  };
  return table;
}
