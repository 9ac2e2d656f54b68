/*
 * Keeps a printer's presets as one doubly linked list that mixes shared and private nodes, told
 * apart by isPrivate. Shared presets live in printer data and private ones under the user's
 * registry key, but both are stored as one run of header and text records cut into numbered
 * chunks. A load appends to the list, so a second load without ClearEasySets in between doubles
 * its nodes. The display order is stored separately and is applied to the list once its presets
 * are loaded. A node belongs to the store from the moment AddEasySet accepts it.
 */
#include "easysetstore.h"

#include <cstdlib>
#include <cstring>

#include "storekey.h"
#include "winformat.h"
#include "winreg.h"
#include "winspool.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr DWORD kHeaderBytes = sizeof(SettingsRecordHeader);

void ChunkName(DWORD number, WCHAR* name) { swprintf(name, 32, u"EasySetData%04d", number); }
void OrderName(DWORD number, WCHAR* name) { swprintf(name, 32, u"EasySetOrder%02d", number); }

bool NameEquals(const SettingsRecordHeader& header, LPCWSTR name) {
  // One element more than the name field needs stays zero, so a name that fills the field is still
  // terminated for wcscmp.
  WCHAR own[33] = {};
  memcpy(own, header.name, sizeof header.name);
  return name && wcscmp(own, name) == 0;
}

// Takes the node out of the list without freeing it. The store's selection is not touched, so a
// caller that frees the node has to deal with that itself.
void Unlink(EasySetStore* store, PresetNode* node) {
  if (node->prev) node->prev->next = node->next;
  else store->first = node->next;
  if (node->next) node->next->prev = node->prev;
  else store->last = node->prev;
  node->prev = node->next = nullptr;
}

void LinkLast(EasySetStore* store, PresetNode* node) {
  node->prev = store->last;
  node->next = nullptr;
  if (store->last) store->last->next = node;
  else store->first = node;
  store->last = node;
}

// Appends the records of a stored set; a record whose header or text runs past the data, or
// whose tag or version is wrong, ends the load.
void LoadSet(EasySetStore* store, const ValueStore& values, int isPrivate) {
  DWORD chunks = 0;
  if (!values.ReadDword(u"EasySetDataCnt", &chunks) || !chunks) return;
  // The stored count is checked before it is multiplied and used as an allocation size.
  if (chunks > kMaxEasySetChunks) {
    SetLastError(ERROR_INVALID_DATA);
    return;
  }
  DWORD room = chunks * kEasySetChunkBytes;
  BYTE* data = static_cast<BYTE*>(LocalAlloc(LPTR, room));
  if (!data) return;
  DWORD length = 0;
  for (DWORD n = 1; n <= chunks; ++n) {
    WCHAR name[32];
    ChunkName(n, name);
    // Chunks are joined without gaps before any record is parsed, so a record may start in one
    // chunk and end in a later one. The first chunk that can't be read ends the run, and what was
    // read up to there is still parsed.
    DWORD want = room - length < kEasySetChunkBytes ? room - length : kEasySetChunkBytes, got = 0;
    if (!values.Read(name, data + length, want, &got)) break;
    length += got;
  }
  for (DWORD offset = 0; offset < length;) {
    if (length - offset < kHeaderBytes) break;
    SettingsRecordHeader header;
    memcpy(&header, data + offset, kHeaderBytes);
    // The check above guarantees that a whole header remains, so this subtraction can't wrap. With
    // 200 bytes left after the header and a textLength of 300, the load ends here and keeps the
    // records already added.
    if (header.textLength > length - offset - kHeaderBytes) break;
    PresetNode* node = NewPresetNode(header, data + offset + kHeaderBytes, header.textLength);
    if (!node) break;
    node->isPrivate = isPrivate;
    // A refused node was never linked, so it is still owned here and has to be freed.
    if (!AddEasySet(store, node, isPrivate)) {
      FreePresetNode(node);
      break;
    }
    offset += kHeaderBytes + header.textLength;
  }
  LocalFree(data);
}

