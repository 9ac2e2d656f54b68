// The ticket side's model of the printer: the device model read from the data file
// (CDeviceModelCore, driver/common/devicemodel) and what the ticket side builds on it, the
// feature-owner properties, the paper properties and option records of the keyword maps, and the
// separator-page defaults with the trailer title.
//
// Construction, lending of the data file and lifetime of the texts handed out are the core
// model's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devicemodelcore.h"
#include "keywordmaps.h"
#include "keywordtables.h"

class CDeviceModel : public CDeviceModelCore {
 public:
  // Opens QXVDDPRC.QDT in the "3" folder of the printer-driver directory and loads the model.
  CDeviceModel();
  // The same over the data file at `path` (the query exports and tests name the file).
  explicit CDeviceModel(LPCWSTR path);
  // The same over a data file lent by the caller, which keeps it open and unchanged for the
  // model's lifetime; the model never closes it.
  explicit CDeviceModel(DriverDataFile* lent);
  ~CDeviceModel() override;

  // The trailer title of the separator page, read with the separator-page defaults.
  HRESULT GetTrailerTitleText(LPCSTR* text) const;

  // The eleven feature-owner properties: `write` (property name, text) is called per row and
  // its result kept. The ticket document's writer is WritePrivateProperty.
  HRESULT WriteFeatureOwnerProperties(const std::function<HRESULT(const char*, const char*)>& write) const;

  // The paper properties of the keyword maps.
  HRESULT BuildPaperSizeParameters(KeywordTypeMap* typeMap, OptionPropertyMap* propertyMap) const;

  // Separator-page defaults.
  HRESULT ReadSeparatorPageDefaults(std::vector<SeparatorPageDefault>* list);

  // The option merge of the keyword tables.
  HRESULT MergeOptionRecords(LPCSTR uiFeature, const ModelOptionList* modelOptions,
                             std::vector<KeywordOptionRecord>* records) const;
  // The same merge read straight from `count` rows of a constant option table; where the model
  // keeps no list for the feature, `records` receives the rows' own options.
  HRESULT MergeOptionRows(LPCSTR uiFeature, const ModelOptionList* modelOptions, const KeywordOptionRow* rows,
                          size_t count, std::vector<KeywordOptionRecord>* records) const;

 private:
  std::string trailerTitleText_;
};
