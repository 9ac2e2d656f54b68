// The device link's language code of the driver's language.
#include <cstring>

#include "devicesession.h"
#include "wstr.h"

namespace {

// The device link's language names, searched in order (case ignored): the languages it names
// itself, then the two-letter language codes, then "Other".
const char* const kVxlkLanguages[] = {
    "Ja", "En", "De", "Fr", "It", "Nl", "Es", "Da", "Cs", "Pt", "Sv", "No", "Fi", "Hu", "El", "Tr", "Zh_Tw",
    "Zh_Cn", "Ko", "Ru", "Hr", "Uk", "Ro", "Sl", "Ar", "Th", "Ms", "Pl",
    "aa", "ab", "af", "am", "as", "ay", "az", "ba", "be", "bg", "bh", "bi", "bn", "bo", "br", "ca", "co", "cy",
    "dz", "eo", "et", "eu", "fa", "fj", "fo", "fy", "ga", "gd", "gl", "gn", "gu", "ha", "he", "hi", "hy", "ia",
    "id", "ie", "ik", "is", "iu", "jw", "ka", "kk", "kl", "km", "kn", "ks", "ku", "ky", "la", "ln", "lo", "lt",
    "lv", "mg", "mi", "mk", "ml", "mn", "mo", "mr", "mt", "my", "na", "ne", "oc", "om", "or", "pa", "ps", "qu",
    "rm", "rn", "rw", "sa", "sd", "sg", "sh", "si", "sk", "sm", "sn", "so", "sq", "sr", "ss", "st", "su", "sw",
    "ta", "te", "tg", "ti", "tk", "tl", "tn", "to", "ts", "tt", "tw", "ug", "ur", "uz", "vi", "vo", "wo", "xh",
    "yi", "yo", "za", "zu",
    "Other",
};
// Ties the table to its 141 entries, so a name dropped or doubled while editing the long list
// stops the build.
static_assert(sizeof kVxlkLanguages / sizeof kVxlkLanguages[0] == 141);

}  // namespace

// The buffer is zeroed over its whole length first, and a null code counts as empty text. Without
// a buffer or a positive length nothing is written.
void FormatVxlkLanguageCodeOf(const char* code, char* buffer, int length) {
  if (!buffer || length <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(length));
  const char* result = code ? code : "";
  // The two Chinese codes carry a hyphen where the table has an underscore, so the search below
  // could not match them. This comparison is case-sensitive.
  if (std::strcmp(result, "ZH-TW") == 0) {
    result = "Zh_Tw";
  } else if (std::strcmp(result, "ZH-CN") == 0) {
    result = "Zh_Cn";
  } else {
    // A match swaps the caller's spelling for the table's, so "HE" leaves as "he" and "PL" as
    // "Pl". Without a match the code passes through as given, such as "EN-US".
    for (const char* name : kVxlkLanguages)
      if (lstrcmpiA(name, result) == 0) {
        result = name;
        break;
      }
  }
  // Copies at most length - 1 characters and ends them with a zero.
  lstrcpynA(buffer, result, length);
}

void FormatVxlkLanguageCode(char* buffer, int length) {
  DeviceSessionContext c = CurrentSessionContext();
  std::string code = c.languageCode ? Utf16ToUtf8(c.languageCode) : std::string();
  FormatVxlkLanguageCodeOf(code.c_str(), buffer, length);
}