// Writes the nodes of one kind, shared or private, in list order and leaves out default entries.
// Chunks are written first, then the count, then surplus chunks are deleted, so a failed chunk
// write leaves the old count standing. With nothing to save, the count becomes 0 and the deletion
// starts at chunk 1.
BOOL SaveSet(EasySetStore* store, const ValueStore& values, int isPrivate) {
  size_t total = 0;
  for (PresetNode* n = store->first; n; n = n->next)
    if (!n->isDefaultEntry && (n->isPrivate != 0) == (isPrivate != 0)) total += kHeaderBytes + n->header.textLength;
  if (total > static_cast<size_t>(kMaxEasySetChunks) * kEasySetChunkBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  BYTE* data = static_cast<BYTE*>(LocalAlloc(LPTR, total ? total : 1));
  if (!data) return FALSE;
  size_t at = 0;
  for (PresetNode* n = store->first; n; n = n->next) {
    if (n->isDefaultEntry || (n->isPrivate != 0) != (isPrivate != 0)) continue;
    memcpy(data + at, &n->header, kHeaderBytes);
    memcpy(data + at + kHeaderBytes, n->text, n->header.textLength);
    at += kHeaderBytes + n->header.textLength;
  }
  DWORD count = 0;
  BOOL ok = TRUE;
  // With data for two and a half chunks this writes three values, the last one half as long, and
  // leaves count at 3.
  for (size_t done = 0; done < total && ok; ++count) {
    WCHAR name[32];
    ChunkName(count + 1, name);
    DWORD size = total - done < kEasySetChunkBytes ? static_cast<DWORD>(total - done) : kEasySetChunkBytes;
    ok = values.Write(name, REG_BINARY, data + done, size);
    done += size;
  }
  LocalFree(data);
  if (!ok || !values.WriteDword(u"EasySetDataCnt", count)) return FALSE;
  // Removes the chunks of an earlier, longer set. The loop has no stored upper limit and stops at
  // the first delete that fails.
  for (DWORD n = count + 1;; ++n) {
    WCHAR name[32];
    ChunkName(n, name);
    if (!values.Delete(name)) break;
  }
  // The loop above ends on a failed delete, so any error code it left is cleared before success is
  // reported.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

// Node and text share one zero-filled block, with text pointing just behind the node, so a single
// LocalFree releases both. The textLength argument replaces the one in the header, which keeps the
// header in step with the bytes really copied. The links start out null.
PresetNode* NewPresetNode(const SettingsRecordHeader& header, const void* text, DWORD textLength) {
  auto* node = static_cast<PresetNode*>(LocalAlloc(LPTR, kPresetNodeBytes + textLength));
  if (!node) return nullptr;
  node->header = header;
  node->header.textLength = textLength;
  node->text = reinterpret_cast<BYTE*>(node) + kPresetNodeBytes;
  if (textLength) memcpy(node->text, text, textLength);
  return node;
}

void FreePresetNode(PresetNode* node) {
  if (node) LocalFree(node);
}

EasySetStore* CreateEmptyEasySetStore() {
  auto* store = static_cast<EasySetStore*>(LocalAlloc(LPTR, sizeof(EasySetStore)));
  if (store) InitComboTip(&store->tip);
  return store;
}

void ClearEasySets(EasySetStore* store) {
  if (!store) return;
  for (PresetNode* n = store->first; n;) {
    // The link has to be read before the node that holds it is freed.
    PresetNode* next = n->next;
    FreePresetNode(n);
    n = next;
  }
  // The selection points into the list, so it must go with the nodes. The combo tip is kept, which
  // leaves the store ready for another load.
  store->first = store->last = store->selected = nullptr;
}

void FreeEasySetStore(EasySetStore* store) {
  if (!store) return;
  ClearEasySets(store);
  ClearComboTip(&store->tip);
  LocalFree(store);
}

void LoadSharedEasySets(EasySetStore* store, HANDLE printer, BOOL) {
  // A stored record carries settings text, not a private block: the default-entry request has
  // nothing to change in what is loaded.
  if (!store || !printer) return;
  ValueStore values;
  values.printer = printer;
  LoadSet(store, values, 0);
}

// The driver name comes before the printer name here, while SavePrivateEasySets takes them the
// other way round. Both are plain strings, so the compiler won't notice a swap.
void LoadPrivateEasySets(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, EasySetStore* store) {
  if (!store) return;
  ValueStore values;
  values.key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
  if (!values.key) return;
  LoadSet(store, values, 1);
  RegCloseKey(values.key);
}

void LoadEasySetOrder(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, EasySetOrderList* order) {
  if (!order) return;
  // Cleared before the key is opened, so a missing key or count leaves an empty order.
  memset(order, 0, sizeof *order);
  HKEY key = OpenStoreKey(company, driverName, printerName, nullptr, FALSE);
  if (!key) return;
  DWORD count = 0;
  if (ReadStoreDword(key, u"EasySetOrderCnt", &count)) {
    // The order holds 50 entries at most (SaveEasySetOrder writes no more): a larger count in the
    // store names values that are not there.
    if (count > kEasySetOrderMax) count = kEasySetOrderMax;
    for (DWORD i = 1; i <= count; ++i) {
      WCHAR name[32], text[97] = {};
      OrderName(i, name);
      // 192 bytes are 96 characters, which leaves the 97th element of text for the terminator.
      DWORD size = 192, type = 0;
      if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        continue;
      text[96] = 0;
      // The count moves on only for values that were read, so a gap in the stored numbers leaves
      // no hole in the list.
      EasySetOrderEntry& entry = order->entries[order->count++];
      // Only the first comma separates, so a name may contain commas: "0,A4, duplex" gives a
      // shared preset named "A4, duplex". Text without a comma gives an empty name.
      WCHAR* comma = wcschr(text, u',');
      const WCHAR* presetName = u"";
      if (comma) {
        *comma = 0;
        presetName = comma + 1;
      }
      entry.isPrivate = wcstol(text, nullptr, 10) != 0;
      lstrcpynW(entry.name, presetName, 32);
    }
  }
  RegCloseKey(key);
}

// Moves nodes from the store to a second list, first those the order names and then the rest in
// their present sequence. With shared presets A, B, C and the order C, A the result is C, A, B. An
// entry without a matching preset is passed over, and since matched nodes leave the store's list,
// a repeated entry can't place the same node twice.
void ApplyEasySetOrder(const EasySetOrderList* order, EasySetStore* store) {
  if (!order || !store) return;
  EasySetStore sorted{};
  LONG count = order->count < 0 ? 0 : order->count;
  if (count > static_cast<LONG>(kEasySetOrderMax)) count = kEasySetOrderMax;
  for (LONG i = 0; i < count; ++i) {
    const EasySetOrderEntry& entry = order->entries[i];
    WCHAR name[33] = {};
    memcpy(name, entry.name, sizeof entry.name);
    for (PresetNode* n = store->first; n; n = n->next) {
      if ((n->isPrivate != 0) == (entry.isPrivate != 0) && NameEquals(n->header, name)) {
        Unlink(store, n);
        LinkLast(&sorted, n);
        break;
      }
    }
  }
  while (PresetNode* n = store->first) {
    Unlink(store, n);
    LinkLast(&sorted, n);
  }
  // Only the two ends are copied back. Nodes are moved, not copied, so the store's selection stays
  // valid, and its tip is left alone.
  store->first = sorted.first;
  store->last = sorted.last;
}

BOOL SaveSharedEasySets(EasySetStore* store, HANDLE printer) {
  if (!store || !printer) return FALSE;
  ValueStore values;
  values.printer = printer;
  return SaveSet(store, values, 0);
}

BOOL SaveSharedEasySetsByName(EasySetStore* store, LPCWSTR printerName) {
  if (!store || !printerName) return FALSE;
  // Writing printer data needs administer access, which a handle opened with default rights may
  // lack.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return FALSE;
  BOOL ok = SaveSharedEasySets(store, printer);
  ClosePrinter(printer);
  return ok;
}

BOOL SavePrivateEasySets(EasySetStore* store, LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName) {
  if (!store) return FALSE;
  ValueStore values;
  values.key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
  if (!values.key) return FALSE;
  BOOL ok = SaveSet(store, values, 1);
  RegCloseKey(values.key);
  return ok;
}

BOOL SaveEasySetOrder(EasySetStore* store, LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName) {
  if (!store) return FALSE;
  HKEY key = OpenStoreKey(company, driverName, printerName, nullptr, TRUE);
  if (!key) return FALSE;
  // The order holds 50 entries: presets past the fiftieth keep no stored position and follow
  // the listed ones in store order when loaded.
  DWORD count = 0;
  BOOL ok = TRUE;
  for (PresetNode* n = store->first; n && count < kEasySetOrderMax && ok; n = n->next) {
    // The title has one spare zero element, so a name that fills its field is still terminated
    // when it is formatted.
    WCHAR name[32], text[64], title[33] = {};
    memcpy(title, n->header.name, sizeof n->header.name);
    swprintf(text, 64, u"%d,%s", n->isPrivate ? 1 : 0, title);
    OrderName(++count, name);
    ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
  }
  if (ok) {
    // Runs only after every entry was written. Three presets give EasySetOrder01 to 03, then 04
    // onward is deleted until a value is missing, and the count 3 is stored last.
    for (DWORD n = count + 1;; ++n) {
      WCHAR name[32];
      OrderName(n, name);
      if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
    }
    ok = WriteStoreDword(key, u"EasySetOrderCnt", count);
  }
  RegCloseKey(key);
  return ok;
}

// Takes over the node only when it returns TRUE; after FALSE the caller must still free it. Names
// are not compared, so duplicates are accepted.
BOOL AddEasySet(EasySetStore* store, PresetNode* node, int isPrivate) {
  if (!store || !node || memcmp(node->header.tag, "ZVES", 4) != 0 || node->header.versionNum != 1) return FALSE;
  node->isPrivate = isPrivate ? 1 : 0;
  LinkLast(store, node);
  return TRUE;
}

// A shared and a private preset may bear the same name, so the kind is part of the search. Among
// duplicates the first in list order wins.
PresetNode* FindEasySet(const EasySetStore* store, LPCWSTR name, int isPrivate) {
  if (!store) return nullptr;
  for (PresetNode* n = store->first; n; n = n->next)
    if ((n->isPrivate != 0) == (isPrivate != 0) && NameEquals(n->header, name)) return n;
  return nullptr;
}

DWORD CountEasySets(const EasySetStore* store) {
  DWORD n = 0;
  for (PresetNode* p = store ? store->first : nullptr; p; p = p->next) ++n;
  return n;
}

DWORD CountSharedEasySets(const EasySetStore* store) {
  DWORD n = 0;
  for (PresetNode* p = store ? store->first : nullptr; p; p = p->next) n += p->isPrivate == 0;
  return n;
}

DWORD CountPrivateEasySets(const EasySetStore* store) { return CountEasySets(store) - CountSharedEasySets(store); }

PresetNode* GetSelectedEasySet(const EasySetStore* store) { return store ? store->selected : nullptr; }

// The index runs over shared and private nodes together in list order. A negative index or one
// past the end clears the selection: with three nodes, 2 selects the last one and 3 gives null.
PresetNode* SelectEasySetByIndex(EasySetStore* store, LONG index) {
  if (!store) return nullptr;
  store->selected = nullptr;
  if (index < 0) return nullptr;
  PresetNode* n = store->first;
  for (LONG i = 0; n && i < index; ++i) n = n->next;
  store->selected = n;
  return n;
}

// The pointer is only compared with the list's nodes until it is found there, never read. Unlike
// selection by index, a miss leaves the previous selection in place.
BOOL SelectEasySet(EasySetStore* store, PresetNode* node) {
  if (!store || !node) return FALSE;
  for (PresetNode* n = store->first; n; n = n->next)
    if (n == node) {
      store->selected = node;
      return TRUE;
    }
  return FALSE;
}

PresetNode* GetFirstEasySet(const EasySetStore* store) { return store ? store->first : nullptr; }
PresetNode* GetNextEasySet(const PresetNode* node) { return node ? node->next : nullptr; }

// The copy has its own text and is in no list, so the caller must add it to a store or free it.
PresetNode* CopyPresetNode(const PresetNode* node) {
  if (!node) return nullptr;
  PresetNode* copy = NewPresetNode(node->header, node->text, node->header.textLength);
  if (!copy) return nullptr;
  copy->isDefaultEntry = node->isDefaultEntry;
  copy->isPrivate = node->isPrivate;
  return copy;
}

// Parses the node's text, writes the header into the document and turns that back into text for a
// new node. On success the old node is freed, so the store's first, last and selected pointers
// need the same care as the neighbours. On failure null is returned and the old node still exists.
PresetNode* RebuildPresetText(PresetNode* node) {
  if (!node) return nullptr;
  SettingsDocument* doc = ParseSettingsTextBytes(reinterpret_cast<LPCWSTR>(node->text), node->header.textLength);
  if (!doc) return nullptr;
  PresetNode* rebuilt = nullptr;
  if (WritePresetHeader(doc, &node->header)) {
    size_t bytes = 0;
    LPWSTR text = SettingsDocumentToText(doc, &bytes);
    // Null text with zero bytes counts as an empty document, and NewPresetNode copies nothing
    // then. Null with a byte count is a failure.
    if (text || !bytes) {
      rebuilt = NewPresetNode(node->header, text, static_cast<DWORD>(bytes));
      if (rebuilt) {
        rebuilt->isDefaultEntry = node->isDefaultEntry;
        rebuilt->isPrivate = node->isPrivate;
        rebuilt->prev = node->prev;  // the caller relinks the neighbours
        rebuilt->next = node->next;
      }
    }
    delete[] text;
  }
  FreeSettingsDocument(doc);
  if (rebuilt) FreePresetNode(node);
  return rebuilt;
}

// Reads into a local header, so the caller's is unchanged on failure. A null header just tests
// whether the file has a valid one.
BOOL ReadPresetFileHeader(LPCWSTR path, SettingsRecordHeader* header) {
  SettingsDocument* doc = ReadSettingsDocumentFile(path);
  if (!doc) return FALSE;
  SettingsRecordHeader read{};
  BOOL ok = ReadPresetHeader(doc, nullptr, &read, nullptr);
  FreeSettingsDocument(doc);
  if (ok && header) *header = read;
  return ok;
}

// The pointer leads into the store itself and is valid only until FreeEasySetStore.
ComboTip* GetEasySetComboTip(EasySetStore* store) { return store ? &store->tip : nullptr; }
