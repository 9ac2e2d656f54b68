// The motifs of picturegen: what each picture of the resource libraries shows. Simple pictures are
// rows of unit-square shape operations (kShapes); the families that depend on arguments (sheets,
// page contents, page numbers, finishing marks, list pictures) are functions (kFamilies).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"

namespace picgen {
namespace {

using Args = std::vector<std::string>;

const Rgb kRed{200, 32, 32}, kAmber{224, 160, 0}, kDark{40, 40, 40};

// Moves the colour 60% of the way to white, so a channel of 40 becomes 169.
Rgb Light(Rgb c) { return Mix(c, kWhite, 0.6); }

// Shape operations in the unit square: "R<c> u0 v0 u1 v1" box, "F<c> ..." frame, "L<c> u0 v0 u1 v1
// t" line of thickness t, "C<c> u v r" disc, "O<c> u v r0 r1" ring, "T<c> au av bu bv cu cv"
// triangle, joined by ';'. Colours: c the row's colour, l its light form, w white, d dark, g grey,
// r red, y amber.
bool RunShapes(const std::string& ops, Canvas& c, Rgb colour, std::string* why) {
  // The operations are painted in order, so later shapes lie over earlier ones. An empty text
  // draws nothing and succeeds, as "state:none" needs. After a failure the canvas keeps the shapes
  // painted before the bad one.
  std::stringstream all(ops);
  for (std::string op; std::getline(all, op, ';');) {
    std::istringstream in(op);
    std::string head;
    // The shape letter and the colour letter have to stand together as one word: "Rc" is read, "R
    // c" is rejected.
    if (!(in >> head) || head.size() != 2) {
      *why = "bad shape " + op;
      return false;
    }
    Rgb k;
    switch (head[1]) {
      case 'c': k = colour; break;
      case 'l': k = Light(colour); break;
      case 'w': k = kWhite; break;
      case 'd': k = kDark; break;
      case 'g': k = kGrey; break;
      case 'r': k = kRed; break;
      case 'y': k = kAmber; break;
      default: *why = "bad shape colour " + op; return false;
    }
    std::vector<double> n;
    // Reading stops at the first word that is not a number, so a typing error among the numbers
    // leaves too few of them and the count below rejects the shape.
    for (double v; in >> v;) n.push_back(v);
    // The final 6 is for triangles, but letters other than R, F, L, C and O get it too. Such a
    // letter followed by six numbers passes the count and is rejected by the default of the switch
    // below.
    const size_t want = head[0] == 'R' || head[0] == 'F' ? 4 : head[0] == 'L' ? 5 : head[0] == 'C' ? 3 : head[0] == 'O' ? 4 : 6;
    if (n.size() != want) {
      *why = "bad shape " + op;
      return false;
    }
    switch (head[0]) {
      case 'R': c.URect(n[0], n[1], n[2], n[3], k); break;
      case 'F': c.UFrame(n[0], n[1], n[2], n[3], k); break;
      // The thickness stands last in the text and also comes after the colour in the call, which
      // is why n[4] follows k.
      case 'L': c.ULine(n[0], n[1], n[2], n[3], k, n[4]); break;
      case 'C': c.UDisc(n[0], n[1], n[2], k); break;
      case 'O': c.URing(n[0], n[1], n[2], n[3], k); break;
      case 'T': c.UTri(n[0], n[1], n[2], n[3], n[4], n[5], k); break;
      default: *why = "bad shape " + op; return false;
    }
  }
  return true;
}

// Pictures that are shapes alone, by their whole motif text.
const std::map<std::string, std::string> kShapes = {
    {"info", "Cc .5 .5 .47;Rw .40 .18 .50 .30;Rw .40 .38 .50 .82"},
    {"warning", "Tc .5 .05 .95 .92 .05 .92;Rw .44 .35 .56 .65;Rw .44 .72 .56 .82"},
    {"stop", "Cc .5 .5 .47;Rw .2 .42 .8 .58"},
    {"note", "Cc .5 .5 .47;Rw .42 .18 .58 .58;Rw .42 .66 .58 .80"},
    {"forbidden", "Oc .5 .5 .36 .48;Lc .2 .8 .8 .2 .12"},
    {"updown", "Tc .5 .05 .85 .40 .15 .40;Rc .40 .38 .60 .62;Tc .5 .95 .85 .60 .15 .60"},
    {"portrait", "Rw .22 .06 .78 .94;Fd .22 .06 .78 .94;Lc .32 .25 .68 .25 .06;Lc .32 .45 .68 .45 .06;Lc .32 .65 .60 .65 .06"},
    {"landscape", "Rw .06 .22 .94 .78;Fd .06 .22 .94 .78;Lc .16 .38 .84 .38 .06;Lc .16 .58 .70 .58 .06"},
    {"blank", "Rw .22 .06 .78 .94;Fd .22 .06 .78 .94"},
    {"double", "Rw .32 .04 .88 .80;Fd .32 .04 .88 .80;Lc .40 .2 .80 .2 .06;Rw .12 .20 .68 .96;Fd .12 .20 .68 .96;"
               "Lc .20 .40 .60 .40 .06;Lc .20 .60 .60 .60 .06"},
    {"tab-blank", "Rw .16 .06 .72 .94;Fd .16 .06 .72 .94;Rc .72 .20 .88 .44"},
    {"tab-printed", "Rw .16 .06 .72 .94;Fd .16 .06 .72 .94;Lc .24 .3 .64 .3 .06;Lc .24 .5 .64 .5 .06;Rc .72 .20 .88 .44"},
    {"feed-long", "Rw .22 .30 .78 .98;Fd .22 .30 .78 .98;Tc .5 0 .80 .28 .20 .28"},
    {"feed-short", "Rw .06 .48 .94 .98;Fd .06 .48 .94 .98;Tc .5 0 .80 .28 .20 .28"},
    {"tray-portrait", "Rw .30 .04 .70 .70;Fd .30 .04 .70 .70;Rc .04 .70 .96 .94"},
    {"tray-landscape", "Rw .12 .30 .88 .70;Fd .12 .30 .88 .70;Rc .04 .70 .96 .94"},
    {"arrow-up", "Tc .5 .15 .90 .75 .10 .75"},
    {"arrow-down", "Tc .10 .25 .90 .25 .5 .85"},
    {"arrow-swap", "Tc .55 .05 .95 .28 .55 .50;Rc .10 .20 .55 .36;Tc .45 .50 .05 .72 .45 .95;Rc .45 .64 .90 .80"},
    {"mark-left", "Rd .10 .10 .90 .90;Rw .18 .18 .82 .82;Rc .18 .18 .50 .82"},
    {"mark-right", "Rd .10 .10 .90 .90;Rw .18 .18 .82 .82;Rc .50 .18 .82 .82"},
    {"folder-tab", "Rc .08 .14 .50 .32;Rd .04 .30 .96 .92;Rl .10 .36 .90 .86"},
    {"gear", "Oc .5 .5 .16 .40;Oc .5 .5 .38 .49"},
    {"mytab", "Rc .06 .16 .44 .34;Rd .04 .30 .96 .94;Rw .10 .36 .90 .88;Rc .16 .44 .46 .58;Rc .54 .44 .84 .58;Rl .16 .64 .46 .80;"
              "Rl .54 .64 .84 .80"},
    {"dot", "Cc .5 .5 .45"},
    {"full", ""},
    {"chipmask", "Rd .12 .12 .88 .88"},
    {"tabsheet", "Rd 0 0 .875 1;Rd .875 0 1 1"},
    {"outpaper", "Rw .25 .05 .95 .80;Fd .25 .05 .95 .80;Tc .05 .70 .40 .50 .40 .95"},
    {"feed", "Rw .25 .15 .75 .95;Fd .25 .15 .75 .95;Tc .5 .02 .70 .14 .30 .14;Lc .5 .14 .5 .4 .06"},
    {"kind:printer", "Rd .15 .45 .85 .80;Rw .25 .20 .75 .45;Fd .25 .20 .75 .45;Rc .30 .62 .70 .72"},
    {"kind:user", "Cc .5 .30 .18;Tc .15 .95 .85 .95 .5 .50;Cc .5 .62 .22"},
    {"sort:up", "Tc .5 .25 .85 .75 .15 .75"},
    {"sort:down", "Tc .15 .25 .85 .25 .5 .75"},
    {"state:none", ""},
    {"state:off", "Rw .1 .1 .9 .9;Fd .1 .1 .9 .9"},
    {"state:on", "Rw .1 .1 .9 .9;Fd .1 .1 .9 .9;Lc .22 .50 .42 .72 .14;Lc .42 .72 .80 .26 .14"},
    {"cropcentre:v", "Ld .5 0 .5 1 .1;Ld .2 .5 .8 .5 .1"},
    {"cropcentre:h", "Ld 0 .5 1 .5 .1;Ld .5 .2 .5 .8 .1"},
    {"position:top", "Rw .2 .05 .8 .95;Fd .2 .05 .8 .95;Rc .28 .10 .72 .30"},
    {"position:centre", "Rw .2 .05 .8 .95;Fd .2 .05 .8 .95;Rc .28 .40 .72 .60"},
    {"position:back", "Rw .2 .05 .8 .95;Fd .2 .05 .8 .95;Rc .28 .70 .72 .90"},
    {"effect:text", "Rw .12 .2 .88 .8;Fd .12 .2 .88 .8;Lc .25 .4 .75 .4 .1;Lc .25 .6 .65 .6 .1"},
    {"effect:background", "Rl .12 .2 .88 .8;Fd .12 .2 .88 .8;Lw .25 .4 .75 .4 .1;Lw .25 .6 .65 .6 .1"},
    {"placement:front", "Rw .30 .08 .90 .72;Fd .30 .08 .90 .72;Rc .10 .28 .70 .92;Fd .10 .28 .70 .92"},
    {"placement:back", "Rc .30 .08 .90 .72;Fd .30 .08 .90 .72;Rw .10 .28 .70 .92;Fd .10 .28 .70 .92"},
    {"angle:45", "Rw .1 .1 .9 .9;Fd .1 .1 .9 .9;Lc .25 .75 .75 .25 .1"},
    {"angle:0", "Rw .1 .1 .9 .9;Fd .1 .1 .9 .9;Lc .2 .5 .8 .5 .1"},
    {"angle:-45", "Rw .1 .1 .9 .9;Fd .1 .1 .9 .9;Lc .25 .25 .75 .75 .1"},
    {"ohppic:blank", "Rl .15 .10 .75 .70;Fd .15 .10 .75 .70;Rw .30 .30 .90 .90;Fd .30 .30 .90 .90"},
    {"ohppic:printed", "Rl .15 .10 .75 .70;Fd .15 .10 .75 .70;Rw .30 .30 .90 .90;Fd .30 .30 .90 .90;Lc .38 .5 .82 .5 .06;Lc .38 .7 .82 .7 .06"},
    {"mark:lock", "Rc .55 .62 .95 .95;Oc .75 .58 .08 .14"},
    {"mark:tandem", "Rd .05 .70 .40 .95;Rd .60 .70 .95 .95;Ld .40 .82 .60 .82 .06"},
    {"mark:clock", "Cw .75 .75 .22;Oc .75 .75 .16 .22;Lc .75 .75 .75 .62 .05;Lc .75 .75 .85 .75 .05"},
};

// The glyphs of the 32 by 32 icons (the summary panel and the large list pictures), drawn in white
// on a rounded square of the row's colour.
const std::map<std::string, std::string> kGlyphs = {
    {"printer", "Rw .22 .46 .78 .72;Rw .32 .26 .68 .46;Rw .32 .66 .68 .80"},
    {"form", "Rw .28 .20 .72 .80;Rc .36 .32 .64 .44;Rc .36 .52 .64 .56;Rc .36 .62 .58 .66"},
    {"box", "Rw .22 .36 .78 .78;Rc .30 .44 .70 .70;Rw .18 .26 .82 .38"},
    {"box2", "Rw .22 .36 .78 .78;Rc .30 .44 .70 .70;Rw .18 .26 .82 .38;Rw .44 .50 .56 .64"},
    {"proof", "Rw .26 .20 .70 .80;Ow .62 .62 .10 .16;Lw .70 .70 .82 .82 .08"},
    {"proof2", "Rw .26 .20 .70 .80;Ow .62 .62 .10 .16;Lw .70 .70 .82 .82 .08;Rc .32 .28 .60 .34"},
    {"hold", "Rw .30 .22 .42 .78;Rw .58 .22 .70 .78"},
    {"lock", "Rw .28 .46 .72 .80;Ow .5 .46 .12 .20"},
    {"clock", "Ow .5 .5 .24 .32;Lw .5 .5 .5 .30 .06;Lw .5 .5 .64 .5 .06"},
    {"disk", "Rw .20 .30 .80 .70;Cc .66 .5 .06"},
    {"mail", "Rw .18 .30 .82 .70;Lc .18 .30 .5 .52 .05;Lc .82 .30 .5 .52 .05"},
    {"share", "Cw .30 .5 .10;Cw .70 .28 .10;Cw .70 .72 .10;Lw .30 .5 .70 .28 .05;Lw .30 .5 .70 .72 .05"},
    {"scan", "Rw .20 .50 .80 .74;Rw .26 .30 .74 .44"},
    {"shift", "Rw .30 .22 .66 .78;Tw .70 .5 .84 .38 .84 .62"},
    {"chapter", "Rw .22 .22 .46 .78;Rw .54 .22 .78 .78;Rc .54 .22 .62 .40"},
    {"loop", "Ow .5 .5 .18 .28;Tw .66 .18 .82 .30 .62 .34"},
    {"none", "Rw .30 .22 .70 .78"},
    {"centrestaple", "Rw .22 .22 .78 .78;Rc .46 .22 .54 .78;Rw .44 .34 .56 .40;Rw .44 .60 .56 .66"},
    {"centrestapletrim", "Rw .22 .22 .74 .78;Rc .46 .22 .54 .78;Rw .44 .34 .56 .40;Rw .44 .60 .56 .66;Lw .80 .18 .80 .82 .04"},
    {"perfect", "Rw .20 .24 .80 .76;Rc .46 .24 .54 .76;Rw .46 .18 .54 .24"},
    {"perfect2", "Rw .20 .24 .80 .76;Rc .46 .24 .54 .76;Rc .26 .32 .40 .40"},
    {"ohp", "Rw .20 .22 .62 .70;Rl .38 .36 .80 .82"},
    {"ohp2", "Rw .20 .22 .62 .70;Rl .38 .36 .80 .82;Rc .46 .50 .72 .54"},
    {"watermark", "Rw .24 .18 .76 .82;Lc .30 .74 .70 .26 .08"},
    {"watermark2", "Rw .24 .18 .76 .82;Ll .30 .74 .70 .26 .08"},
    {"overlay", "Rw .20 .20 .62 .66;Rl .38 .36 .80 .82;Fw .38 .36 .80 .82"},
    {"overlaycreate", "Rw .20 .20 .62 .66;Rl .38 .36 .80 .82;Fw .38 .36 .80 .82;Tw .16 .70 .30 .84 .16 .84"},
    {"overlaywm", "Rw .20 .20 .62 .66;Rl .38 .36 .80 .82;Fw .38 .36 .80 .82;Lc .42 .78 .76 .42 .06"},
    {"overlaycreatewm", "Rw .20 .20 .62 .66;Rl .38 .36 .80 .82;Lc .42 .78 .76 .42 .06;Tw .16 .70 .30 .84 .16 .84"},
    {"protect", "Tw .5 .16 .80 .28 .5 .84;Tw .5 .16 .20 .28 .5 .84;Rc .46 .30 .54 .62"},
    {"protect2", "Tw .5 .16 .80 .28 .5 .84;Tw .5 .16 .20 .28 .5 .84;Lc .32 .40 .68 .40 .05;Lc .34 .54 .66 .54 .05"},
    {"guard", "Tw .5 .16 .80 .28 .5 .84;Tw .5 .16 .20 .28 .5 .84"},
    {"guardkey", "Ow .38 .5 .08 .16;Rw .52 .46 .84 .54;Rw .74 .54 .80 .64"},
    {"repeat", "Rw .20 .24 .56 .54;Rw .44 .46 .80 .76;Fc .44 .46 .80 .76"},
    {"user", "Cw .5 .34 .14;Tw .22 .84 .78 .84 .5 .50"},
    {"account", "Rw .20 .30 .80 .76;Rc .28 .40 .44 .50;Rc .52 .40 .72 .50;Rc .28 .56 .72 .66"},
    {"stamp", "Rw .26 .18 .74 .82"},
    {"stamppage", "Rw .26 .18 .74 .82;Rc .52 .66 .68 .76"},
    {"stampdate", "Rw .26 .18 .74 .82;Rc .32 .24 .52 .32"},
    {"stampboth", "Rw .26 .18 .74 .82;Rc .32 .24 .52 .32;Rc .52 .66 .68 .76"},
    {"crop", "Rl .30 .30 .70 .70;Lw .18 .30 .30 .30 .05;Lw .30 .18 .30 .30 .05;Lw .70 .70 .82 .70 .05;Lw .70 .70 .70 .82 .05"},
    {"fold:half", "Rw .24 .22 .76 .78;Lc .5 .22 .5 .78 .05"},
    {"fold:z", "Lw .20 .30 .40 .70 .07;Lw .40 .70 .60 .30 .07;Lw .60 .30 .80 .70 .07"},
    {"fold:letterin", "Rw .20 .30 .80 .70;Lc .40 .30 .40 .70 .05;Lc .60 .30 .60 .70 .05"},
    {"fold:letterout", "Lw .20 .70 .40 .30 .07;Lw .40 .30 .60 .70 .07;Lw .60 .70 .80 .30 .07"},
    {"fold:gate", "Rw .20 .30 .80 .70;Lc .35 .30 .35 .70 .05;Lc .65 .30 .65 .70 .05"},
    {"fold:double", "Rw .20 .30 .80 .70;Lc .5 .30 .5 .70 .05;Lc .35 .30 .35 .70 .04"},
    {"fold:quarter", "Rw .20 .20 .80 .80;Lc .5 .20 .5 .80 .05;Lc .20 .5 .80 .5 .05"},
    {"fold:cross", "Rw .20 .20 .80 .80;Lc .20 .20 .80 .80 .05;Lc .20 .80 .80 .20 .05"},
    {"fold:accordion", "Lw .16 .30 .30 .70 .06;Lw .30 .70 .44 .30 .06;Lw .44 .30 .58 .70 .06;Lw .58 .70 .72 .30 .06;"
                       "Lw .72 .30 .86 .70 .06"},
    {"fold:zhalf", "Rw .20 .36 .80 .64;Lw .30 .24 .50 .76 .06"},
    {"fold:zthird", "Rw .20 .36 .80 .64;Lw .50 .24 .70 .76 .06"},
    {"fold:roll", "Ow .5 .5 .16 .26;Lw .5 .76 .82 .76 .06"},
    {"fold:open", "Lw .20 .70 .50 .40 .07;Lw .50 .40 .80 .70 .07"},
    {"fold:trimfold", "Rw .24 .22 .76 .78;Lc .5 .22 .5 .78 .05;Lw .82 .18 .82 .82 .04"},
    {"fold:trimfoldtrim", "Rw .24 .22 .70 .78;Lc .47 .22 .47 .78 .05;Lw .78 .18 .78 .82 .04;Lw .18 .84 .82 .84 .04"},
    {"fold:saddle", "Rw .22 .22 .78 .78;Lc .5 .22 .5 .78 .05;Rc .46 .40 .54 .46"},
    {"fold:saddletrim", "Rw .22 .22 .74 .78;Lc .48 .22 .48 .78 .05;Rc .44 .40 .52 .46;Lw .80 .18 .80 .82 .04"},
    {"fold:none", "Rw .30 .22 .70 .78"},
    {"perfect:off", "Rw .20 .24 .80 .76;Rc .46 .24 .54 .76"},
};

// Separates the glyph name from the off flag, paints the plate and runs the glyph's shapes over
// it. The glyph gets the plate's colour as its row colour, so its 'c' shapes look like openings
// cut into the white parts.
bool Badge(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // a rounded square, the glyph in white, a grey square with a slash for a setting that is off
  bool off = false;
  std::string glyph;
  for (const std::string& p : a) {
    // This is a prefix test, so an argument that starts with "off" sets the flag and stays out of
    // the name. The other arguments are joined again with ':', as glyph names may contain one: the
    // arguments fold, z, off give "fold:z" with the flag set.
    if (p.rfind("off", 0) == 0) off = true;
    else glyph += (glyph.empty() ? "" : ":") + p;
  }
  Rgb base = off ? kGrey : colour;
  // Two crossing boxes make the rounded corners. At 32 by 32 the first covers columns 3 to 28 and
  // rows 1 to 30, the second columns 1 to 30 and rows 3 to 28, so a square of 2 by 2 pixels stays
  // uncovered in each corner.
  c.URect(.08, .04, .92, .96, base);
  c.URect(.04, .08, .96, .92, base);
  // Without arguments the bare plate is the whole picture.
  if (a.empty()) return true;
  auto g = kGlyphs.find(glyph);
  // When the joined name has no glyph of its own, the first argument alone decides, so further
  // arguments may be added without a table entry for each combination.
  if (g == kGlyphs.end()) g = kGlyphs.find(a[0]);
  if (g == kGlyphs.end()) {
    *why = "unknown glyph " + glyph;
    return false;
  }
  // The shapes take base rather than colour; otherwise the openings in a grey plate would show the
  // row's colour.
  if (!RunShapes(g->second, c, base, why)) return false;
  // The slash comes last so that it crosses the glyph.
  if (off) c.ULine(.16, .84, .84, .16, kDark, .08);
  return true;
}

// A white sheet of paper with a dark outline inside a box of the canvas.
void Paper(Canvas& c, int x0, int y0, int x1, int y1) {
  c.Rect(x0, y0, x1, y1, kWhite);
  c.Frame(x0, y0, x1, y1, kOutline);
}

// Text lines and a picture block on a page, in the row's colour; a turned page has them upside down.
void PageContent(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, double scale, bool turned) {
  int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // Content keeps one pixel away from the edge of its box, so a box less than 3 pixels wide or
  // high has no room for it. Small grid cells end here without an error.
  if (w < 3 || h < 3) return;
  double cx = x0 + w / 2.0, cy = y0 + h / 2.0;
  // Positions are scaled about the centre of the box, so zooming keeps the content centred. In a
  // box 40 wide at x0 = 0, u = 0.16 with scale 1.3 gives 20 - 0.34 * 40 * 1.3 = 2.32, which is
  // column 2.
  auto sx = [&](double u) { return (int)std::lround(cx + (u - 0.5) * w * scale); };
  auto sy = [&](double v) { return (int)std::lround(cy + (v - 0.5) * h * scale); };
  // The content gets its own canvas so that it can be turned without turning what c already holds.
  Canvas page(w, h);
  auto put = [&](int x, int y, Rgb k) {
    // Content scaled above 1 can reach past the box; this cuts it off one pixel inside.
    if (x >= x0 + 1 && x <= x1 - 1 && y >= y0 + 1 && y <= y1 - 1) page.Put(x - x0, y - y0, k);
  };
  // the picture block
  for (int y = sy(0.14); y <= sy(0.42); ++y)
    for (int x = sx(0.16); x <= sx(0.60); ++x) put(x, y, colour);
  // text lines
  Rgb text = Mix(colour, kDark, 0.5);
  // The last line stops at 0.62 instead of 0.84, like the end of a paragraph. It also makes a
  // turned page easy to recognise.
  for (double v : {0.52, 0.64, 0.76, 0.88})
    for (int x = sx(0.16); x <= sx(v == 0.88 ? 0.62 : 0.84); ++x) put(x, sy(v), text);
  // The turn has to come after the drawing and before the copy.
  if (turned) page.Turn();
  // Just the covered pixels are copied, so the paper and lines already on c show between the text
  // lines.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (page.Covered(x, y)) c.Put(x0 + x, y0 + y, page.At(x, y));
}

// The columns and rows of the N-in-1 grid of one part of a sheet.
void Grid(int pages, bool wide, int* cols, int* rows) {
  *cols = *rows = 1;
  // Two pages lie side by side on a wide part and one above the other on a tall one; six make 3 by
  // 2 or 2 by 3. Other counts not listed, 1 among them, leave a single cell.
  switch (pages) {
    case 2: (wide ? *cols : *rows) = 2; break;
    case 4: *cols = *rows = 2; break;
    case 6: *cols = wide ? 3 : 2, *rows = wide ? 2 : 3; break;
    case 9: *cols = *rows = 3; break;
    case 16: *cols = *rows = 4; break;
    default: break;
  }
}

// The corners are inclusive, so the width is x1 - x0 + 1. The flag asks for the content of this
// part upside down.
struct Part {
  int x0, y0, x1, y1;
  bool turned;
};

// The parts of a sheet by layout: one, two halves (across the longer side), or four quarters.
std::vector<Part> Parts(const std::string& form, int w, int h, bool* ok) {
  *ok = true;
  // A square sheet counts as wide and is split into a left and a right half.
  const bool wide = w >= h;
  std::vector<Part> parts;
  if (form == "plain" || form == "whole") {
    parts.push_back({0, 0, w - 1, h - 1, false});
  } else if (form == "split" || form == "turnfirst" || form == "turnsecond") {
    // The first half ends one pixel before the second begins, and an odd pixel goes to the second:
    // a width of 121 gives columns 0 to 59 and 60 to 120.
    if (wide) parts = {{0, 0, w / 2 - 1, h - 1, false}, {w / 2, 0, w - 1, h - 1, false}};
    else parts = {{0, 0, w - 1, h / 2 - 1, false}, {0, h / 2, w - 1, h - 1, false}};
    // The first part is the left or upper one, the second the right or lower one.
    if (form == "turnfirst") parts[0].turned = true;
    if (form == "turnsecond") parts[1].turned = true;
  } else if (form == "quarter") {
    parts = {{0, 0, w / 2 - 1, h / 2 - 1, false}, {w / 2, 0, w - 1, h / 2 - 1, false},
             {0, h / 2, w / 2 - 1, h - 1, false}, {w / 2, h / 2, w - 1, h - 1, false}};
  } else {
    *ok = false;
  }
  return parts;
}

// The whole text has to be a decimal number: "3x" and empty text fail. A sign is accepted, so
// callers that need a range check it themselves. The flag is written on success as well as on
// failure; a second call with the same flag would hide an earlier error, which is why callers that
// read two numbers use ok2.
int Number(const std::string& s, bool* ok) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  *ok = !s.empty() && *end == 0;
  return (int)v;
}

// content:PAGES:FORM:ZOOM:KIND, the pages of one sheet as the preview shows them.
bool Content(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // Each step runs only if the one before it succeeded, so a[0] and a[1] are not touched unless
  // there are four arguments.
  bool ok = a.size() == 4;
  int pages = ok ? Number(a[0], &ok) : 0;
  std::vector<Part> parts = ok ? Parts(a[1], c.w, c.h, &ok) : std::vector<Part>();
  if (!ok || (a[2] != "n" && a[2] != "up" && a[2] != "down") || (a[3] != "c" && a[3] != "m")) {
    *why = "content takes pages, layout, zoom and kind";
    return false;
  }
  // "up" and "down" change the size of the content within each page, not the grid.
  const double scale = a[2] == "up" ? 1.3 : a[2] == "down" ? 0.72 : 1.0;
  // Kind "m" moves the ink halfway to grey: a channel of 0 becomes 75. Kind "c" keeps the row's
  // colour.
  const Rgb ink = a[3] == "c" ? colour : Mix(colour, kGrey, 0.5);
  // On a new canvas this makes the whole sheet white and covered, so the picture is opaque between
  // the content too.
  c.Fill(kWhite);
  for (const Part& p : parts) {
    int cols, rows;
    // The grid follows the shape of the part, not of the sheet. A split sheet of 120 by 100 has
    // parts of 60 by 100, which are tall, so two pages are stacked in each.
    Grid(pages, p.x1 - p.x0 >= p.y1 - p.y0, &cols, &rows);
    int pw = p.x1 - p.x0 + 1, ph = p.y1 - p.y0 + 1;
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k) {
        // Multiplying before dividing makes the cells meet without gaps: a width of 100 in three
        // columns gives 0 to 32, 33 to 65 and 66 to 99.
        int x0 = p.x0 + pw * k / cols, x1 = p.x0 + pw * (k + 1) / cols - 1;
        int y0 = p.y0 + ph * r / rows, y1 = p.y0 + ph * (r + 1) / rows - 1;
        // A single page needs no dividing frame.
        if (pages > 1) c.Frame(x0, y0, x1, y1, kPale);
        // The box is drawn in by one pixel so that the content stays off the frame, whether or not
        // one was drawn.
        PageContent(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, ink, scale, p.turned);
      }
  }
  return true;
}

