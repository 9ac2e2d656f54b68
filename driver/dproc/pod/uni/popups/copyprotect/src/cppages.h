// What the copy-protect and copy-guard dialogs and their tab pages share: the page context kept
// in the window, the device hook, the read-only and mono tests, item heights,
// help tables and message results, and the one- or two-byte fields their combos store.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "pagecontext.h"
#include "windows.h"

namespace cppages {

PageContext* ContextOf(HWND window);
BOOL DeviceHook(LONG id, HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* answer);
bool ReadOnly(PageContext* context);
bool Mono(PageContext* context);
void Disable(HWND window, std::initializer_list<int> ids);
void Hide(HWND window, std::initializer_list<int> ids);
// The distribution-number sample: eight digits with leading zeros, or only the digits needed.
void ShowNumber(HWND window, int id, int value, bool eightDigits);
// A combo's item height by its id (WM_MEASUREITEM); FALSE for other items.
BOOL Measure(LPARAM lParam, int (*heightOf)(UINT id));
// WM_CONTEXTMENU of a frame: help only over one of the listed controls, else nothing.
BOOL ContextMenuHelp(HWND window, WPARAM wParam, LPARAM lParam, std::initializer_list<int> controls,
                     const DWORD* table);
void Answer(HWND window, LRESULT value);
LONG ReadField(const void* field, size_t bytes);
void WriteField(void* field, size_t bytes, LONG value);
// The row carries the registered flag.
bool Registered(const void* row);

}  // namespace cppages
