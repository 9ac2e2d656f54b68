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

// The table of functions `Api` of the library `file`, loaded and bound by `bind` at the first
// call and kept for the life of the process. A table is a struct of function pointers made with
// QXV_LATE_POINTER and bound with QXV_LATE_BIND_MEMBER, both over the same list of names:
//   #define FUNCTIONS(X) X(f) X(g)
//   struct Api { FUNCTIONS(QXV_LATE_POINTER) };
//   qxvlate::LateApi<Api>(file, [](Api& api, void* library, const char* file) { FUNCTIONS(QXV_LATE_BIND_MEMBER) });
template <typename Api, typename Bind>
const Api& LateApi(const char* file, Bind bind) {
  static const Api api = [&] {
    Api a{};
    bind(a, LateLibrary(file), file);
    return a;
  }();
  return api;
}

}  // namespace qxvlate

#define QXV_LATE_POINTER(name) decltype(&::name) name;
#define QXV_LATE_BIND_MEMBER(name) qxvlate::BindLate(&api.name, library, file, #name);
