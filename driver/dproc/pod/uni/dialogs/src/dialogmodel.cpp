#include "dialogmodel.h"

#include "attach.h"
#include "modules.h"

namespace {
const FeatureRecord* g_record = nullptr;
HINSTANCE g_images = nullptr;
HINSTANCE g_templates = nullptr;
}  // namespace

// Without a model named by UseDialogModel, the library's own attach-time record and modules.
const FeatureRecord* DialogRecord() { return g_record ? g_record : GetFeatureRecord(); }
HINSTANCE DialogImageModule() { return g_images ? g_images : GetImgResInst(); }
HINSTANCE DialogTemplateModule() { return g_templates ? g_templates : GetDlgResInst(); }

void UseDialogModel(const FeatureRecord* record, HINSTANCE images, HINSTANCE templates) {
  g_record = record;
  g_images = images;
  g_templates = templates;
}