// border:PAGES:FORM:ORIENTATION, the lines between the pages, drawn over the content with SRCAND.
bool Border(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 3;
  int pages = ok ? Number(a[0], &ok) : 0;
  // The same Parts and Grid as in Content are used, so that these lines fall where that picture
  // divides its pages. A change of the layout in one has to be made in both.
  std::vector<Part> parts = ok ? Parts(a[1], c.w, c.h, &ok) : std::vector<Part>();
  if (!ok) {
    *why = "border takes pages, layout and orientation";
    return false;
  }
  // White leaves the pixels below unchanged under SRCAND, so only the lines take effect.
  c.Fill(kWhite);
  for (const Part& p : parts) {
    int cols, rows;
    Grid(pages, p.x1 - p.x0 >= p.y1 - p.y0, &cols, &rows);
    int pw = p.x1 - p.x0 + 1, ph = p.y1 - p.y0 + 1;
    c.Frame(p.x0, p.y0, p.x1, p.y1, Mix(colour, kDark, 0.4));
    // Counting starts at 1 because the frame has already drawn the outer edges. The lines lie on
    // the first column of the next cell: 33 and 66 for a width of 100 and three columns.
    for (int k = 1; k < cols; ++k) c.Line(p.x0 + pw * k / cols, p.y0, p.x0 + pw * k / cols, p.y1, colour);
    for (int r = 1; r < rows; ++r) c.Line(p.x0, p.y0 + ph * r / rows, p.x1, p.y0 + ph * r / rows, colour);
  }
  return true;
}

