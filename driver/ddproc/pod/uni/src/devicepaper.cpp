// The device's entered papers, paper profiles, custom papers, full-bleed post cards and colour
// configuration, read through the bidirectional device-information library.
#include <cstdio>
#include <cstring>

#include "bdcsession.h"
#include "bdctables.h"
#include "ddprocexport.h"
#include "ddprocstate.h"
#include "devicerecords.h"
#include "wstr.h"

namespace {

// The room of a caller's array: the count it passes in, else the room QXVUIPRC gives.
constexpr LONG kDefaultRoom = 256;

// A count of 10 gives room for 10 records; zero or a negative count gives 256.
LONG Room(const LONG* count) { return *count > 0 ? *count : kDefaultRoom; }

// Sets a keyword field only when the code has a row; otherwise the caller's text stays.
void KeywordIfKnown(CHAR (&field)[32], TableView<BdcCodeRow> table, LONG code) {
  // The copy is cut to 31 characters and a null.
  if (LPCSTR k = LookUpBdcCode(table, code)) lstrcpynA(field, k, sizeof field);
}

// Checked before a session is opened, so a null or overlong address never reaches the device
// library.
bool ValidAddress(LPCSTR address) { return address && std::strlen(address) <= kBdcMaxAddress; }

// Closes the session when its scope ends, so the early returns below need no clean-up of their
// own. The pointer is null when opening failed and must be tested before use.
struct Session {
  BdcSession* s;
  explicit Session(LPCSTR address) : s(OpenDeviceSession(address)) {}
  ~Session() {
    if (s) CloseBdcSession(s);
  }
};

// Without a feature record a switch counts as off, so the step it guards is skipped.
bool SwitchOn(LONG FeatureRecord::*field) {
  const FeatureRecord* record = GetDDProcRecord();
  return record && record->*field;
}

}  // namespace

// The count carries the array's room in and the number of records written out. A failed query
// still returns TRUE, with a count of 0; FALSE stands for bad arguments or a session that did not
// open.
QXVDDPRC_EXPORT BOOL DDProc_EntryPaperNameStatus(LPCSTR address, LONG* count, EntryPaperNameRecord* out) {
  if (!ValidAddress(address) || !count || !out) return FALSE;
  Session session(address);
  if (!session.s) return FALSE;
  LONG room = Room(count), written = 0;
  if (QueryEntryPapers(session.s)) {
    const BdcList& list = session.s->entryPapers;
    for (LONG i = 0; i < list.count && written < room; ++i) {
      const BYTE* r = list.Record(i);
      WCHAR name[128];
      // The name takes 128 two-byte characters from byte 8, so it ends at byte 264, where the
      // codes begin.
      ReadWide(r, list.recordSize, 8, 128, name, 128);
      bool seen = false;
      // Compares with the names already written, so the first record of a name wins and a repeat
      // uses no room: with room for 2, the names A, A, B give A and B.
      for (LONG w = 0; w < written && !seen; ++w) seen = std::u16string(out[w].name) == name;
      if (seen) continue;
      EntryPaperNameRecord& e = out[written++];
      std::snprintf(e.number, sizeof e.number, "%d", static_cast<int>(ReadInt32(r, list.recordSize, 4)));
      // The size is that of the destination field, which must not exceed the 128-character local
      // buffer.
      std::memcpy(e.name, name, sizeof e.name);
      // The four codes at bytes 264 to 276 have no keyword rows: the caller's keywords stay.
    }
  }
  *count = written;
  return TRUE;
}

