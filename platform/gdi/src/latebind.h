// Libraries of the drawing family bound at run time by file name, when something first draws or
// decodes an image: a process that only keeps device contexts or asks for fonts (the ticket
// side of the driver) never maps Cairo, the X11 libraries Cairo brings, nor the image decoders.
#pragma once

namespace qxvgdi {

// The system library `file` ("libcairo.so.2"), loaded and kept for the life of the process.
// A library or a function that is missing ends the process with a message naming it, as the
// loader does at start for a library that a program links.
void* LateLibrary(const char* file);
// The function `symbol` of a library LateLibrary loaded from `file`.
void* LateSymbol(void* library, const char* file, const char* symbol);

// Binds `*slot` (a function pointer) to `symbol` of the library.
template <typename Function>
void BindLate(Function* slot, void* library, const char* file, const char* symbol) {
  *slot = reinterpret_cast<Function>(LateSymbol(library, file, symbol));
}

}  // namespace qxvgdi