// frame:KIND[:DIRECTION], the frame of the printed area, drawn with SRCAND.
bool FrameMotif(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty() || (a[0] != "1" && a[0] != "2" && a[0] != "3")) {
    *why = "frame takes the kind 1, 2 or 3";
    return false;
  }
  // The white ground has no effect when combined with SRCAND, and makes the picture a frame on
  // white when it is shown alone.
  c.Fill(kWhite);
  c.Frame(0, 0, c.w - 1, c.h - 1, colour);
  // Kind 2 without a direction, or with another word, gets the outline alone. Kind 3 has both
  // centre lines and needs no direction.
  if (a[0] == "2" && a.size() > 1 && a[1] == "v") c.Dashed(c.w / 2, 0, c.w / 2, c.h - 1, colour);
  if (a[0] == "2" && a.size() > 1 && a[1] == "h") c.Dashed(0, c.h / 2, c.w - 1, c.h / 2, colour);
  if (a[0] == "3") {
    c.Dashed(c.w / 2, 0, c.w / 2, c.h - 1, colour);
    c.Dashed(0, c.h / 2, c.w - 1, c.h / 2, colour);
  }
  return true;
}

// sheet:RIGHT:BOTTOM, a sheet whose shadow strips are RIGHT and BOTTOM pixels wide.
bool Sheet(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // Each number has its own flag, because Number would overwrite the failure of the first with the
  // success of the second.
  bool ok = a.size() == 2, ok2 = true;
  int r = ok ? Number(a[0], &ok) : 0, b = ok ? Number(a[1], &ok2) : 0;
  if (!ok || !ok2) {
    *why = "sheet takes the right and bottom insets";
    return false;
  }
  // The shadow is a full rectangle and the paper then covers most of it. With insets of 4 on 100
  // by 100 the shadow starts at (2, 2) and the paper ends at 95, leaving strips 4 pixels wide that
  // begin 2 pixels down and 2 pixels in. An inset of 0 starts the shadow at 0 on that axis.
  if (r || b) c.Rect(std::min(2, r), std::min(2, b), c.w - 1, c.h - 1, Mix(colour, kWhite, 0.35));
  Paper(c, 0, 0, c.w - 1 - r, c.h - 1 - b);
  return true;
}