QXVDDPRC_EXPORT BOOL DDProc_PaperProFileStatus(LPCSTR address, LONG* count, PaperProfileRecord* out) {
  if (!ValidAddress(address) || !count || !out) return FALSE;
  Session session(address);
  if (!session.s) return FALSE;
  LONG written = 0;
  if (QueryPaperProfiles(session.s)) {
    const BdcList& list = session.s->paperProfiles;
    for (LONG i = 0; i < list.count; ++i) {
      const BYTE* r = list.Record(i);
      size_t n = list.recordSize;
      PaperProfileRecord& p = out[written++];
      p.number = ReadInt32(r, n, 4);
      // The 64 two-byte characters fill bytes 8 to 135; the codes follow from byte 136.
      ReadWide(r, n, 8, 64, p.name, 64);
      KeywordIfKnown(p.mediaType, BdcMediaTypeCodes(), ReadInt32(r, n, 148));
      KeywordIfKnown(p.weight, BdcWeightCodes(), ReadInt32(r, n, 144));
      KeywordIfKnown(p.weightUnit, BdcWeightUnitCodes(), ReadInt32(r, n, 140));
      KeywordIfKnown(p.colour, BdcColourCodes(), ReadInt32(r, n, 136));
      KeywordIfKnown(p.hole, BdcHoleCodes(), ReadInt32(r, n, 152));
      KeywordIfKnown(p.size, BdcPaperSizeCodes(), ReadInt32(r, n, 156));
      p.value164 = ReadInt32(r, n, 164);
      p.value160 = ReadInt32(r, n, 160);
    }
  }
  *count = written;
  return TRUE;
}

// Uses the count as the entry paper query does, but keeps records that repeat a name.
QXVDDPRC_EXPORT BOOL DDProc_InfinitePaperStatus(LPCSTR address, LONG* count, CustomPaperRecord* out) {
  if (!ValidAddress(address) || !count || !out) return FALSE;
  Session session(address);
  if (!session.s) return FALSE;
  LONG room = Room(count), written = 0;
  if (QueryCustomPapers(session.s)) {
    const BdcList& list = session.s->customPapers;
    for (LONG i = 0; i < list.count && written < room; ++i) {
      const BYTE* r = list.Record(i);
      CustomPaperRecord& c = out[written++];
      // This name is single-byte text: 128 bytes from byte 8 end at 136, where the first value
      // stands.
      ReadNarrow(r, list.recordSize, 8, 128, c.name, sizeof c.name);
      c.value136 = ReadInt32(r, list.recordSize, 136);
      c.value140 = ReadInt32(r, list.recordSize, 140);
      c.entryNumber = ReadInt32(r, list.recordSize, 4);
    }
  }
  *count = written;
  return TRUE;
}

// FALSE covers a failed query as well as a value other than 2, so the caller cannot tell the two
// apart.
QXVDDPRC_EXPORT BOOL DDProc_FBPostCardStatus(LPCSTR address) {
  if (!ValidAddress(address)) return FALSE;
  Session session(address);
  if (!session.s || !QueryFullBleed(session.s)) return FALSE;
  return ReadInt32(session.s->fullBleed.data, session.s->fullBleed.size, 4) == 2;
}

