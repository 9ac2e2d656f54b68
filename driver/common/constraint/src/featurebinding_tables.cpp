// The bindings of features to fields that do not depend on the model or the device mode: the
// document fields of the private block and the printer-side fields of the device-option block.
#include "featurebinding.h"

#include <cstddef>

namespace {

// A field named in the field tables of the blocks: a name the tables do not have fails the build.
#define DOC_FIELD(name) static_cast<LONG>(offsetof(DocDMode, name))
#define DEV_OPTION_FIELD(name) static_cast<LONG>(offsetof(DevOption, name))

// The rows come from the row sources of the pages and dialogs (featurebindings.def): each control
// row names the field its feature reads and writes.
constexpr DocumentBinding kFixedDocumentBindings[] = {
#define DOC_BINDING(feature, field, width) {feature, DOC_FIELD(field), width},
#define DEV_BINDING(feature, field, width)
#define DEV_UNBOUND(feature)
#include "featurebindings.def"
#undef DOC_BINDING
#undef DEV_BINDING
#undef DEV_UNBOUND
    {"", 0, 0},
};

// Fields of the device-option block; -1: a printer-side item without a field.
constexpr DocumentBinding kPrinterSideBindings[] = {
#define DOC_BINDING(feature, field, width)
#define DEV_BINDING(feature, field, width) {feature, DEV_OPTION_FIELD(field), width},
#define DEV_UNBOUND(feature) {feature, -1, 0},
#include "featurebindings.def"
#undef DOC_BINDING
#undef DEV_BINDING
#undef DEV_UNBOUND
    {"", 0, 0},
};

}  // namespace

const DocumentBinding* FixedDocumentBindings() { return kFixedDocumentBindings; }
const DocumentBinding* PrinterSideBindings() { return kPrinterSideBindings; }
