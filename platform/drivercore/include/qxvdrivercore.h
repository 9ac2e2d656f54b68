// The driver core's host: for one printer it loads the printer's plug-in (the driver file that
// answers the core's class ids through DllGetClassObject), hands it the core's helpers, and calls
// it as the core does. DEVMODEs are laid out as the core lays them out: the public DEVMODEW, the
// core's own private part (16 bytes, its size as a 16-bit value 8 bytes in) and the plug-in's
// block of the size the plug-in asks for.
//
// Tickets and capabilities are DOM documents (IXMLDOMDocument2) or streams of their XML; the core
// writes and reads the standard Print Schema features itself (orientation, media size, input bin,
// copies, collation, duplex, output colour, resolution) and leaves the private ones to the plug-in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objidl.h"
#include "prcomoem.h"

constexpr WORD kCorePrivateSize = 16;
// In the core's private part: "QXDC", its size 8 bytes in, and 12 bytes in the pages-per-sheet
// count of the sheet's N-up item (a 16-bit value; 0 or 1 for one page).
constexpr size_t kCoreNupAt = 12;

// The largest PrintTicket the core takes (16 MiB); a larger one is refused before it is parsed.
constexpr size_t kMaxTicketSize = size_t(16) << 20;

class QxvDriverCore {
 public:
  // Opens the printer (use rights) and loads its plug-in; null with the reason in *result.
  static std::unique_ptr<QxvDriverCore> Open(LPCWSTR printerName, HRESULT* result);
  // Over a printer handle the caller keeps open.
  static std::unique_ptr<QxvDriverCore> Attach(HANDLE printer, HRESULT* result);
  // Over a plug-in file without a printer: the DEVMODE calls only (no ticket provider), with
  // `deviceName` as the DEVMODE's device name. The plug-in reads the model beside its own file.
  static std::unique_ptr<QxvDriverCore> OpenPlugin(LPCWSTR pluginPath, LPCWSTR deviceName, HRESULT* result);
  ~QxvDriverCore();
  QxvDriverCore(const QxvDriverCore&) = delete;
  QxvDriverCore& operator=(const QxvDriverCore&) = delete;

  HANDLE Printer() const { return printer_; }
  LPCWSTR PrinterName() const { return printerName_; }
  IPrintOemUI2* UI() const { return ui_; }
  IPrintOemPrintTicketProvider* Provider() const { return provider_; }
  // The plug-in's XPS-converter object, asked for at the first call (a conversion through it is
  // rare, and the plug-in's factory builds a ticket provider on the way to it); null when the
  // plug-in has none.
  IPrintOemUIMXDC* Converter();
  DWORD PluginSize() const { return pluginSize_; }
  DWORD DevModeSize() const { return sizeof(DEVMODEW) + kCorePrivateSize + pluginSize_; }

  // The plug-in's block inside a DEVMODE of this core's layout; null when the DEVMODE is not one.
  static BYTE* PluginBlock(DEVMODEW* devMode, size_t totalSize);

  // The default DEVMODE (core defaults, then the plug-in's).
  HRESULT DefaultDevMode(std::vector<BYTE>* out);
  // A DEVMODE of any origin, made into one of this driver: the default with the input's sound
  // public fields and the plug-in's conversion of the input's block.
  HRESULT ConvertDevMode(const void* in, size_t inSize, std::vector<BYTE>* out);
  // `base` with the settings of `in` merged onto it.
  HRESULT MergeDevMode(const std::vector<BYTE>& base, const void* in, size_t inSize, std::vector<BYTE>* out);

