/*
 * Applies --set assignments to a job's DEVMODE and reports those the driver ignores. Run writes
 * the private fields, has the driver's library publish them into the public ones, writes the
 * public assignments on top and lets the core merge the result. Apply calls Run with everything,
 * then again without each public field that changes the start, to see whether it has any effect.
 * It leaves sets_ and merged_ behind for Check, so Apply has to come first.
 */
#include "jobsettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comref.h"
#include "devmodeset.h"
#include "privatedevmode.h"
#include "winbase.h"

namespace {

using UpdateCmnDModeAreaFn = LONG (*)(DEVMODEW*, const DocDMode*, const DevDMode*, LPVOID, LPCWSTR);

std::string FieldName(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// The last assignment of each field, in the order of the fields' first assignments.
std::vector<std::string> LastOfEachField(const std::vector<std::string>& sets) {
  std::vector<std::string> out;
  for (const std::string& s : sets) {
    auto same = std::find_if(out.begin(), out.end(), [&](const std::string& o) { return FieldName(o) == FieldName(s); });
    // dmCopies=2, bNup=1, dmCopies=3 becomes dmCopies=3, bNup=1: the later value takes the earlier
    // place.
    if (same != out.end()) *same = s;
    else out.push_back(s);
  }
  return out;
}

// The standard features the core writes for the public fields, as XML.
std::string CoreFeatures(const std::vector<BYTE>& devMode) {
  ComRef<IXMLDOMDocument2> doc;
  std::vector<char> xml;
  if (FAILED(QxvDriverCore::NewDocument(doc.Out())) ||
      FAILED(WriteCoreTicketFeatures(*reinterpret_cast<const DEVMODEW*>(devMode.data()), doc.Get(), {})) ||
      FAILED(QxvDriverCore::SaveDocument(doc.Get(), &xml)))
    return {};
  return std::string(xml.begin(), xml.end());
}

}  // namespace

JobSettings::~JobSettings() {
  if (uiLibrary_) FreeLibrary(static_cast<HMODULE>(uiLibrary_));
}

bool JobSettings::Publish(std::vector<BYTE>* devMode, std::string* error) {
  // The library is loaded at the first call and kept until the destructor, as one Apply may come
  // through here several times.
  if (!uiLibrary_) {
    std::u16string path = driverFolder_ + u"\\QXVUIPRC.DLL";
    uiLibrary_ = LoadLibraryW(path.c_str());
    if (!uiLibrary_) {
      *error = "the printer's driver has no user-interface library QXVUIPRC (error " + std::to_string(GetLastError()) +
               "): the private settings cannot be published into the public fields";
      return false;
    }
  }
  auto publish = reinterpret_cast<UpdateCmnDModeAreaFn>(
      GetProcAddress(static_cast<HMODULE>(uiLibrary_), "Prc_UpdateCmnDModeArea"));
  DocDMode* block = FindOEMDevPtrBounded(devMode->data(), devMode->size());
  if (!publish || !block) {
    *error = publish ? "the DEVMODE holds no private block of this driver" : "QXVUIPRC has no Prc_UpdateCmnDModeArea";
    return false;
  }
  publish(reinterpret_cast<DEVMODEW*>(devMode->data()), block, nullptr, nullptr, printerName_.c_str());
  return true;
}

bool JobSettings::Run(const std::vector<std::string>& sets, const std::vector<BYTE>& start, std::vector<BYTE>* out,
                      std::string* error, bool* usage) {
  std::vector<BYTE> dm = start;
  *usage = true;
  bool anyPrivate = false;
  // Private fields go first, because publishing them afterwards could override public values the
  // user asked for. usage is true only around the two assignment loops, so a refused assignment
  // returns with it set, while a failure of the library or the merge returns with it clear.
  for (const std::string& s : sets) {
    if (IsPublicDevModeField(s)) continue;
    if (!SetDevModeField(&dm, s, error)) return false;
    anyPrivate = true;
  }
  *usage = false;
  if (anyPrivate) {
    if (!RecomputeChecksum(&dm)) {
      *error = "the DEVMODE holds no private block of this driver";
      return false;
    }
    if (!Publish(&dm, error)) return false;
  }
  *usage = true;
  for (const std::string& s : sets) {
    if (IsPublicDevModeField(s) && !SetDevModeField(&dm, s, error)) return false;
  }
  *usage = false;
  // Runs even when no private field was set, so a DEVMODE without a private block is refused for
  // public assignments too.
  if (!RecomputeChecksum(&dm)) {
    *error = "the DEVMODE holds no private block of this driver";
    return false;
  }
  HRESULT hr = core_.MergeDevMode(dm, dm.data(), dm.size(), out);
  if (FAILED(hr)) {
    char code[16];
    snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    *error = std::string("the driver's merge refused the settings [") + code + "]";
    return false;
  }
  return true;
}

bool JobSettings::TakesAnything(const std::vector<BYTE>& with, const std::vector<BYTE>& without) const {
  const DocDMode* a = FindOEMDevPtrBounded(with.data(), with.size());
  const DocDMode* b = FindOEMDevPtrBounded(without.data(), without.size());
  // A missing block on either side counts as a difference. The public parts are not compared byte
  // for byte, as the field under test can differ there while the driver ignores it; the features
  // the core writes from them are compared instead.
  if (!a || !b || std::memcmp(a, b, sizeof(DocDMode)) != 0) return true;
  return CoreFeatures(with) != CoreFeatures(without);
}

bool JobSettings::Apply(const std::vector<std::string>& sets, std::vector<BYTE>* devMode, std::string* error,
                        bool* usage) {
  *usage = false;
  sets_ = LastOfEachField(sets);
  if (sets_.empty()) return true;
  // The result goes to merged_, so that *devMode remains the common start for the comparison runs
  // and stays unchanged on failure.
  if (!Run(sets_, *devMode, &merged_, error, usage)) return false;
  // A public field the driver takes nothing from: the same job comes out without it.
  for (const std::string& s : sets_) {
    // A value the starting DEVMODE already holds would make no difference when left out, so it is
    // not tested.
    if (!IsPublicDevModeField(s) || DevModeFieldHolds(*devMode, s)) continue;
    std::vector<std::string> others;
    for (const std::string& o : sets_)
      if (o != s) others.push_back(o);
    std::vector<BYTE> without;
    if (!Run(others, *devMode, &without, error, usage)) return false;
    if (!TakesAnything(merged_, without)) {
      *usage = true;
      *error = s + ": the driver takes nothing from " + FieldName(s) +
               " (the job is the same without it); set the driver's own field instead";
      return false;
    }
  }
  *devMode = merged_;
  return true;
}

bool JobSettings::Check(const std::vector<BYTE>& converted, std::string* error) const {
  for (const std::string& s : sets_) {
    if (DevModeFieldHolds(converted, s)) continue;
    const std::string name = FieldName(s);
    // The merged DEVMODE held the value and the converted one lost it, which is an error. If the
    // merge itself had altered it, the change is only reported on stderr and the check goes on.
    if (DevModeFieldHolds(merged_, s)) {
      *error = s + ": the driver does not take this value (it keeps " + name + "=" + DevModeFieldText(converted, name) + ")";
      return false;
    }
    fprintf(stderr, "qxvprint: --set %s: the driver's merge made it %s=%s\n", s.c_str(), name.c_str(),
            DevModeFieldText(converted, name).c_str());
  }
  return true;
}
