/*
 * Reconciles the watermark held in a document block with the printer and user lists, walked
 * through a shared order list. An enabled watermark is first searched by content, and a match
 * updates the stored position. Otherwise the record at the stored position replaces the block's
 * watermark. TRUE means only that the existing watermark was found; a replacement still returns
 * FALSE.
 */
#include "watermarksync.h"

#include <cstring>

#include "neighbours.h"
#include "wstr.h"

// The dialog services' font check: keeps an installed face name, else puts the default face.
QXV_WEAK void EnsureFontAvailable(WCHAR* faceName32);

namespace {

// The block's fields are accessed as one record, so their span, counting the last field as one
// byte, must equal the record's size.
static_assert(offsetof(DocDMode, WmkInfo_bMultiStamp) - offsetof(DocDMode, WmkInfo_szKey) + 1 ==
              sizeof(WatermarkRecord));

WatermarkRecord* BlockWatermark(DocDMode* doc) { return reinterpret_cast<WatermarkRecord*>(doc->WmkInfo_szKey); }

void CheckFont(WatermarkRecord* record) {
  // The symbol is weak: without a definition its address is null and the face name stays as it is.
  if (&EnsureFontAvailable) EnsureFontAvailable(record->szFontName);
}

// An order entry names a record by its key, or, both keys empty, by its name.
bool Names(const WatermarkOrderEntry& entry, const WatermarkRecord& record) {
  bool entryKey = entry.szKey[0] != 0, recordKey = record.szKey[0] != 0;
  if (entryKey && recordKey) return std::strncmp(entry.szKey, record.szKey, sizeof(entry.szKey)) == 0;
  if (entryKey != recordKey) return false;
  // The zeroed extra element terminates a name that fills its whole field.
  WCHAR a[33] = {}, b[33] = {};
  std::memcpy(a, entry.szName, sizeof(entry.szName));
  std::memcpy(b, record.szWmkTitle, sizeof(record.szWmkTitle));
  return wcscmp(a, b) == 0;
}

// Face name, text and every numeric field.
bool SameWatermark(const WatermarkRecord& a, const WatermarkRecord& b) {
  // Key and title are left out, so a renamed watermark still matches.
  return std::memcmp(a.szFontName, b.szFontName, sizeof(a.szFontName)) == 0 &&
         std::memcmp(a.szWmkStr, b.szWmkStr, sizeof(a.szWmkStr)) == 0 && a.nStyle == b.nStyle && a.wSize == b.wSize &&
         a.crColor == b.crColor && a.nAngle == b.nAngle && a.ptWmkPosX == b.ptWmkPosX &&
         a.ptWmkPosY == b.ptWmkPosY && a.ptStrPosX == b.ptStrPosX && a.ptStrPosY == b.ptStrPosY &&
         a.wFrame == b.wFrame && a.bBkGrnd == b.bBkGrnd && a.bFstPg == b.bFstPg && a.bMultiStamp == b.bMultiStamp;
}

const WatermarkRecord* RecordOf(const SheetWatermarkLists& lists, const WatermarkOrderEntry& entry, LONG nth) {
  const WatermarkRecord* list = entry.bPublic ? lists.printer : lists.user;
  LONG count = entry.bPublic ? lists.printerCount : lists.userCount;
  for (LONG i = 0; list && i < count; ++i) {
    // Only matching records count down nth: with nth 1 the first match is skipped and the second
    // returned.
    if (Names(entry, list[i]) && nth-- == 0) return &list[i];
  }
  return nullptr;
}

}  // namespace

BOOL SyncDModeWatermarkWithLists(const SheetWatermarkLists& lists, DocDMode* doc) {
  if (!doc) return FALSE;
  if (doc->bWmk) {
    WatermarkRecord current;
    std::memcpy(&current, BlockWatermark(doc), sizeof(current));
    CheckFont(&current);
    for (LONG i = 0; lists.order && i < lists.orderCount; ++i) {
      // Several records can answer to one entry, so each is tried until RecordOf runs out.
      for (LONG n = 0;; ++n) {
        const WatermarkRecord* found = RecordOf(lists, lists.order[i], n);
        if (!found) break;
        WatermarkRecord candidate = *found;
        CheckFont(&candidate);
        // Both sides have been through the font check, so a substituted face doesn't by itself
        // make them differ.
        if (!SameWatermark(candidate, current)) continue;
        doc->wWmkListPos = static_cast<uint16_t>(i);
        std::memcpy(BlockWatermark(doc), &current, sizeof(current));
        return TRUE;
      }
    }
  }
  if (!lists.order || lists.orderCount <= 0) return FALSE;
  // A position past the end falls back to the first entry: with three entries, 5 becomes 0 while 2
  // stays.
  LONG position = doc->wWmkListPos < lists.orderCount ? doc->wWmkListPos : 0;
  const WatermarkRecord* record = RecordOf(lists, lists.order[position], 0);
  if (!record) return FALSE;
  WatermarkRecord chosen = *record;
  CheckFont(&chosen);
  std::memcpy(BlockWatermark(doc), &chosen, sizeof(chosen));
  doc->wWmkListPos = static_cast<uint16_t>(position);
  return FALSE;
}
