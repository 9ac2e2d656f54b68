// `--set FIELD=VALUE` on a DEVMODE of the driver: FIELD is a name as `qxvdevmode dump` prints it,
// a public DEVMODE field (dmCopies, dmFormName, ...) or a field of the private document block by
// its member path (bNup, PTInfoEach[3].szKey, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Applies one "FIELD=VALUE". Integers are decimal or 0x hex and must fit the field's type; texts
// must fit the field with their terminator; raw-byte fields take hex digits for every byte. A
// public field also marks itself in dmFields. The private block's checksum is not touched
// (RecomputeChecksum does it once after every --set). False with the reason in *error.
bool SetDevModeField(std::vector<uint8_t>* devMode, const std::string& assignment, std::string* error);

// Whether the assignment (or field name) writes a public DEVMODE field.
bool IsPublicDevModeField(const std::string& assignment);

// Whether the field of a sound assignment holds the value it assigns.
bool DevModeFieldHolds(const std::vector<uint8_t>& devMode, const std::string& assignment);

// The field's value as --set writes it ("?" for a field that is not there).
std::string DevModeFieldText(const std::vector<uint8_t>& devMode, const std::string& name);

// Recomputes the private block's checksum; false when the DEVMODE holds no private block.
bool RecomputeChecksum(std::vector<uint8_t>* devMode);
