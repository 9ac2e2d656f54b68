// The file attribute of a reparse point: what GetFileAttributesW reports for a symbolic link
// (the link itself, not what it points to).
#pragma once

#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