// spread:RIGHT:BOTTOM, a perfect-bound sheet with its cover strips.
bool Spread(const Args& a, Canvas& c, Rgb, std::string* why) {
  bool ok = a.size() == 2, ok2 = true;
  int r = ok ? Number(a[0], &ok) : 0, b = ok ? Number(a[1], &ok2) : 0;
  if (!ok || !ok2) {
    *why = "spread takes the right and bottom strips";
    return false;
  }
  // The cover has a fixed colour here, the same as in PbCover, and does not follow the row's
  // colour.
  const Rgb cover{206, 176, 120};
  // The right strip stops above the bottom one, which runs across the full width, so the corner
  // belongs to the bottom strip. The comma keeps both calls under the condition.
  if (r) c.Rect(c.w - r, 0, c.w - 1, c.h - 1 - b, cover), c.Frame(c.w - r, 0, c.w - 1, c.h - 1 - b, kOutline);
  if (b) c.Rect(0, c.h - b, c.w - 1, c.h - 1, cover), c.Frame(0, c.h - b, c.w - 1, c.h - 1, kOutline);
  Paper(c, 0, 0, c.w - 1 - r, c.h - 1 - b);
  return true;
}

// poster:K:MARGIN[:ORIENTATION], a sheet of K by K tiles with or without margin lines; as a
// list cell (with an orientation) a small sheet in the middle of the cell.
bool Poster(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() >= 2, ok2 = true;
  int k = ok ? Number(a[0], &ok) : 0, margin = ok ? Number(a[1], &ok2) : 0;
  // One tile a side would have no dividing lines, so at least 2 are required.
  if (!ok || !ok2 || k < 2) {
    *why = "poster takes the tiles a side and the margin flag";
    return false;
  }
  // The sheet leaves 4 pixels free at the right and the bottom for the shadow, which begins at (2,
  // 2).
  int x0 = 0, y0 = 0, x1 = c.w - 5, y1 = c.h - 5;
  if (a.size() > 2) {
    const bool wide = a[2] == "L";
    // In a cell of 32 by 32, "L" gives a sheet of 28 by 20 at (2, 6); another orientation gives 20
    // by 28 at (6, 2).
    int w = wide ? c.w - 4 : c.w * 5 / 8, h = wide ? c.h * 5 / 8 : c.h - 4;
    x0 = (c.w - w) / 2, y0 = (c.h - h) / 2, x1 = x0 + w - 1, y1 = y0 + h - 1;
  } else {
    // The shadow has to be drawn before the paper that covers most of it. List cells have none.
    c.Rect(2, 2, c.w - 1, c.h - 1, Mix(kOutline, kWhite, 0.35));
  }
  Paper(c, x0, y0, x1, y1);
  for (int i = 1; i < k; ++i) {
    // The k - 1 inner positions are measured between the outlines of the sheet, so the same loop
    // serves both the full picture and the list cell.
    int x = x0 + (x1 - x0) * i / k, y = y0 + (y1 - y0) * i / k;
    // Margins show as dashed lines in the full colour; without them the tiles are divided by solid
    // light lines.
    if (margin) {
      c.Dashed(x, y0, x, y1, colour), c.Dashed(x0, y, x1, y, colour);
    } else {
      c.Line(x, y0, x, y1, Light(colour)), c.Line(x0, y, x1, y, Light(colour));
    }
  }
  return true;
}

// nup:PAGES:ORIENTATION, a list cell: a small sheet with its N-in-1 grid.
bool Nup(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 2;
  int pages = ok ? Number(a[0], &ok) : 0;
  if (!ok) {
    *why = "nup takes pages and orientation";
    return false;
  }
  // Anything but "L" means portrait, so a wrong letter is not reported.
  const bool wide = a[1] == "L";
  int w = wide ? c.w - 4 : c.w * 5 / 8, h = wide ? c.h * 5 / 8 : c.h - 4;
  int x0 = (c.w - w) / 2, y0 = (c.h - h) / 2;
  Paper(c, x0, y0, x0 + w - 1, y0 + h - 1);
  int cols, rows;
  // A page count that Grid does not list gives one cell rather than an error.
  Grid(pages, wide, &cols, &rows);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k) {
      // The grid lies inside the outline, one pixel in on each side. A sheet 28 wide at x0 = 2
      // with two columns gives cells 3 to 15 and 16 to 28, between the outlines at 2 and 29.
      int px0 = x0 + 1 + (w - 2) * k / cols, px1 = x0 + (w - 2) * (k + 1) / cols;
      int py0 = y0 + 1 + (h - 2) * r / rows, py1 = y0 + (h - 2) * (r + 1) / rows;
      c.Frame(px0, py0, px1, py1, Light(colour));
      // A short line stands for the text at the top of a page; in the cell from 3 to 15 it runs
      // from 4 to 9. Cells without enough room inside their frame go without it.
      if (px1 - px0 > 2 && py1 - py0 > 2) c.Rect(px0 + 1, py0 + 1, px0 + std::max(1, (px1 - px0) / 2), py0 + 1, colour);
    }
  return true;
}

// digit:N[:turned|:small], a page number: digits of a 5 by 7 font (3 by 5 when small) on white.
const char* kFont5x7[10] = {"0111010001100111010111001100010111", "00100011000010000100001000010001110",
                            "01110100010000100010001000100011111", "11111000100010000010000011000101110",
                            "00010001100101010010111110001000010", "11111100001111000001000011000101110",
                            "00110010001000011110100011000101110", "11111000010001000100010000100001000",
                            "01110100011000101110100011000101110", "01110100011000101111000010001001100"};
const char* kFont3x5[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
                            "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};

bool Digit(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = !a.empty();
  int n = ok ? Number(a[0], &ok) : -1;
  // Negative numbers are refused because their minus sign has no entry in the fonts, which are
  // indexed by digit.
  if (!ok || n < 0) {
    *why = "digit takes a number";
    return false;
  }
  // Both words are looked for in the same argument, so a small number cannot be turned as well.
  const bool small = a.size() > 1 && a[1] == "small", turned = a.size() > 1 && a[1] == "turned";
  const int gw = small ? 3 : 5, gh = small ? 5 : 7;
  const std::string text = std::to_string(n);
  c.Fill(kWhite);
  // One column separates the digits and none follows the last. Two digits of width 5 take 2 * 6 -
  // 1 = 11 columns, and on a picture 20 wide they start at column 4.
  int total = (int)text.size() * (gw + 1) - 1;
  int x = (c.w - total) / 2, y = (c.h - gh) / 2;
  for (char d : text) {
    // The glyph is one text read row by row, so the pixel in row r and column k is character r *
    // gw + k.
    const char* g = small ? kFont3x5[d - '0'] : kFont5x7[d - '0'];
    for (int r = 0; r < gh; ++r)
      for (int k = 0; k < gw; ++k)
        if (g[r * gw + k] == '1') c.Put(x + k, y + r, colour);
    x += gw + 1;
  }
  // The whole picture is turned, white ground included, so a number of several digits also reads
  // correctly when the sheet is turned round.
  if (turned) c.Turn();
  return true;
}

// Halving the coordinates first makes squares of 2 by 2 pixels. The square at (0, 0) is light, and
// the one at (2, 0) has the full colour.
bool Tile(const Args&, Canvas& c, Rgb colour, std::string*) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) c.Put(x, y, ((x / 2 + y / 2) % 2) ? colour : Mix(colour, kWhite, 0.5));
  return true;
}

// Black on the left, the row's colour on the right, with the two columns between them uncovered:
// for a width of 20 the halves are 0 to 8 and 11 to 19.
bool TwoColour(const Args&, Canvas& c, Rgb colour, std::string*) {
  int half = c.w / 2;
  c.Rect(0, 0, half - 2, c.h - 1, kBlack);
  c.Rect(half + 1, 0, c.w - 1, c.h - 1, colour);
  return true;
}

// Fills the whole picture, so the size given for the picture is also the length and thickness of
// the line.
bool Line(const Args&, Canvas& c, Rgb colour, std::string*) {
  c.Rect(0, 0, c.w - 1, c.h - 1, colour);
  return true;
}

// bar:v|h[:shift], a binding-edge bar; with a binding margin a light line runs beside it.
bool Bar(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty() || (a[0] != "v" && a[0] != "h")) {
    *why = "bar takes v or h";
    return false;
  }
  const bool v = a[0] == "v", shift = a.size() > 1 && a[1] == "shift";
  // With "shift" the bar is 4 pixels thick and leaves room for the light line at the far edge;
  // otherwise it fills the picture.
  const int t = shift ? 4 : (v ? c.w : c.h);
  if (v) c.Rect(0, 0, t - 1, c.h - 1, colour);
  else c.Rect(0, 0, c.w - 1, t - 1, colour);
  if (shift) {
    // The dashed line lies on the last column or row, on the side away from the bar.
    if (v) c.Dashed(c.w - 1, 0, c.w - 1, c.h - 1, Light(colour));
    else c.Dashed(0, c.h - 1, c.w - 1, c.h - 1, Light(colour));
  }
  return true;
}

// punch:HOLES:v|h, the holes along a side (9: a row of many small holes).
bool Punch(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // After a failed number n may be 0, but ok is false and stops the function before n is used as a
  // divisor.
  bool ok = a.size() == 2;
  int n = ok ? Number(a[0], &ok) : 0;
  if (!ok || n < 1 || (a[1] != "v" && a[1] != "h")) {
    *why = "punch takes the holes and v or h";
    return false;
  }
  const bool v = a[1] == "v";
  // From here the code thinks along the side and across it, so one loop serves both directions.
  const int len = v ? c.h : c.w, across = v ? c.w : c.h;
  // For 9 the number of holes follows from the length, one for 6 pixels: a side of 100 gets 16.
  const int holes = n == 9 ? len / 6 : n;
  // Ordinary holes fill the strip but for one pixel on each side: a strip 10 wide gives a radius
  // of 4.
  const double r = n == 9 ? 1.6 : across / 2.0 - 1;
  for (int i = 0; i < holes; ++i) {
    // Each hole sits in the middle of an equal share of the length, so two holes on 100 pixels are
    // at 25 and 75.
    double at = len * (i + 0.5) / holes;
    double x = v ? across / 2.0 : at, y = v ? at : across / 2.0;
    c.Disc(x, y, r, colour);
  }
  return true;
}

// staple:tl|tr|h|v, one staple in a corner or two along a side.
bool Staple(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty()) {
    *why = "staple takes tl, tr, h or v";
    return false;
  }
  // A corner staple is a slanting stroke across its corner, so "tl" rises from lower left to upper
  // right. Side staples are centred at one and three quarters of the length and are 9 pixels long:
  // on a width of 40 they cover 6 to 14 and 26 to 34.
  if (a[0] == "tl") c.Line(1, c.h - 3, c.w - 3, 1, colour, 2);
  else if (a[0] == "tr") c.Line(1, 1, c.w - 3, c.h - 3, colour, 2);
  else if (a[0] == "h")
    for (int i : {1, 3}) c.Rect(c.w * i / 4 - 4, c.h / 2 - 1, c.w * i / 4 + 4, c.h / 2, colour);
  else if (a[0] == "v")
    for (int i : {1, 3}) c.Rect(c.w / 2 - 1, c.h * i / 4 - 4, c.w / 2, c.h * i / 4 + 4, colour);
  else {
    *why = "staple takes tl, tr, h or v";
    return false;
  }
  return true;
}

