// System libraries bound at run time by file name when a family first needs them: the drawing
// family binds Cairo and the image decoders when something first draws or decodes an image, the
// font family HarfBuzz when a face is first opened. A process that only keeps device contexts or
// lists fonts (the ticket side of the driver) never maps them, nor what they bring (X11, GLib).
#pragma once

namespace qxvlate {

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

}  // namespace qxvlate
