// The My Tab management settings and the arrangement in a settings file (INI text): section
// "MyTab_Management" ("Type" 2 and the DevOption bytes "MT_MngOpen", "MT_MngShare", "MT_MngEdit",
// "MT_MngGuide") and section "MyTab_Arrangement" ("Is_MyTab_Arrangement", "MyTab_Left01"...,
// "MyTab_Right01"...). Both do nothing (and answer 1) unless the model enables "MyTab_Management".
#pragma once

#include "privatedevmode.h"
#include "windows.h"

// Writes the management bytes and the arrangement in force (the printer's while it is shared,
// else the user's). 0 when an argument is missing, else 1.
int ExportMyTabSettings(HANDLE printer, LPCWSTR fileName, const DevOption* devOption);
// Reads them back: each setting present in the file goes into the DevOption as 0 or 1, the guide
// flag becomes the user's "MyTabInfo", and an arrangement (only leaders the model offers, at most
// as many as it offers) becomes the printer's "MyTabData" when shared, else the user's. 0 when an
// argument is missing, else 1.
int ImportMyTabSettings(HANDLE printer, LPCWSTR fileName, DevOption* devOption);