// turn:DIRECTION, the arrow at the side a two-sided set turns on; the "2" forms point both ways.
bool Turn(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // The directions are in picture coordinates, where y grows downwards; north is therefore -1.
  static const std::map<std::string, std::pair<double, double>> dirs = {
      {"ne", {1, -1}}, {"nw", {-1, -1}}, {"sw", {-1, 1}}, {"n", {0, -1}}};
  if (a.empty()) {
    *why = "turn takes a direction";
    return false;
  }
  std::string d = a[0];
  // The "2" is taken off before the lookup, so "ne2" uses the entry for "ne" and the table needs
  // no double forms.
  const bool both = !d.empty() && d.back() == '2';
  if (both) d.pop_back();
  auto it = dirs.find(d);
  if (it == dirs.end()) {
    *why = "unknown turn direction " + a[0];
    return false;
  }
  double dx = it->second.first, dy = it->second.second, len = std::hypot(dx, dy);
  // Scaling to length 1 makes diagonal arrows as long as straight ones: (1, -1) becomes about
  // (0.71, -0.71).
  dx /= len, dy /= len;
  // The reach comes from the width alone, so a picture lower than it is wide would cut off the
  // arrows to the north.
  const double cx = c.w / 2.0, cy = c.h / 2.0, r = c.w / 2.0 - 1;
  auto head = [&](double sx, double sy) {
    double tx = cx + sx * r, ty = cy + sy * r;
    // The tip is at distance r from the centre, and the two other corners lie 4 pixels back and 3
    // to either side. (-sy, sx) is the direction at right angles to the arrow.
    c.Triangle(tx, ty, tx - sx * 4 - sy * 3, ty - sy * 4 + sx * 3, tx - sx * 4 + sy * 3, ty - sy * 4 - sx * 3, colour);
  };
  // A single arrow starts at the centre, a double one at the opposite end. The shaft stops 2
  // pixels before the tip so that its thickness does not blunt the point.
  c.Line((int)(cx - (both ? dx * r : 0)), (int)(cy - (both ? dy * r : 0)), (int)(cx + dx * (r - 2)), (int)(cy + dy * (r - 2)), colour, 2);
  head(dx, dy);
  if (both) head(-dx, -dy);
  return true;
}

// Draws one long line through the middle with three bars across it, at both ends and at the
// centre. The bars take the full height for "h" and the full width for "v".
bool Bracket(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty() || (a[0] != "h" && a[0] != "v")) {
    *why = "bracket takes h or v";
    return false;
  }
  if (a[0] == "h") {
    c.Line(0, c.h / 2, c.w - 1, c.h / 2, colour), c.Line(0, 0, 0, c.h - 1, colour), c.Line(c.w - 1, 0, c.w - 1, c.h - 1, colour);
    c.Line(c.w / 2, 0, c.w / 2, c.h - 1, colour);
  } else {
    c.Line(c.w / 2, 0, c.w / 2, c.h - 1, colour), c.Line(0, 0, c.w - 1, 0, colour), c.Line(0, c.h - 1, c.w - 1, c.h - 1, colour);
    c.Line(0, c.h / 2, c.w - 1, c.h / 2, colour);
  }
  return true;
}

// fold:v|h[:shift], the fold line of a booklet, drawn with SRCAND.
bool Fold(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty() || (a[0] != "h" && a[0] != "v")) {
    *why = "fold takes h or v";
    return false;
  }
  // Under SRCAND the white ground keeps the picture below and only the dashes darken it.
  c.Fill(kWhite);
  const bool shift = a.size() > 1 && a[1] == "shift";
  if (a[0] == "v") {
    c.Dashed(c.w / 2, 0, c.w / 2, c.h - 1, colour, 3);
    // "shift" adds dashes along both outer edges parallel to the fold.
    if (shift) c.Dashed(0, 0, 0, c.h - 1, colour, 3), c.Dashed(c.w - 1, 0, c.w - 1, c.h - 1, colour, 3);
  } else {
    c.Dashed(0, c.h / 2, c.w - 1, c.h / 2, colour, 3);
    if (shift) c.Dashed(0, 0, c.w - 1, 0, colour, 3), c.Dashed(0, c.h - 1, c.w - 1, c.h - 1, colour, 3);
  }
  return true;
}

// booklet:BINDING:KIND, the small booklet symbol: binding 0 left, 1 right, 2 top, 3 bottom; kind
// 1 stapled, 2 folded, 3 both.
bool Booklet(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 2, ok2 = true;
  int b = ok ? Number(a[0], &ok) : 0, k = ok ? Number(a[1], &ok2) : 0;
  // Kind 0 is allowed and shows the bound sheet without staples or fold mark.
  if (!ok || !ok2 || b < 0 || b > 3 || k < 0 || k > 3) {
    *why = "booklet takes the binding 0 to 3 and the kind 0 to 3";
    return false;
  }
  // Bindings 0 and 1 are at the left and right, so the bar is vertical; 2 and 3 have a horizontal
  // bar.
  const bool across = b < 2;
  Paper(c, 0, 0, c.w - 1, c.h - 1);
  // This is the middle of a bar 3 pixels thick. At the left it is column 2, so the bar covers 1 to
  // 3 and leaves the outline at column 0 visible.
  int sx = across ? (b == 0 ? 2 : c.w - 3) : 0, sy = across ? 0 : (b == 2 ? 2 : c.h - 3);
  if (across) c.Rect(sx - 1, 0, sx + 1, c.h - 1, colour);
  else c.Rect(0, sy - 1, c.w - 1, sy + 1, colour);
  // The kind is read as two bits: 1 adds the staples and 2 the triangle, so 3 has both.
  if (k & 1) {
    for (int i : {1, 3}) {
      // The staples reach one pixel past the bar on both sides, which keeps them visible as
      // separate marks.
      if (across) c.Rect(sx - 2, c.h * i / 4 - 1, sx + 2, c.h * i / 4, kDark);
      else c.Rect(c.w * i / 4 - 1, sy - 2, c.w * i / 4, sy + 2, kDark);
    }
  }
  if (k & 2) c.Triangle(c.w / 2.0 - 3, c.h / 2.0 - 3, c.w / 2.0 + 3, c.h / 2.0, c.w / 2.0 - 3, c.h / 2.0 + 3, kDark);
  return true;
}

// page:P|L[:lines|:blank], a sheet filling the picture (the per-page sheets) or lying in it.
bool Page(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty() || (a[0] != "P" && a[0] != "L")) {
    *why = "page takes P or L";
    return false;
  }
  Paper(c, 0, 0, c.w - 1, c.h - 1);
  // There are three forms: without a second argument a picture block and one line, with "lines" a
  // ruled sheet, and with another word, such as "blank", the bare paper.
  const bool lines = a.size() < 2 || a[1] == "lines";
  if (lines && a.size() > 1) {
    // The step is at least 3; for a height below 10, c.h / 10 would be 0 and the loop would not
    // end. A height of 60 gives lines from row 10 to row 46, 6 apart.
    for (int y = c.h / 6; y < c.h * 5 / 6; y += std::max(3, c.h / 10)) c.Line(c.w / 8, y, c.w * 7 / 8, y, colour);
  } else if (a.size() < 2) {
    c.Rect(c.w / 5, c.h / 5, c.w * 3 / 5, c.h * 2 / 5, colour);
    c.Line(c.w / 5, c.h * 3 / 5, c.w * 4 / 5, c.h * 3 / 5, colour);
  }
  return true;
}

// collate:on|off and offset:on|off, stacks of numbered sheets.
bool Stacks(const Args& a, Canvas& c, Rgb colour, std::string* why, bool offset) {
  if (a.empty() || (a[0] != "on" && a[0] != "off")) {
    *why = "takes on or off";
    return false;
  }
  const bool on = a[0] == "on";
  const int sets = 2, w = 14, h = c.h - 6;
  // The sheets are drawn from the back to the front, so that k = 0, the one at the upper left,
  // lies on top of its stack.
  for (int s = 0; s < sets; ++s)
    for (int k = 2; k >= 0; --k) {
      // The second stack starts half a picture further right. When offset output is on it moves 6
      // pixels more, and that shift is the whole difference between the two offset pictures.
      int x = 2 + s * (c.w / 2) + k * 3 + (offset && on && s == 1 ? 6 : 0), y = 1 + k * 2;
      Paper(c, x, y, x + w, y + h);
      // Collated stacks both hold 1, 2, 3; uncollated ones hold 1, 1, 1 and 2, 2, 2. The offset
      // pictures number their sheets as collated ones.
      int number = offset ? k + 1 : (on ? k + 1 : s + 1);
      // Digit fills its canvas with white and centres on it, so the number is made on a canvas of
      // exactly one glyph. Only pixels in the ink colour are then copied to the sheet.
      Canvas digit(5, 7);
      Digit(Args{std::to_string(number)}, digit, colour, why);
      for (int yy = 0; yy < 7; ++yy)
        for (int xx = 0; xx < 5; ++xx)
          if (digit.At(xx, yy) == colour) c.Put(x + 5 + xx, y + 5 + yy, colour);
    }
  return true;
}

// A small sheet in the middle of a 32 by 32 list cell; returns its box.
Part CellSheet(Canvas& c, bool wide) {
  // A wide sheet in a cell of 32 by 32 is 26 by 20 and covers columns 3 to 28 and rows 6 to 25.
  // The box returned includes the outline, so callers go in by at least one pixel to keep it.
  int w = wide ? c.w - 6 : c.w * 5 / 8, h = wide ? c.h * 5 / 8 : c.h - 6;
  Part p{(c.w - w) / 2, (c.h - h) / 2, (c.w - w) / 2 + w - 1, (c.h - h) / 2 + h - 1, false};
  Paper(c, p.x0, p.y0, p.x1, p.y1);
  return p;
}

// sides:1|2|booklet|bookletfull:P|L, the two-sided list.
bool Sides(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.size() != 2) {
    *why = "sides takes a kind and an orientation";
    return false;
  }
  const bool wide = a[1] == "L";
  // The second sheet goes first so that the front one covers most of it. It is made on its own
  // canvas and copied 3 pixels right and 3 up; in a 32 by 32 cell the wide box lands on columns 6
  // to 31 and rows 3 to 22. The limits hold the copy inside smaller cells.
  if (a[0] == "2") {
    Canvas back(c.w, c.h);
    Part p = CellSheet(back, wide);
    for (int y = p.y0; y <= p.y1; ++y)
      for (int x = p.x0; x <= p.x1; ++x) c.Put(std::min(c.w - 1, x + 3), std::max(0, y - 3), back.At(x, y));
  }
  Part p = CellSheet(c, wide);
  if (a[0] == "booklet" || a[0] == "bookletfull") {
    // The fold runs across the longer side: down the middle of a wide sheet, across the middle of
    // a tall one.
    if (wide) c.Line((p.x0 + p.x1) / 2, p.y0, (p.x0 + p.x1) / 2, p.y1, colour, 2);
    else c.Line(p.x0, (p.y0 + p.y1) / 2, p.x1, (p.y0 + p.y1) / 2, colour, 2);
    if (a[0] == "bookletfull") c.Frame(p.x0 + 2, p.y0 + 2, p.x1 - 2, p.y1 - 2, Light(colour));
  } else if (a[0] != "1" && a[0] != "2") {
    *why = "unknown sides kind " + a[0];
    return false;
  }
  // The content is drawn after the fold line and so lies over it where they meet.
  PageContent(c, p.x0 + 2, p.y0 + 2, p.x1 - 2, p.y1 - 2, colour, 1.0, false);
  return true;
}

