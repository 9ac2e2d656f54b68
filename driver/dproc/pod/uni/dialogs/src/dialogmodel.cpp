#include "dialogmodel.h"

#include "attach.h"
#include "dialogmodel.h"
#include "modules.h"

namespace {
const FeatureRecord* g_record = nullptr;
HINSTANCE g_images = nullptr;
HINSTANCE g_templates = nullptr;
}  // namespace

const FeatureRecord* DialogRecord() { return g_record ? g_record : DialogRecord(); }
HINSTANCE DialogImageModule() { return g_images ? g_images : DialogImageModule(); }
HINSTANCE DialogTemplateModule() { return g_templates ? g_templates : GetDlgResInst(); }

void UseDialogModel(const FeatureRecord* record, HINSTANCE images, HINSTANCE templates) {
  g_record = record;
  g_images = images;
  g_templates = templates;
}
