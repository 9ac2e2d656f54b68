// Easy-set presets and their store: named favourite settings, each a settings record header
// followed by the UTF-16 text of a settings document. Shared presets live in printer data,
// private ones under the user's store key, both as concatenated records (header, then text)
// cut into 16,384-byte chunks "EasySetData%04d" counted by "EasySetDataCnt"; the user's display
// order is "EasySetOrder%02d" = "<private flag>,<name>" counted by "EasySetOrderCnt".
#pragma once

#include "combotip.h"
#include "settingsrecord.h"
#include "windows.h"

// In memory only: one allocation holds the node and, right after it, its text (native pointers
// in the documented member order).
struct PresetNode {
  int32_t isDefaultEntry;  // 1 only for the sheet's default entry; never stored
  int32_t isPrivate;       // 0 shared (printer data), 1 private (the user's key)
  SettingsRecordHeader header;  // header.textLength: bytes of the text
  BYTE* text;
  PresetNode* prev;
  PresetNode* next;
};
constexpr size_t kPresetNodeBytes = sizeof(PresetNode);  // the node's leading bytes before its text

struct EasySetStore {
  PresetNode* first;
  PresetNode* last;
  PresetNode* selected;
  ComboTip tip;  // the drop-list tips of the page group's combo box: each preset's comment
};

constexpr DWORD kEasySetChunkBytes = 16384;
constexpr DWORD kMaxEasySetChunks = 1024;  // counts above this are refused before allocation
constexpr DWORD kEasySetOrderMax = 50;

#pragma pack(push, 1)
struct EasySetOrderEntry {
  WCHAR name[32];
  int32_t isPrivate;
};
struct EasySetOrderList {
  int32_t count;
  EasySetOrderEntry entries[kEasySetOrderMax];
};
#pragma pack(pop)
static_assert(sizeof(EasySetOrderList) == 4 + 50 * 68);

// A node made from a header and a text (copied); null when memory is short.
PresetNode* NewPresetNode(const SettingsRecordHeader& header, const void* text, DWORD textLength);
void FreePresetNode(PresetNode* node);

EasySetStore* CreateEmptyEasySetStore();
void FreeEasySetStore(EasySetStore* store);
void LoadSharedEasySets(EasySetStore* store, HANDLE printer, BOOL fixDefaultEntry);
void LoadPrivateEasySets(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, EasySetStore* store);
void LoadEasySetOrder(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, EasySetOrderList* order);
void ApplyEasySetOrder(const EasySetOrderList* order, EasySetStore* store);
BOOL SaveSharedEasySets(EasySetStore* store, HANDLE printer);
BOOL SaveSharedEasySetsByName(EasySetStore* store, LPCWSTR printerName);
BOOL SavePrivateEasySets(EasySetStore* store, LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName);
BOOL SaveEasySetOrder(EasySetStore* store, LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName);
BOOL AddEasySet(EasySetStore* store, PresetNode* node, int isPrivate);
PresetNode* FindEasySet(const EasySetStore* store, LPCWSTR name, int isPrivate);
DWORD CountEasySets(const EasySetStore* store);
DWORD CountSharedEasySets(const EasySetStore* store);
DWORD CountPrivateEasySets(const EasySetStore* store);
PresetNode* GetSelectedEasySet(const EasySetStore* store);
PresetNode* SelectEasySetByIndex(EasySetStore* store, LONG index);
BOOL SelectEasySet(EasySetStore* store, PresetNode* node);
PresetNode* GetFirstEasySet(const EasySetStore* store);
PresetNode* GetNextEasySet(const PresetNode* node);
PresetNode* CopyPresetNode(const PresetNode* node);
void ClearEasySets(EasySetStore* store);
PresetNode* RebuildPresetText(PresetNode* node);
BOOL ReadPresetFileHeader(LPCWSTR path, SettingsRecordHeader* header);
ComboTip* GetEasySetComboTip(EasySetStore* store);
