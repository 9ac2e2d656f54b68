// The HarfBuzz functions the shared faces call: bound at run time by file name when the first
// face is opened (qxvlatebind.h), so that listing and resolving fonts never loads HarfBuzz.
#pragma once

#include <hb.h>

#include "qxvlatebind.h"

#define QXV_HARFBUZZ_FUNCTIONS(X) X(hb_blob_create) X(hb_blob_destroy) X(hb_face_create) X(hb_face_destroy)

namespace qxvfonts {

struct HarfBuzzApi {
  QXV_HARFBUZZ_FUNCTIONS(QXV_LATE_POINTER)
};

// The bound functions; the first call loads the library.
const HarfBuzzApi& HarfBuzz();

}  // namespace qxvfonts
