/*
 * Turns driver-context lookups into plain return values for the tests and builds device models
 * from bare setting lines.
 */
#include "contextfixture.h"

#include "fixture.h"

std::string NameOf(CDriverContext& context, const char* keyword, LONG value, std::string* printSchemaName) {
  char name[256] = {};
  LONG length = sizeof(name);
  if (FAILED(context.ValueToOptionName(keyword, value, name, &length, printSchemaName)) || length == 0) return "";
  return name;
}

size_t OffsetOf(CDriverContext& context, const char* keyword) {
  // If the call leaves offset untouched, -1 converts to the largest size_t, which lies outside any
  // block.
  LONG offset = -1;
  context.GetKeywordOffset(keyword, &offset);
  return size_t(offset);
}

std::unique_ptr<CDeviceModel> SettingsModel(const std::string& name, const std::string& settings,
                                            const std::string& extra) {
  return ModelFrom(name, "section FeatureSetting settings\n" + settings + "\n" + extra);
}