// edge:SIDE[2][:d], the binding-edge list: the bound side of a portrait (or, with 2, landscape)
// sheet; d marks two-sided printing.
bool Edge(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty()) {
    *why = "edge takes a side";
    return false;
  }
  std::string side = a[0];
  // A trailing "2" means landscape and is removed before the side is compared: "left2" is the left
  // side of a wide sheet.
  const bool wide = !side.empty() && side.back() == '2';
  if (wide) side.pop_back();
  // Two-sided printing is shown as in Sides, by a second sheet behind the first, 3 pixels right
  // and up. It has to be drawn before the front sheet.
  if (a.size() > 1 && a[1] == "d") {
    Canvas back(c.w, c.h);
    Part p = CellSheet(back, wide);
    for (int y = p.y0; y <= p.y1; ++y)
      for (int x = p.x0; x <= p.x1; ++x) c.Put(std::min(c.w - 1, x + 3), std::max(0, y - 3), back.At(x, y));
  }
  Part p = CellSheet(c, wide);
  // The band is 3 pixels thick and covers the outline on that side, so the bound edge stands out
  // as solid colour.
  if (side == "left") c.Rect(p.x0, p.y0, p.x0 + 2, p.y1, colour);
  else if (side == "right") c.Rect(p.x1 - 2, p.y0, p.x1, p.y1, colour);
  else if (side == "top") c.Rect(p.x0, p.y0, p.x1, p.y0 + 2, colour);
  else if (side == "bottom") c.Rect(p.x0, p.y1 - 2, p.x1, p.y1, colour);
  else {
    *why = "unknown edge side " + a[0];
    return false;
  }
  return true;
}

// combine:MODE:P|L, the half-sheet layouts: two halves (modes 2 to 5 with one turned) or quarters.
bool Combine(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 2;
  int mode = ok ? Number(a[0], &ok) : 0;
  if (!ok) {
    *why = "combine takes the mode and an orientation";
    return false;
  }
  Part p = CellSheet(c, a[1] == "L");
  // Modes 2 and 4 turn the first half and 3 and 5 the second; 7 is the quarters. Other numbers,
  // known or not, give two upright halves.
  const char* form = mode == 7 ? "quarter" : mode == 2 || mode == 4 ? "turnfirst" : mode == 3 || mode == 5 ? "turnsecond" : "split";
  // The inner canvas is the sheet without its outline: a box 26 wide gives 24.
  Canvas inner(p.x1 - p.x0 - 1, p.y1 - p.y0 - 1);
  // Content does the work, with one page in each part at normal zoom. It covers its whole canvas,
  // so the copy below can take every pixel without testing coverage.
  if (!Content(Args{"1", form, "n", "c"}, inner, colour, why)) return false;
  for (int y = 0; y < inner.h; ++y)
    for (int x = 0; x < inner.w; ++x) c.Put(p.x0 + 1 + x, p.y0 + 1 + y, inner.At(x, y));
  return true;
}

// order:KIND[:P|L], the page orders of the N-in-1 style dialog: a path through the cells.
bool Order(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // The pairs are column and row, in the order in which the pages are read. "rowsr" starts at the
  // upper right, goes left, and then does the same in the lower row.
  static const std::map<std::string, std::vector<std::pair<int, int>>> paths = {
      {"lr", {{0, 0}, {1, 0}}}, {"rl", {{1, 0}, {0, 0}}}, {"tb", {{0, 0}, {0, 1}}}, {"bt", {{0, 1}, {0, 0}}},
      {"rows", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {"rowsr", {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
      {"cols", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, {"colsr", {{1, 0}, {1, 1}, {0, 0}, {0, 1}}}};
  if (a.empty() || !paths.count(a[0])) {
    *why = "unknown page order";
    return false;
  }
  const auto& path = paths.at(a[0]);
  // Two cells in the same row make a horizontal path.
  const bool two = path.size() == 2, horizontal = two && path[0].second == path[1].second;
  // Without an orientation the sheet lies the way the path runs, so "lr" is wide and "tb" tall.
  // Paths of four cells then get a tall sheet.
  const bool wide = a.size() > 1 ? a[1] == "L" : horizontal;
  Part p = CellSheet(c, wide);
  const int cols = two ? (horizontal ? 2 : 1) : 2, rows = two ? (horizontal ? 1 : 2) : 2;
  auto centre = [&](std::pair<int, int> cell) {
    // The centre of column i is at (2i + 1) / (2 * cols) of the width: a quarter and three
    // quarters for two columns, one half for a single one.
    return std::make_pair(p.x0 + (p.x1 - p.x0) * (2 * cell.first + 1) / (2 * cols), p.y0 + (p.y1 - p.y0) * (2 * cell.second + 1) / (2 * rows));
  };
  // Paths of four cells jump back to the start of the next row or column, which shows as a
  // slanting line.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    auto [x0, y0] = centre(path[i]);
    auto [x1, y1] = centre(path[i + 1]);
    c.Line(x0, y0, x1, y1, colour, 2);
  }
  auto [sx, sy] = centre(path.front());
  // The red disc marks the first page. It is drawn last so that the path does not cover it.
  c.Disc(sx + 0.5, sy + 0.5, 2.5, kRed);
  return true;
}

// Kind "2" draws a solid cross and a second frame just inside the outline; other kinds get a light
// dashed cross and no frame.
bool BorderKind(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.size() != 2) {
    *why = "borderkind takes a kind and an orientation";
    return false;
  }
  Part p = CellSheet(c, a[1] == "L");
  const int mx = (p.x0 + p.x1) / 2, my = (p.y0 + p.y1) / 2;
  if (a[0] == "2") {
    c.Line(mx, p.y0, mx, p.y1, colour, 1), c.Line(p.x0, my, p.x1, my, colour, 1);
    c.Frame(p.x0 + 1, p.y0 + 1, p.x1 - 1, p.y1 - 1, colour);
  } else {
    c.Dashed(mx, p.y0, mx, p.y1, Light(colour)), c.Dashed(p.x0, my, p.x1, my, Light(colour));
  }
  return true;
}

// coverpic:KIND[:back] and the cover layers of the summary panel.
bool CoverPicture(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.empty()) {
    *why = "coverpic takes a kind";
    return false;
  }
  const bool back = a.size() > 1 && a[1] == "back";
  // The white sheet comes first and the cover over it. For "back" the two change sides: the sheet
  // moves left and the cover right.
  c.URect(back ? .16 : .30, .12, back ? .70 : .84, .88, kWhite);
  c.UFrame(back ? .16 : .30, .12, back ? .70 : .84, .88, kOutline);
  const double x0 = back ? .30 : .12, x1 = back ? .88 : .66;
  // An insert is amber whatever the row's colour; "blank" uses the light form of the colour.
  const Rgb cover = a[0] == "insert" ? kAmber : colour;
  c.URect(x0, .20, x1, .94, a[0] == "blank" ? Light(cover) : cover);
  c.UFrame(x0, .20, x1, .94, kOutline);
  // The printed sides show as lines of text: two for "one", and a third, shorter line added for
  // "two". Other kinds are not rejected and show a cover without lines.
  if (a[0] == "one" || a[0] == "two") c.ULine(x0 + .08, .40, x1 - .08, .40, kWhite, .06), c.ULine(x0 + .08, .56, x1 - .08, .56, kWhite, .06);
  if (a[0] == "two") c.ULine(x0 + .08, .72, x1 - .20, .72, kWhite, .06);
  return true;
}

// The layers are pictures of their own that use one set of unit coordinates, so that the front and
// back parts fit around "base" when placed over it. What a layer does not draw stays uncovered,
// and the layers below it can show there.
bool CoverLayer(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  static const std::map<std::string, std::string> layers = {
      {"base", "Rw .30 .22 .70 .78;Fd .30 .22 .70 .78;Rw .34 .18 .74 .74;Fd .34 .18 .74 .74;Lc .40 .34 .68 .34 .04;Lc .40 .46 .68 .46 .04"},
      {"perpage", "Rw .30 .22 .70 .78;Fd .30 .22 .70 .78;Rw .34 .18 .74 .74;Fd .34 .18 .74 .74;Rc .40 .30 .52 .40;Rc .56 .30 .68 .40;"
                  "Rc .40 .46 .52 .56;Rc .56 .46 .68 .56"},
      {"front", "Rl .10 .34 .42 .92;Fd .10 .34 .42 .92"},
      {"frontprint", "Rc .10 .34 .42 .92;Fd .10 .34 .42 .92;Lw .16 .50 .36 .50 .05"},
      {"back", "Rl .62 .06 .94 .64;Fd .62 .06 .94 .64"},
      {"backprint", "Rc .62 .06 .94 .64;Fd .62 .06 .94 .64;Lw .68 .22 .88 .22 .05"},
      {"frontinsert", "Rc .04 .62 .30 .96;Fd .04 .62 .30 .96"},
      {"backinsert", "Rc .74 .02 .98 .34;Fd .74 .02 .98 .34"}};
  if (a.empty() || !layers.count(a[0])) {
    *why = "unknown cover layer";
    return false;
  }
  return RunShapes(layers.at(a[0]), c, colour, why);
}

// foldpic:OPTION, the fold list pictures: a sheet and its folds.
bool FoldPicture(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // Options 1 and 3 share one picture, and a number without an entry, such as 2, is an error. The
  // names lead to kGlyphs, where at() requires them to exist, so a new option needs a glyph there
  // too.
  static const std::map<int, std::string> glyph = {
      {1, "fold:half"}, {3, "fold:half"}, {4, "fold:letterin"}, {5, "fold:letterout"}, {6, "fold:gate"}, {7, "fold:double"},
      {8, "fold:quarter"}, {9, "fold:cross"}, {10, "fold:accordion"}, {11, "fold:zhalf"}, {12, "fold:zthird"},
      {13, "fold:roll"}, {14, "fold:open"}, {15, "fold:trimfold"}, {16, "fold:saddle"}};
  bool ok = !a.empty();
  int n = ok ? Number(a[0], &ok) : 0;
  if (!ok || !glyph.count(n)) {
    *why = "unknown fold option";
    return false;
  }
  c.URect(.04, .04, .96, .96, kWhite);
  c.UFrame(.04, .04, .96, .96, kOutline);
  // The outline is drawn again because a glyph may have painted over it. The comma makes that part
  // true, so the result is that of RunShapes.
  return RunShapes(kGlyphs.at(glyph.at(n)), c, colour, why) && (c.UFrame(.04, .04, .96, .96, kOutline), true);
}

// margin:MODE:P|L:SIDE, the binding-margin pictures: the front page with its margin, and for the
// automatic mode the back page with the mirrored margin.
bool Margin(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.size() != 3) {
    *why = "margin takes a mode, an orientation and a side";
    return false;
  }
  const bool wide = a[1] == "L", twoPages = a[0] == "auto";
  const int pw = wide ? c.w * 5 / 11 : c.w * 3 / 8, ph = wide ? c.h * 5 / 9 : c.h - 16;
  // For "auto" the back page, k = 1, is drawn first at the right, then the front page at the left.
  // Other modes show the front page alone.
  for (int k = twoPages ? 1 : 0; k >= 0; --k) {
    int x0 = 6 + k * (pw + 10), y0 = (c.h - ph) / 2;
    Part p{x0, y0, x0 + pw - 1, y0 + ph - 1, false};
    Paper(c, p.x0, p.y0, p.x1, p.y1);
    std::string side = a[2];
    // The back page has its margin on the opposite side. An unknown word becomes "top" here, but
    // the front page then uses the word unchanged and rejects it.
    if (k == 1) side = side == "left" ? "right" : side == "right" ? "left" : side == "top" ? "bottom" : "top";
    const int m = 6;
    // The strip starts inside the outline and is 6 pixels thick.
    if (side == "left") c.Rect(p.x0 + 1, p.y0 + 1, p.x0 + m, p.y1 - 1, Light(colour));
    else if (side == "right") c.Rect(p.x1 - m, p.y0 + 1, p.x1 - 1, p.y1 - 1, Light(colour));
    else if (side == "top") c.Rect(p.x0 + 1, p.y0 + 1, p.x1 - 1, p.y0 + m, Light(colour));
    else if (side == "bottom") c.Rect(p.x0 + 1, p.y1 - m, p.x1 - 1, p.y1 - 1, Light(colour));
    else {
      *why = "unknown margin side";
      return false;
    }
    // The content is drawn in on all four sides by more than the margin, so it has the same size
    // whichever side is bound.
    PageContent(c, p.x0 + m + 1, p.y0 + m + 1, p.x1 - m - 1, p.y1 - m - 1, colour, 1.0, false);
  }
  return true;
}

