// Control ids of the system's open and save dialogs that a hook or child template may use.
#pragma once

#define stc2 0x0441  // "Files of type" label
#define stc3 0x0442  // "File name" label
#define lst1 0x0460  // the file list
#define cmb1 0x0470  // file type combo
#define edt1 0x0480  // file name edit
