// OutputPJL_StartCommand: the per-call set-up, the walk over the "PJL_StartCommand" groups in the
// order of the file, the dispatch of each group to its rule, and the close.
#include "jobcommands.h"

#include <cstring>
#include <new>
#include <vector>

#include "comref.h"
#include "grouprules.h"
#include "jobcmdfailures.h"
#include "joblookups.h"
#include "paperlookups.h"
#include "templateexpand.h"
#include "ticketaccess.h"
#include "userkey.h"
#include "valueformatters.h"
#include "winreg.h"
#include "xdexception.h"

namespace {

const FeatureRecord& NoSwitches() {
  static const FeatureRecord record{};
  return record;
}

struct VisitRecorder {
  GroupVisitRecorder recorder = nullptr;
  void* user = nullptr;
};
VisitRecorder& Visits() {
  static VisitRecorder visits;
  return visits;
}

void NoEmbeddedGroup(PDEVOBJ, int, DWORD, IUnknown*, IStream*) {}

// Handler 1, the per-page settings writer, is installed at attach; until then every handler
// writes nothing.
EmbeddedGroupHandler& Handler(int n) {
  static EmbeddedGroupHandler handlers[EMBEDDED_GROUP_HANDLERS] = {
      NoEmbeddedGroup, NoEmbeddedGroup, NoEmbeddedGroup, NoEmbeddedGroup, NoEmbeddedGroup,
      NoEmbeddedGroup, NoEmbeddedGroup, NoEmbeddedGroup, NoEmbeddedGroup, NoEmbeddedGroup};
  return handlers[n - 1];
}

const char* const kColorModeNames[] = {"Color_Doc", "Color_Photo", "Color_Presen", "Color_DTP",    "Color_Web",
                                       "Color_CAD", "Color_ICM",   "Color_Auto",   "Color_Disable"};

// Reads a registry value of at most `size` bytes; true when it was read.
bool QueryValue(HKEY key, LPCWSTR name, void* dest, DWORD size, DWORD* read = nullptr) {
  DWORD type = 0, length = size;
  if (RegQueryValueExW(key, name, nullptr, &type, static_cast<LPBYTE>(dest), &length) != ERROR_SUCCESS) return false;
  if (read) *read = length;
  return true;
}

// The secure-print fields of a "UserSettingInfo" value.
constexpr size_t kSettingIdAt = 352, kSettingPasswordAt = 386, kSettingLengthAt = 460;
constexpr size_t kSecureIdChars = sizeof(DocDMode::szSecurePrintId) / sizeof(WCHAR);
static_assert(sizeof(DocDMode::bySecPassword) == SECURE_PASSWORD_BYTES);
static_assert(kSettingIdAt + kSecureIdChars * sizeof(WCHAR) <= kSettingPasswordAt);

void ApplyUserSettingInfo(DocDMode* doc, const BYTE* value) {
  SHORT length = 0;
  std::memcpy(&length, value + kSettingLengthAt, sizeof(length));
  // A length outside the 73-byte field would make the decryption read past it: such a record is
  // refused and the block keeps its own values.
  if (length < 0 || length > SECURE_PASSWORD_BYTES) return;
  WCHAR id[kSecureIdChars] = {};
  std::memcpy(id, value + kSettingIdAt, (kSecureIdChars - 1) * sizeof(WCHAR));
  id[kSecureIdChars - 1] = 0;
  std::memcpy(doc->szSecurePrintId, id, sizeof(id));
  std::memcpy(doc->bySecPassword, value + kSettingPasswordAt, SECURE_PASSWORD_BYTES);
  doc->nSecPasswordLen = length;
}

}  // namespace

const FeatureRecord& JobCommandCall::Switches() const { return record ? *record : NoSwitches(); }

bool JobCommandCall::Option(LPCSTR option, LPCSTR value) const {
  return IsDeviceOptionSet(&devOption, options, option, value) != FALSE;
}

std::string JobCommandCall::ColorTableKey(LPCSTR name) const {
  if (!colorPairs) return {};
  return colorPairs[FindColorSettingPair(colorPairs, name)].value;
}

void JobCommandCall::Key(LPCSTR key, void* context) {
  if (!key || !key[0]) return;
  ExpandJobCommand(devobj, formatterArg, ticket, rows, key, stream, context);
}

PerJobValues& PerJob() {
  static PerJobValues values;
  return values;
}

LPCSTR ColorModeName(LONG colorMatch) {
  return colorMatch >= 1 && colorMatch <= 9 ? kColorModeNames[colorMatch - 1] : "Color_Auto";
}

const ColorSettingPair* FindColorModePairs(const ColorSettingGroup* groups, LPCSTR name) {
  if (!groups || !name) return nullptr;
  for (const ColorSettingGroup* g = groups; g->name[0]; ++g)
    if (std::strcmp(g->name, name) == 0) return g->pairs;
  return nullptr;
}

void SetGroupVisitRecorder(GroupVisitRecorder recorder, void* user) {
  Visits().recorder = recorder;
  Visits().user = recorder ? user : nullptr;
}

EmbeddedGroupHandler SetEmbeddedGroupHandler(int n, EmbeddedGroupHandler handler) {
  if (n < 1 || n > EMBEDDED_GROUP_HANDLERS) return nullptr;
  EmbeddedGroupHandler old = Handler(n);
  Handler(n) = handler ? handler : NoEmbeddedGroup;
  return old;
}