// Fills the block in steps, each with a session of its own that closes before the next one opens.
// The first failing step returns FALSE and leaves the fields of the earlier steps already written,
// so the block is complete only on TRUE. A step whose switch is off is skipped without failing,
// and its fields keep the caller's values.
QXVDDPRC_EXPORT BOOL DDProc_ColorConfigStatus(LPCSTR address, ColorConfigBlock* block) {
  if (!ValidAddress(address) || !block) return FALSE;
  {
    Session session(address);
    if (!session.s || !QueryToneCurveDefault(session.s)) return FALSE;
    const BdcBlock& b = session.s->toneCurveDefault;
    ReadWide(b.data, b.size, 4, 511, block->defaultToneCurve, 512);
  }
  {
    Session session(address);
    if (!session.s || !QueryColorConfigDefaults(session.s)) return FALSE;
    const BdcBlock& b = session.s->colorConfigDefaults;
    block->colorConfigDefaults[0] = ReadInt32(b.data, b.size, 4);
    block->colorConfigDefaults[1] = ReadInt32(b.data, b.size, 8);
  }
  if (SwitchOn(&FeatureRecord::CCD_RGBDevLink)) {
    Session session(address);
    if (!session.s || !QueryDeviceLink(session.s)) return FALSE;
    const BdcBlock& b = session.s->deviceLink;
    // The names lie 256 bytes apart, at bytes 4, 260 and 516.
    for (int i = 0; i < 3; ++i) ReadWide(b.data, b.size, 4 + 256 * static_cast<size_t>(i), 127, block->deviceLinkProfiles[i], 128);
  }
  {
    Session session(address);
    if (!session.s || !QueryDefaultRgb(session.s)) return FALSE;
    const BdcBlock& b = session.s->defaultRgb;
    ReadWide(b.data, b.size, 4, 127, block->defaultRgbProfile, 128);
    // The values follow the name, which takes 256 bytes from byte 4: they stand at 260, 264, 268
    // and 272.
    for (int i = 0; i < 4; ++i) block->defaultRgbValues[i] = ReadInt32(b.data, b.size, 260 + 4 * static_cast<size_t>(i));
  }
  {
    Session session(address);
    if (!session.s || !QueryDestination(session.s)) return FALSE;
    ReadWide(session.s->destination.data, session.s->destination.size, 4, 127, block->destinationProfile, 128);
  }
  // The same switch guards the list of configurations further down, so the default name and the
  // list are either both queried or both left alone.
  if (SwitchOn(&FeatureRecord::EntryColorConf)) {
    Session session(address);
    if (!session.s || !QueryDefaultColorConfig(session.s)) return FALSE;
    ReadWide(session.s->defaultColorConfig.data, session.s->defaultColorConfig.size, 4, 127, block->defaultColorConfig,
             128);
  }
  {
    Session session(address);
    if (!session.s || !QueryCMProfiles(session.s)) return FALSE;
    const BdcList& list = session.s->cmProfiles;
    ProfileNameList* lists[3] = {&block->profilesA, &block->profilesB, &block->profilesC};
    // The counts must be zero before the loop, which uses them as the next free index.
    for (ProfileNameList* l : lists) l->count = 0;
    for (LONG i = 0; i < list.count; ++i) {
      const BYTE* r = list.Record(i);
      int32_t cls = ReadInt32(r, list.recordSize, 132), kind = ReadInt32(r, list.recordSize, 136);
      // The pair of class and kind picks the list: 1 and 6 the first, 4 and 6 the second, 3 and 0
      // the third. Another pair, such as 3 and 6, is dropped.
      ProfileNameList* to = cls == 1 && kind == 6 ? lists[0] : cls == 4 && kind == 6 ? lists[1] : cls == 3 && kind == 0 ? lists[2] : nullptr;
      // A full list drops its further profiles, while the loop goes on for the other two.
      if (!to || to->count >= PROFILE_LIST_MAX) continue;
      ReadWide(r, list.recordSize, 4, 63, to->names[to->count++], 64);
    }
  }
  {
    Session session(address);
    if (!session.s || !QueryToneCurves(session.s)) return FALSE;
    const BdcList& list = session.s->toneCurves;
    block->toneCurveCount = list.count;
    for (LONG i = 0; i < list.count; ++i) {
      block->toneCurves[i].id = ReadInt32(list.Record(i), list.recordSize, 4);
      ReadWide(list.Record(i), list.recordSize, 8, 511, block->toneCurves[i].name, 512);
    }
  }
  // With the switch off the count is not set to zero either, so a caller that reads it must
  // initialise it.
  if (SwitchOn(&FeatureRecord::EntryColorConf)) {
    Session session(address);
    if (!session.s || !QueryColorConfigs(session.s)) return FALSE;
    const BdcList& list = session.s->colorConfigs;
    block->colorConfigCount = list.count;
    for (LONG i = 0; i < list.count; ++i) {
      block->colorConfigs[i].id = ReadInt32(list.Record(i), list.recordSize, 4);
      ReadWide(list.Record(i), list.recordSize, 8, 127, block->colorConfigs[i].name, 128);
    }
  }
  {
    Session session(address);
    if (!session.s || !QueryEngineScreen(session.s)) return FALSE;
    // Eight 32-bit values from byte 4; the last one stands at 4 + 4 * 7 = 32.
    for (int i = 0; i < 8; ++i)
      block->engineScreen[i] = ReadInt32(session.s->engineScreen.data, session.s->engineScreen.size, 4 + 4 * static_cast<size_t>(i));
  }
  return TRUE;
}