// pbcover:MODE:BOTHSIDES, the perfect-binding cover: back cover, spine and front cover.
bool PbCover(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 2, ok2 = true;
  int mode = ok ? Number(a[0], &ok) : 0, both = ok ? Number(a[1], &ok2) : 0;
  if (!ok || !ok2 || mode < 1 || mode > 4) {
    *why = "pbcover takes the mode 1 to 4 and the both-sides flag";
    return false;
  }
  // The two covers share what the spine leaves: a width of 110 gives the back cover 0 to 49, the
  // spine 50 to 59 and the front cover 60 to 109.
  const int spine = 10, w = (c.w - spine) / 2;
  const Rgb cover{206, 176, 120};
  Paper(c, 0, 0, w - 1, c.h - 1);
  c.Rect(w, 0, w + spine - 1, c.h - 1, cover), c.Frame(w, 0, w + spine - 1, c.h - 1, kOutline);
  Paper(c, w + spine, 0, c.w - 1, c.h - 1);
  // The modes build on each other: 1 is unprinted, 2 prints the front, 3 the back as well, and 4
  // also the spine.
  if (mode >= 2) PageContent(c, w + spine + 4, 4, c.w - 5, c.h - 5, colour, 1.0, false);
  if (mode >= 3) PageContent(c, 4, 4, w - 5, c.h - 5, colour, 1.0, false);
  if (mode == 4) c.Rect(w + 2, 6, w + spine - 3, c.h - 7, colour);
  // Printing on both sides is shown by one dashed line along the bottom, across covers and spine.
  if (both) c.Dashed(4, c.h - 3, c.w - 5, c.h - 3, colour);
  return true;
}

// cropsheet:P|L:SPREAD, the page (or the two pages of a spread) behind the crop marks.
bool CropSheet(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.size() != 2) {
    *why = "cropsheet takes an orientation and the spread flag";
    return false;
  }
  c.Fill(colour);
  const bool wide = a[0] == "L", spread = a[1] == "1";
  // The boxes are fixed pixel positions, not shares of the canvas; parts that fall outside a
  // smaller picture are clipped. Landscape boxes are the portrait ones with x and y exchanged, so
  // a change to one belongs in the other. The gap in a spread shows the background colour.
  if (!wide && !spread) Paper(c, 50, 24, 140, 162);
  if (wide && !spread) Paper(c, 24, 50, 162, 140);
  if (!wide && spread) Paper(c, 50, 24, 140, 72), Paper(c, 50, 112, 140, 160);
  if (wide && spread) Paper(c, 24, 50, 72, 140), Paper(c, 112, 50, 160, 140);
  return true;
}

// cropcorner:CORNER:KIND, a corner mark: 1 top left, 2 bottom left, 3 top right, 4 bottom right.
bool CropCorner(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 2;
  int corner = ok ? Number(a[0], &ok) : 0;
  if (!ok || corner < 1 || corner > 4) {
    *why = "cropcorner takes the corner 1 to 4 and a kind";
    return false;
  }
  // Corners 1 and 2 are on the left, 3 and 4 on the right; the even numbers are at the bottom.
  const bool right = corner >= 3, bottom = corner == 2 || corner == 4;
  const int len = a[1] == "short" ? c.w / 2 : c.w - 1;
  // Draws two strokes that meet at a point near the page: for the top left mark that is the lower
  // right of the picture, with strokes to the left and up. At width 20 and inset 0 the stroke runs
  // from column 19 to 0, or to 9 when short. The limits keep longer strokes on the canvas.
  auto L = [&](int inset) {
    int x = right ? inset : c.w - 1 - inset, y = bottom ? inset : c.h - 1 - inset;
    int xe = right ? std::min(c.w - 1, inset + len) : std::max(0, c.w - 1 - inset - len);
    int ye = bottom ? std::min(c.h - 1, inset + len) : std::max(0, c.h - 1 - inset - len);
    c.Line(x, y, xe, y, colour), c.Line(x, y, x, ye, colour);
  };
  L(0);
  // The second angle is moved 3 pixels in both directions, which makes the double line.
  if (a[1] == "double" || a[1] == "japanese") L(3);
  // The third line goes through the middle from top to bottom.
  if (a[1] == "japanese") c.Line(c.w / 2, 0, c.w / 2, c.h - 1, colour);
  return true;
}

// shiftarrow:h|v:0|-|+, the direction of an image shift.
bool ShiftArrow(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  if (a.size() != 2) {
    *why = "shiftarrow takes h or v and 0, - or +";
    return false;
  }
  c.Fill(kWhite);
  const double cx = c.w / 2.0, cy = c.h / 2.0;
  // No shift is a disc, and the function ends before a direction is needed.
  if (a[1] == "0") {
    c.Disc(cx, cy, 3, colour);
    return true;
  }
  // Any sign but "+" points left or up.
  const double s = a[1] == "+" ? 1 : -1;
  if (a[0] == "h") {
    c.Line(3, (int)cy, c.w - 4, (int)cy, colour, 2);
    // The tip is 2 pixels from the edge and the base 6 behind it: at width 32, "+" puts them at 30
    // and 24.
    double tip = cx + s * (c.w / 2.0 - 2);
    c.Triangle(tip, cy, tip - s * 6, cy - 5, tip - s * 6, cy + 5, colour);
  } else {
    c.Line((int)cx, 2, (int)cx, c.h - 3, colour, 2);
    // For "v", "+" points down because y grows downwards.
    double tip = cy + s * (c.h / 2.0 - 2);
    c.Triangle(cx, tip, cx - 5, tip - s * 6, cx + 5, tip - s * 6, colour);
  }
  return true;
}

// tabsheet:TABS, a sheet with its tabs on the right (0: the tabs of another count).
bool TabSheet(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = !a.empty();
  int tabs = ok ? Number(a[0], &ok) : 0;
  if (!ok) {
    *why = "tabsheet takes the number of tabs";
    return false;
  }
  // The page takes seven eighths of the width; the tabs fill the rest.
  const int body = c.w * 7 / 8;
  Paper(c, 0, 0, body - 1, c.h - 1);
  PageContent(c, 6, 6, body - 8, c.h - 8, Mix(colour, kDark, 0.4), 1.0, false);
  // With 0 three tabs stand for an unstated count, and all have the full colour. With a given
  // count the first is full and the others light.
  const int n = tabs ? tabs : 3;
  for (int i = 0; i < n; ++i) {
    // The tabs keep two rows free between them: five tabs on a height of 100 cover 1 to 18, 21 to
    // 38 and so on.
    int y0 = c.h * i / n + 1, y1 = c.h * (i + 1) / n - 2;
    c.Rect(body, y0, c.w - 1, y1, i == 0 || tabs == 0 ? colour : Light(colour));
    c.Frame(body, y0, c.w - 1, y1, kOutline);
  }
  return true;
}

// Leaves two pixels uncovered around the square. At 16 by 16 it covers 2 to 13, the same pixels as
// the "chipmask" shape, so that mask fits it at this size.
bool Chip(const Args&, Canvas& c, Rgb colour, std::string*) {
  c.Rect(2, 2, c.w - 3, c.h - 3, colour);
  c.Frame(2, 2, c.w - 3, c.h - 3, kOutline);
  return true;
}

// spot:POSITION[:grey], where a stamp sits on the page.
bool Spot(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  // The values are the centres of the mark as shares of the whole picture, not of the page drawn
  // in it.
  static const std::map<std::string, std::pair<double, double>> at = {
      {"tl", {.25, .18}}, {"t", {.5, .18}}, {"tr", {.75, .18}}, {"l", {.25, .5}}, {"c", {.5, .5}},
      {"r", {.75, .5}}, {"bl", {.25, .82}}, {"b", {.5, .82}}, {"br", {.75, .82}}};
  if (a.empty() || !at.count(a[0])) {
    *why = "unknown spot position";
    return false;
  }
  const bool grey = a.size() > 1 && a[1] == "grey";
  c.URect(.18, .06, .82, .94, kWhite);
  c.UFrame(.18, .06, .82, .94, kOutline);
  auto [u, v] = at.at(a[0]);
  // The mark extends 0.10 to the sides and 0.07 up and down from its centre. It comes after the
  // outline and lies over it where they meet.
  c.URect(u - .10, v - .07, u + .10, v + .07, grey ? kGrey : colour);
  return true;
}

// guard:KIND[:stop], the copy-guard options; the stop form carries a red bar.
bool Guard(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  static const std::map<std::string, std::string> glyph = {
      {"guard", "guard"}, {"password", "guardkey"}, {"protect", "protect"}, {"repeat", "repeat"}};
  if (a.empty() || !glyph.count(a[0])) {
    *why = "unknown copy-guard option";
    return false;
  }
  // The option's name is changed to a glyph name and Badge draws the picture. As a single glyph
  // name is passed, the plate keeps the row's colour.
  if (!Badge(Args{glyph.at(a[0])}, c, colour, why)) return false;
  // The bar has a white core, which leaves a red border. Both boxes belong to the condition and
  // have to follow the badge to lie on top of it.
  if (a.size() > 1 && a[1] == "stop") c.URect(.55, .60, .95, .80, kRed), c.URect(.62, .67, .88, .73, kWhite);
  return true;
}

