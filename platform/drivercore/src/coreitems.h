// The driver core's own option items of the document sheet: orientation, copies and collation,
// input bin, print quality, duplex, TrueType option, form, media type and pages per sheet, each
// an OPTITEM with its DMPUB id. They start from the sheet's DEVMODE; a plug-in changes them and
// reports each change through DrvUpdateUISetting; at OK the changed ones are written back into
// the DEVMODE. The print-quality choices are the printer's resolutions in the printer's order (a
// plug-in selects them by index), or the core's own list when the plug-in names none.
#pragma once

#include <string>
#include <vector>

#include "compstui.h"

class CoreOptItems {
 public:
  // A resolution of the printer, horizontal and vertical dots per inch.
  struct Resolution {
    LONG x, y;
  };
  // Items over the sheet's working DEVMODE (a DEVMODE of the core's layout, `size` bytes), which
  // must outlive them. With no DEVMODE (the printer sheet) there are no items.
  CoreOptItems(DEVMODEW* devMode, size_t size, const std::vector<Resolution>& resolutions = {});
  ~CoreOptItems();
  CoreOptItems(const CoreOptItems&) = delete;
  CoreOptItems& operator=(const CoreOptItems&) = delete;

  POPTITEM Items() { return items_.empty() ? nullptr : items_.data(); }
  DWORD Count() const { return (DWORD)items_.size(); }
  DEVMODEW* DevMode() const { return devMode_; }
  // A changed item, as DrvUpdateUISetting reports it; false when it is not one of these items.
  bool Update(const void* item);
  DWORD Updates() const { return updates_; }
  // Writes each changed item (reported, or flagged OPTIF_CHANGED) into the DEVMODE; an item
  // whose selection is out of its range is left out.
  void WriteChanged();

  // The live item set that a plug-in's user-interface object pointer stands for, or null.
  static CoreOptItems* FromObject(const void* poemuiobj);

 private:
  DEVMODEW* devMode_;
  size_t size_;
  std::vector<OPTITEM> items_;
  std::vector<OPTTYPE> types_;
  std::vector<std::vector<OPTPARAM>> params_;
  std::vector<std::vector<LONG>> values_;  // each choice's DEVMODE value
  std::vector<Resolution> qualities_;      // the print-quality choices
  std::vector<std::u16string> names_;      // their texts
  std::vector<bool> reported_;
  DWORD updates_ = 0;
};
