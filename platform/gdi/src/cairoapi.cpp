/*
 * Fills the table of Cairo function pointers inside a function-local static, so binding runs once
 * and concurrent first callers wait for it.
 */
#include "cairoapi.h"

#include "qxvlatebind.h"

namespace qxvgdi {

using qxvlate::BindLate;
using qxvlate::LateLibrary;

const CairoApi& Cairo() {
  static const CairoApi api = [] {
    CairoApi a{};
    void* library = LateLibrary(QXV_CAIRO_LIBRARY);
#define QXV_CAIRO_BIND(name) BindLate(&a.name, library, QXV_CAIRO_LIBRARY, "cairo_" #name);
    QXV_CAIRO_FUNCTIONS(QXV_CAIRO_BIND)
#undef QXV_CAIRO_BIND
    return a;
  }();
  return api;
}

}  // namespace qxvgdi