void LoadPerJobUserValues(JobCommandCall& call) {
  PerJobValues& perJob = PerJob();
  perJob.loaded = 0;
  std::u16string path = PrinterUserKeyPath(call.printer);
  if (path.empty()) return;
  HKEY key = nullptr;
  if (OpenUserRegKey(TRUE, path.c_str(), &key, KEY_ALL_ACCESS) != ERROR_SUCCESS || !key) return;
  DWORD set = 0;
  if (QueryValue(key, u"UserAuthSet", &set, sizeof(set)) && set != 0) {
    std::memset(perJob.userAuth, 0, sizeof(perJob.userAuth));
    if (QueryValue(key, u"UserAuth", perJob.userAuth, sizeof(perJob.userAuth))) perJob.loaded = 1;
    std::memset(perJob.middleServer, 0, sizeof(perJob.middleServer));
    if (QueryValue(key, u"UserAuth_MiddleServer", perJob.middleServer, sizeof(perJob.middleServer))) perJob.loaded = 1;
  }
  set = 0;
  if (QueryValue(key, u"UserSettingSet", &set, sizeof(set)) && set != 0) {
    std::vector<BYTE> value(USER_SETTING_INFO_BYTES, 0);
    if (QueryValue(key, u"UserSettingInfo", value.data(), USER_SETTING_INFO_BYTES)) ApplyUserSettingInfo(call.doc, value.data());
  }
  RegCloseKey(key);
}

void PrepareJobCommandCall(JobCommandCall& call) {
  RenderModule& m = Render();
  call.record = m.record;
  call.options = m.deviceOptions;
  // The call's placeholders format with the same device options (printer data, then the user's
  // option id list): the call's reading is the one their scope keeps.
  if (!PlaceholderDevOptionScope::CopyKept(call.devobj, &call.devOption)) {
    ReadDevOptionPrinterData(&call.devOption, call.printer);
    ReadOptionIdList(call.devobj, &call.devOption);
  }
  call.hardSecurity = call.record && call.record->HardSecurityMode && call.devOption.nHardSecurityMode != 0;
  FindCurrentJob(call.pdev, call.printer);
  LoadJobUserState(call.devobj);
  LoadUserPapers(call.printer);
  call.colorPairs = FindColorModePairs(m.colorSettings, ColorModeName(call.doc->nColorMatch));
  LoadPerJobUserValues(call);
  if (call.record && IsSecurePrintForced(call.record, &call.devOption, call.options, call.printer))
    call.doc->nOutputMethod = 3;
}

void DispatchJobCommandGroup(JobCommandCall& call, const JobCommandGroup& group, int groupIndex) {
  const char* name = group.name;
  call.group = name;
  call.rows = group.rows;
  if (Visits().recorder) Visits().recorder(name, Visits().user);
  try {
    if (std::strncmp(name, "Embeded", 7) == 0) {
      const char* underscore = std::strchr(name, '_');
      if (!underscore) return;
      LONG n = ParseDecimalDigits(underscore + 1);
      if (n >= 1 && n <= EMBEDDED_GROUP_HANDLERS)
        Handler((int)n)(call.devobj, groupIndex, call.formatterArg, call.ticket, call.stream);
      return;
    }
    if (IsColorGroupName(name)) {
      EmitColorGroup(call, name, group.rows);
      return;
    }
    if (const GroupRule* rule = FindGroupRule(name)) rule->choose(call);
  } catch (const CXDException&) {
    // What the rule built is gone with its scope; the walk goes on with the next group.
  } catch (const std::bad_alloc&) {
  }
}

int OutputPJLStartCommand(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket) {
  ClearJobCommandFailures();
  if (!devobj || !devobj->pdevOEM || !devobj->pOEMDM) return E_INVALIDARG;
  try {
    // The printer's names are asked for by every per-user store the call reads: once is enough.
    PrinterNamesScope keptNames(devobj->hPrinter);
    UserKeyPathScope keptPath(devobj->hPrinter);
    PlaceholderDevOptionScope keptDevOption(devobj);
    JobCommandCall call;
    call.devobj = devobj;
    call.formatterArg = formatterArg;
    call.ticket = ticket;
    call.pdev = static_cast<OemPdev*>(devobj->pdevOEM);
    call.printer = devobj->hPrinter;
    call.publicDM = devobj->pPublicDM;
    call.doc = static_cast<DocDMode*>(devobj->pOEMDM);
    PrepareJobCommandCall(call);

    ComRef<IStream> stream;
    if (!ticket || FAILED(ticket->QueryInterface(IID_IStream, stream.OutVoid())) || !stream) {
      FreeUserInterSheetListCopy(call.pdev);
      ClearUserPapers();
      ReportReopenRefusal(kReopenUnreadable);
      return JobCommandStatus();
    }
    ReopenResult reopened = ReopenTicketForAppend(ticket, stream.Get());
    ReportReopenRefusal(reopened.refusal);
    // A ticket that cannot be reopened (unreadable, too large, not a PrintTicket) stays as it is.
    if (reopened.reopened) {
      call.stream = stream.Get();
      const JobCommandTable* table = Render().templates.start;
      if (table) {
        int index = 0;
        for (const JobCommandGroup& group : table->groups) {
          if (!group.name[0]) break;
          DispatchJobCommandGroup(call, group, index++);
        }
      }
      // The root's own closing tag, whatever prefix the ticket gave the framework namespace.
      stream->Write(reopened.closingTag.data(), (ULONG)reopened.closingTag.size(), nullptr);
    }
    FreeUserInterSheetListCopy(call.pdev);
    PerJob().currentPerPageList = nullptr;
    ClearUserPapers();
  } catch (const CXDException& e) {
    AddJobCommandFailure(kTicketRefused, e.GetHResult(), "ticket", "the job commands were cut short");
  } catch (const std::bad_alloc&) {
    AddJobCommandFailure(kTicketRefused, E_OUTOFMEMORY, "ticket", "the job commands were cut short: out of memory");
  }
  ClearUserPapers();
  ClearNamespacePrefixes();
  return JobCommandStatus();
}
