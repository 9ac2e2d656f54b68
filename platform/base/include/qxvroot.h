// The system root folder and the mapping of Windows paths onto it.
//
// The root is the environment variable QXV_ROOT, else $XDG_DATA_HOME/qxv-root, else
// ~/.local/share/qxv-root. Under it live the drive folders: "C:\Windows\System32" is
// <root>/C/Windows/System32. A host path that is already absolute ("/tmp/x") is used as it is,
// so tools and tests may name real files; relative paths stay relative, with '\' turned into '/'.
#pragma once

#include "wintypes.h"

#include <string>

// Absolute host path of the root, without a trailing slash; the folder is created on first use.
std::string QxvRootDir();

// Host path for a Windows (or host) path. Drive letters are folded to upper case; under the root,
// each component is matched to an existing file or folder without regard to case.
std::string QxvHostPath(LPCWSTR windowsPath);
std::string QxvHostPathA(const std::string& windowsPath);
// The same with the last component left as written, for a caller that looks the file up in its
// folder itself (the module loader, which turns "NAME.DLL" into "NAME.so").
std::string QxvHostFolderPath(LPCWSTR windowsPath);

// Windows form of a host path: under the root it becomes "C:\..."; elsewhere the host path itself.
std::u16string QxvWindowsPath(const std::string& hostPath);