  // DEVMODE to ticket: a new ticket document with the core's features and the plug-in's keywords.
  // The plug-in works on the caller's DEVMODE, as on the core's own: what it corrects on the way
  // (an out-of-range watermark number) stays in `devMode`.
  HRESULT DevModeToTicket(std::vector<BYTE>& devMode, IXMLDOMDocument2** ticket);
  // Ticket to DEVMODE: `devMode` (of this layout) takes the ticket's settings. A ticket whose
  // prefixes the plug-in could misread (a default namespace, declarations below the root, one
  // namespace under two prefixes) is first rewritten in place into the core's canonical form, as
  // by Capabilities and ValidateTicket.
  HRESULT TicketToDevMode(IXMLDOMDocument2* ticket, std::vector<BYTE>* devMode);
  // The PrintCapabilities for a ticket (null: the default ticket).
  HRESULT Capabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** capabilities);
  // Validation in place: the provider's answer (S_PT_NO_CONFLICT) or a failure.
  HRESULT ValidateTicket(IXMLDOMDocument2* ticket);

  // The same over streams of XML.
  HRESULT DevModeToTicketStream(std::vector<BYTE>& devMode, IStream* out);
  HRESULT TicketStreamToDevMode(IStream* ticket, std::vector<BYTE>* devMode);
  HRESULT CapabilitiesStream(IStream* ticket, IStream* out);

  // XML helpers: a new DOM document, loading (refusing DTDs) and serialising. A text that does
  // not load answers E_PRINTTICKET_FORMAT, with the parser's reason (line and column) in `reason`
  // when it is not null.
  static HRESULT NewDocument(IXMLDOMDocument2** out);
  static HRESULT LoadDocument(const std::vector<char>& xml, IXMLDOMDocument2** out, std::string* reason = nullptr);
  static HRESULT LoadDocument(IStream* stream, IXMLDOMDocument2** out, std::string* reason = nullptr);
  static HRESULT SaveDocument(IXMLDOMDocument2* document, std::vector<char>* xml);
  static HRESULT SaveDocument(IXMLDOMDocument2* document, IStream* stream);
  // A PrintTicket from outside: refused with E_PRINTTICKET_FORMAT and a reason (the parser's,
  // with line and column) when it is above kMaxTicketSize, not well-formed, carries a DOCTYPE, or
  // its root is not a Print Schema PrintTicket. `reason` may be null.
  static HRESULT LoadTicket(const std::vector<char>& xml, IXMLDOMDocument2** out, std::string* reason);
  static HRESULT LoadTicket(IStream* stream, IXMLDOMDocument2** out, std::string* reason);
  // A document event as the core raises it around a job (DrvDocumentEvent): handed to the
  // plug-in's DocumentEvent with this printer; `*result` gets the plug-in's event result
  // (DOCUMENTEVENT_SUCCESS, _UNSUPPORTED or _FAILURE; unsupported when the plug-in has no user
  // interface object). Events of the XPS path pass kXpsDocumentEventDC as `dc` (docevent.h).
  HRESULT DocumentEvent(HDC dc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out, INT* result);

  // The private block the plug-in last handed to the core on a printer DC of this printer
  // (escape 0x40010 at print start); false when none was.
  static bool TakenPrivateBlock(LPCWSTR printerName, std::vector<BYTE>* block);

  // S_OK when the document's root is a Print Schema PrintTicket, else E_PRINTTICKET_FORMAT.
  static HRESULT CheckTicketRoot(IXMLDOMDocument2* ticket, std::string* reason);

 private:
  QxvDriverCore() = default;
  HRESULT Load(HANDLE printer, bool ownsPrinter);
  bool LoadPluginModule(LPCWSTR path);
  // Rewrites a ticket the plug-in would misread (its prefixes) into the core's canonical form.
  HRESULT PrepareTicket(IXMLDOMDocument2* ticket);
  HRESULT BindPlugin();
  void InitCorePart(std::vector<BYTE>* devMode);
  HRESULT Combine(DWORD mode, const std::vector<BYTE>& base, const void* in, size_t inSize, std::vector<BYTE>* out);
  HRESULT CallDevMode(DWORD mode, DEVMODEW* pubIn, DEVMODEW* pubOut, void* in, void* out);

  HANDLE printer_ = nullptr;
  bool ownsPrinter_ = false;
  HMODULE plugin_ = nullptr;
  IPrintOemUI2* ui_ = nullptr;
  IPrintOemPrintTicketProvider* provider_ = nullptr;
  IPrintOemUIMXDC* converter_ = nullptr;
  bool converterAsked_ = false;
  IUnknown* helper_ = nullptr;
  DWORD pluginSize_ = 0;
  std::vector<std::u16string> namespaces_;
  WCHAR printerName_[CCHDEVICENAME] = {};
};

// The standard features of a public DEVMODE written as the core writes them into a ticket, and
// read back. Exposed for the tests of the core.
// The namespaces the provider named in BindPrinter are declared on the root as "ns0000",
// "ns0001", ... in their order.
HRESULT WriteCoreTicketFeatures(const DEVMODEW& devMode, IXMLDOMDocument2* ticket,
                                const std::vector<std::u16string>& namespaces);
HRESULT ReadCoreTicketFeatures(IXMLDOMDocument2* ticket, DEVMODEW* devMode);
HRESULT WriteCoreCapabilities(IXMLDOMDocument2* capabilities, const std::vector<std::u16string>& namespaces);

// Installs the host as the spooler's DocumentPropertiesW and as the driver of printer DCs
// escapes (idempotent).
void QxvInstallDriverCore();
void QxvInstallCoreEscapes();

// The core's helper object handed to plug-ins (IPrintOemDriverUI and IPrintCoreHelper).
IUnknown* QxvCreateCoreHelper();
