// Resolution of a requested face to an installed one: the family itself, else the substitution
// table, else fontconfig's own best match, else a default family by pitch, family and charset;
// then the face of that family closest in weight and slant, with bold or italic simulated when
// the family has no such face.
#include "qxvfonts.h"
#include "wstr.h"

#include "qxvfontlibs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace qxvfonts {

namespace {

// The families fontconfig's configuration lists for a name, after the name itself.
std::vector<std::string> ConfiguredFamilies(const std::string& utf8) {
  std::vector<std::string> out;
  FcPattern* pat = Fontconfig().FcPatternCreate();
  Fontconfig().FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  Fontconfig().FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcChar8* family = nullptr;
  for (int i = 1; Fontconfig().FcPatternGetString(pat, FC_FAMILY, i, &family) == FcResultMatch; i++)
    out.emplace_back(reinterpret_cast<const char*>(family));
  Fontconfig().FcPatternDestroy(pat);
  return out;
}

// fontconfig's own aliases for a name (its metric-compatible families and the like): the
// families its configuration adds for this name and not for every name.
std::vector<const FaceInfo*> FontconfigAlias(const std::vector<FaceInfo>& cat, const std::u16string& face) {
  static const std::vector<std::string> baseline = ConfiguredFamilies("qxv-no-such-family");
  for (const std::string& f : ConfiguredFamilies(Utf16ToUtf8(face))) {
    if (std::find(baseline.begin(), baseline.end(), f) != baseline.end()) continue;
    auto faces = FamilyFaces(cat, Utf8ToUtf16(f.c_str()));
    if (!faces.empty()) return faces;
  }
  return {};
}

std::vector<const FaceInfo*> DefaultFamily(const std::vector<FaceInfo>& cat, const Request& r) {
  static const char16_t* kJapanese[] = {u"IPAPGothic", u"IPAGothic", nullptr};
  static const char16_t* kSerif[] = {u"Liberation Serif", u"DejaVu Serif", nullptr};
  static const char16_t* kMono[] = {u"Liberation Mono", u"DejaVu Sans Mono", nullptr};
  static const char16_t* kSans[] = {u"Liberation Sans", u"DejaVu Sans", nullptr};
  const char16_t** list = kSans;
  if (r.charset == 128 || r.charset == 134 || r.charset == 136) list = kJapanese;
  else if ((r.pitchAndFamily & 0xF0) == 0x30 || (r.pitchAndFamily & 0x03) == 1) list = kMono;
  else if ((r.pitchAndFamily & 0xF0) == 0x10) list = kSerif;
  for (const char16_t** p = list; *p; p++) {
    auto faces = FamilyFaces(cat, *p);
    if (!faces.empty()) return faces;
  }
  std::vector<const FaceInfo*> any;
  if (!cat.empty()) any = FamilyFaces(cat, cat.front().family);
  return any;
}

bool Supports(const std::vector<const FaceInfo*>& faces, int charset) {
  if (charset == 1 || faces.empty()) return true;
  for (uint8_t c : faces.front()->charsets)
    if (c == charset) return true;
  return false;
}

}  // namespace

Resolved Resolve(const Request& request) {
  Resolved res;
  res.catalogue = Catalogue();
  const std::vector<FaceInfo>& cat = *res.catalogue;
  std::u16string face = request.face;
  if (!face.empty() && face[0] == u'@') face.erase(0, 1);
  std::vector<const FaceInfo*> faces = FamilyFaces(cat, face);
  res.exactFamily = !faces.empty();
  if (faces.empty() && !face.empty())
    for (const std::u16string& s : SubstitutesFor(face)) {
      faces = FamilyFaces(cat, s);
      if (!faces.empty()) break;
    }
  if (faces.empty() && !face.empty()) faces = FontconfigAlias(cat, face);
  // A family that cannot show the asked character set gives way to the default for that set,
  // as a request for a Japanese set with a Western face gets a Japanese face.
  if (faces.empty() || (!res.exactFamily && !Supports(faces, request.charset))) faces = DefaultFamily(cat, request);
  if (faces.empty()) return res;

  int weight = request.weight > 0 ? request.weight : 400;
  const FaceInfo* best = nullptr;
  int bestScore = INT_MAX;
  for (const FaceInfo* f : faces) {
    int score = std::abs(f->weight - weight);
    if (f->italic != request.italic) score += 10000;
    // Between equal scores a lighter face is kept for a normal request (it can be emboldened).
    if (weight >= 600 && f->weight < weight) score += 1;
    // A font file the process added itself wins over an installed face of the same name.
    score *= 2;
    if (!f->privateFont) score += 1;
    if (score < bestScore) {
      best = f;
      bestScore = score;
    }
  }
  res.face = best;
  res.simulateBold = weight >= 600 && best->weight < 600;
  res.simulateItalic = request.italic && !best->italic;
  return res;
}

}  // namespace qxvfonts