// preset:N, the preset icons: staples for 6, 7 and 32 to 43, punch holes for 3 to 5 and 44 to 55,
// a coloured shape for every other number.
bool Preset(const Args& a, Canvas& c, Rgb, std::string* why) {
  bool ok = !a.empty();
  int n = ok ? Number(a[0], &ok) : -1;
  if (!ok || n < 0) {
    *why = "preset takes a number";
    return false;
  }
  // These numbers are taken out first, so the coloured shapes below cover only what is left.
  const bool staple = n == 6 || n == 7 || (n >= 32 && n <= 43), punch = (n >= 3 && n <= 5) || (n >= 44 && n <= 55);
  if (staple || punch) {
    Paper(c, 2, 0, c.w - 3, c.h - 1);
    // The remainder chooses the staple: 0 the upper left corner, 1 both upper corners, 2 the upper
    // right, 3 two along the left side. So 6 has one at the upper right, 7 the pair at the side,
    // and 33 both corners.
    int k = n % 4;
    if (staple) {
      if (k == 0 || k == 1) c.Line(3, 5, 6, 2, kDark, 2);
      if (k == 1 || k == 2) c.Line(c.w - 7, 2, c.w - 4, 5, kDark, 2);
      if (k == 3) c.Rect(4, 4, 5, 7, kDark), c.Rect(4, 9, 5, 12, kDark);
    } else {
      // Remainders 0 to 3 give 2, 3, 4 and 2 holes down the left side, 4.5 pixels apart. Number 5
      // has remainder 1 and gets 3.
      for (int i = 0; i < 2 + k % 3; ++i) c.Disc(5, 3 + i * 4.5, 1.4, kDark);
    }
    return true;
  }
  static const Rgb hues[8] = {{42, 111, 208}, {32, 128, 64}, {192, 128, 0}, {192, 32, 32},
                              {112, 64, 160}, {0, 140, 150}, {96, 96, 96}, {200, 80, 140}};
  const Rgb k = hues[n % 8];
  // The colour changes with each number and the shape after eight: number 10 has the third colour
  // and a square. The pairs repeat after 32 numbers.
  switch ((n / 8) % 4) {
    case 0: c.Disc(c.w / 2.0, c.h / 2.0, c.w / 2.0 - 1, k); break;
    case 1: c.Rect(2, 2, c.w - 3, c.h - 3, k); break;
    case 2: c.Triangle(c.w / 2.0, 1, c.w - 1, c.h - 1, 1, c.h - 1, k); break;
    default: c.Ring(c.w / 2.0, c.h / 2.0, c.w / 4.0, c.w / 2.0 - 1, k); break;
  }
  return true;
}

// Bands, stripes and shade: the quality pictures of the preview pane.
bool Quality(const std::string& kind, Canvas& c, Rgb colour) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double u = (x + 0.5) / c.w, v = (y + 0.5) / c.h;
      // A border of 5% stays uncovered, so the background shows around the picture.
      if (u < 0.05 || u > 0.95 || v < 0.05 || v > 0.95) continue;
      // t is the share of white. "shade" grows evenly from left to right, and "bands" has four
      // steps: 0, 1/3, 2/3 and 1. Any other kind gets slanting stripes, because u + v is constant
      // along a diagonal.
      double t = kind == "shade" ? u : (kind == "bands" ? std::floor(u * 4) / 3 : (std::fmod(u + v, 0.25) < 0.125 ? 0.0 : 0.8));
      c.Put(x, y, Mix(colour, kWhite, t));
    }
  // A white panel in the middle 40% covers the pattern, and its outline is drawn over its edge.
  c.Rect((int)(0.30 * c.w), (int)(0.30 * c.h), (int)(0.70 * c.w) - 1, (int)(0.70 * c.h) - 1, kWhite);
  c.Frame((int)(0.30 * c.w), (int)(0.30 * c.h), (int)(0.70 * c.w) - 1, (int)(0.70 * c.h) - 1, kOutline);
  // Filling every second row, starting 2 pixels inside the panel, gives the look of fine text
  // lines.
  for (int y = (int)(0.30 * c.h) + 2; y <= (int)(0.70 * c.h) - 3; y += 2)
    for (int x = (int)(0.30 * c.w) + 2; x <= (int)(0.70 * c.w) - 3; ++x) c.Put(x, y, colour);
  return true;
}

// Draws slanting strokes, 2 pixels out of 6 in each row, with a solid box in the middle. The
// outermost pixels stay uncovered.
bool Hatch(Canvas& c, Rgb colour) {
  for (int y = 1; y < c.h - 1; ++y)
    for (int x = 1; x < c.w - 1; ++x)
      if ((x + y) % 6 < 2) c.Put(x, y, colour);
  c.URect(.30, .30, .70, .70, colour);
  return true;
}

// bgpattern:N, the background pattern N (1 to 8) of a copy-protected sheet, repeated over the
// whole picture on white: 1 dots, 2 rows, 3 columns, 4 rising and 5 falling diagonals, 6 a grid,
// 7 a cross-hatch, 8 a chequer.
bool BackgroundPattern(const Args& a, Canvas& c, Rgb colour, std::string* why) {
  bool ok = a.size() == 1;
  const int n = ok ? Number(a[0], &ok) : 0;
  if (!ok || n < 1 || n > 8) {
    *why = "bgpattern takes a pattern number from 1 to 8";
    return false;
  }
  // A seventh of the shorter side, rounded down: 70 gives a period of 10. At least 4 is used, so
  // that a stroke and its gap both have room.
  const int p = std::max(4, std::min(c.w, c.h) / 7);  // the period of the pattern
  auto on = [&](int x, int y) {
    // Strokes take a quarter of the period and at least one pixel: 2 for a period of 10. The dots
    // of pattern 1 are then 3 pixels wide.
    const int u = x % p, v = y % p, t = std::max(1, p / 4);
    switch (n) {
      case 1: return std::abs(u - p / 2) < t && std::abs(v - p / 2) < t;
      case 2: return v < t;
      case 3: return u < t;
      case 4: return (x + y) % p < t;
      // In C++ the remainder of a negative number is not positive, so p is added before the second
      // division: with p = 5, x = 0 and y = 3, -3 becomes 2. Without this the stroke would fill
      // whole areas left of the diagonal.
      case 5: return ((x - y) % p + p) % p < t;
      case 6: return u < t || v < t;
      case 7: return (x + y) % p < t || ((x - y) % p + p) % p < t;
      // Pattern 8, the last one the range check lets through, has squares one period wide.
      default: return ((x / p) + (y / p)) % 2 == 0;
    }
  };
  c.Fill(kWhite);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (on(x, y)) c.Put(x, y, colour);
  return true;
}

using Family = std::function<bool(const Args&, Canvas&, Rgb, std::string*)>;

// The key is the text before the first ':' and the function receives the rest as arguments.
// Functions with other parameters, such as Stacks, Quality and Hatch, are wrapped to fit the
// common form. MotifNames lists these keys, so an entry here also appears there.
const std::map<std::string, Family> kFamilies = {
    {"badge", Badge},
    {"content", Content},
    {"border", Border},
    {"frame", FrameMotif},
    {"sheet", Sheet},
    {"spread", Spread},
    {"poster", Poster},
    {"nup", Nup},
    {"digit", Digit},
    {"tile", Tile},
    {"twocolour", TwoColour},
    {"line", Line},
    {"bar", Bar},
    {"punch", Punch},
    {"staple", Staple},
    {"turn", Turn},
    {"bracket", Bracket},
    {"fold", Fold},
    {"booklet", Booklet},
    {"page", Page},
    {"collate", [](const Args& a, Canvas& c, Rgb k, std::string* w) { return Stacks(a, c, k, w, false); }},
    {"offset", [](const Args& a, Canvas& c, Rgb k, std::string* w) { return Stacks(a, c, k, w, true); }},
    {"sides", Sides},
    {"edge", Edge},
    {"combine", Combine},
    {"order", Order},
    {"borderkind", BorderKind},
    {"coverpic", CoverPicture},
    {"cover", CoverLayer},
    {"foldpic", FoldPicture},
    {"margin", Margin},
    {"pbcover", PbCover},
    {"cropsheet", CropSheet},
    {"cropcorner", CropCorner},
    {"shiftarrow", ShiftArrow},
    {"tabsheet", [](const Args& a, Canvas& c, Rgb k, std::string* w) {
       // The bare "tabsheet" is found in kShapes before this table is asked. "tabsheet:" splits
       // into a name without arguments and comes here, where it gives the same picture.
       return a.empty() ? RunShapes(kShapes.at("tabsheet"), c, k, w) : TabSheet(a, c, k, w);
     }},
    {"chip", Chip},
    {"spot", Spot},
    {"guard", Guard},
    {"preset", Preset},
    {"shade", [](const Args&, Canvas& c, Rgb k, std::string*) { return Quality("shade", c, k); }},
    {"bands", [](const Args&, Canvas& c, Rgb k, std::string*) { return Quality("bands", c, k); }},
    {"stripes", [](const Args&, Canvas& c, Rgb k, std::string*) { return Quality("stripes", c, k); }},
    {"hatch", [](const Args&, Canvas& c, Rgb k, std::string*) { return Hatch(c, k); }},
    {"bgpattern", BackgroundPattern},
};

}  // namespace

// Looks for the whole text among the fixed shapes first, then splits it at ':' and hands it to a
// family. A fixed entry therefore wins over a family of the same name. After a failure the canvas
// may be partly drawn, so its content should not be used.
bool DrawMotif(const std::string& motif, Canvas& c, Rgb colour, std::string* why) {
  auto shape = kShapes.find(motif);
  if (shape != kShapes.end()) {
    // The entry for "full" has no operations, and running it would leave the canvas uncovered;
    // filling it here makes the whole picture white and covered.
    if (motif == "full") {
      c.Fill(kWhite);
      return true;
    }
    return RunShapes(shape->second, c, colour, why);
  }
  Args parts;
  std::stringstream in(motif);
  // An empty piece in the middle is kept, so "a::b" gives three parts, but a ':' at the end adds
  // none.
  for (std::string p; std::getline(in, p, ':');) parts.push_back(p);
  // Only an empty motif gives no parts; without this test parts[0] would not exist.
  if (parts.empty()) {
    *why = "unknown motif " + motif;
    return false;
  }
  auto family = kFamilies.find(parts[0]);
  if (family == kFamilies.end()) {
    *why = "unknown motif " + motif;
    return false;
  }
  return family->second(Args(parts.begin() + 1, parts.end()), c, colour, why);
}

std::string MotifNames() {
  std::string names;
  // Shapes are listed by their whole text and families with ":..." after the name. Both maps are
  // sorted, so each group is in alphabetical order, and a name found in both, such as "tabsheet",
  // appears twice.
  for (const auto& [name, ops] : kShapes) names += (names.empty() ? "" : " ") + name;
  for (const auto& [name, draw] : kFamilies) names += " " + name + ":...";
  return names;
}

}  // namespace picgen
