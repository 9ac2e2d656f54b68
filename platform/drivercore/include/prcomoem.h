// The printer-driver core's plug-in interfaces: what the core calls on a plug-in's user-interface
// object, PrintTicket provider and XPS-converter object, and the helper interfaces the core hands
// to them. Abstract classes in the core's method order, so the vtables line up with every caller.
// The interface ids are this platform's own; the three class ids are the ones plug-ins answer.
#pragma once

#include "devmode.h"
#include "msxml6.h"
#include "objbase.h"
#include "unknwn.h"
#include "winspool.h"
#include "wintypes.h"

// Class ids a plug-in's DllGetClassObject is asked for.
QXV_DEFINE_GUID(CLSID_OEMUI, 0xABCE80D7, 0x9F46, 0x11D1, 0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC);
QXV_DEFINE_GUID(CLSID_OEMPTPROVIDER, 0x91723892, 0x45D2, 0x48E2, 0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92);
QXV_DEFINE_GUID(CLSID_OEMUIMXDC, 0x4E144300, 0x5B43, 0x4288, 0x93, 0x2A, 0x5E, 0x4D, 0xD6, 0xD8, 0x2B, 0xED);

// Interface ids.
QXV_DEFINE_GUID(IID_IPrintOemUI, 0x5a4f6e10, 0x3b1c, 0x4d2e, 0x9a, 0x01, 0x51, 0x58, 0x56, 0x44, 0x43, 0x01);
QXV_DEFINE_GUID(IID_IPrintOemUI2, 0x5a4f6e10, 0x3b1c, 0x4d2e, 0x9a, 0x01, 0x51, 0x58, 0x56, 0x44, 0x43, 0x02);
QXV_DEFINE_GUID(IID_IPrintOemDriverUI, 0x5a4f6e10, 0x3b1c, 0x4d2e, 0x9a, 0x01, 0x51, 0x58, 0x56, 0x44, 0x43, 0x03);
QXV_DEFINE_GUID(IID_IPrintCoreHelper, 0x5a4f6e10, 0x3b1c, 0x4d2e, 0x9a, 0x01, 0x51, 0x58, 0x56, 0x44, 0x43, 0x04);
QXV_DEFINE_GUID(IID_IPrintOemPrintTicketProvider, 0x5a4f6e10, 0x3b1c, 0x4d2e, 0x9a, 0x01, 0x51, 0x58, 0x56, 0x44,
                0x43, 0x05);
QXV_DEFINE_GUID(IID_IPrintOemUIMXDC, 0x5a4f6e10, 0x3b1c, 0x4d2e, 0x9a, 0x01, 0x51, 0x58, 0x56, 0x44, 0x43, 0x06);

// GetInfo modes.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4
#define OEMGI_GETREQUESTEDHELPERINTERFACES 5

// DevMode modes.
#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

// BindPrinter options.
#define OEMPT_DEFAULT 0
#define OEMPT_NOSNAPSHOT 1
typedef DWORD OEMPTOPTS;
typedef OEMPTOPTS* POEMPTOPTS;

// Answers of the provider.
#define E_VERSION_NOT_SUPPORTED _HRESULT_TYPEDEF_(0x80040001L)
#define S_PT_NO_CONFLICT _HRESULT_TYPEDEF_(0x00040001L)
#define S_PT_CONFLICT_RESOLVED _HRESULT_TYPEDEF_(0x00040262L)
#define E_PRINTTICKET_FORMAT _HRESULT_TYPEDEF_(0x80040003L)

// What the core gives the plug-in's DevMode: the printer, the public DEVMODEs in and out, the
// plug-in's private blocks in and out, and the size the plug-in asks for (OEMDM_SIZE).
typedef struct _OEMDMPARAM {
  DWORD cbSize;
  PVOID pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  PDEVMODEW pPublicDMIn;
  PDEVMODEW pPublicDMOut;
  PVOID pOEMDMIn;
  PVOID pOEMDMOut;
  DWORD cbBufSize;
} OEMDMPARAM, *POEMDMPARAM;

// The core's device object as a rendering plug-in receives it; eight 32-bit fields on the
// platform it was laid out for, native pointers here (field order kept).
typedef struct _DEVOBJ {
  DWORD dwSize;
  PVOID pdevOEM;
  PVOID hEngine;
  HANDLE hPrinter;
  HANDLE hOEM;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  PVOID pDrvProcs;
} DEVOBJ, *PDEVOBJ;

// Records of the common property-sheet interface and the document-event calls; the user-interface
// object receives them and the core's property-sheet layer fills them.
struct _OEMCUIPPARAM;
typedef struct _OEMCUIPPARAM* POEMCUIPPARAM;
struct _PROPSHEETUI_INFO;
typedef struct _PROPSHEETUI_INFO* PPROPSHEETUI_INFO;
struct _DEVQUERYPRINT_INFO;
typedef struct _DEVQUERYPRINT_INFO* PDEVQUERYPRINT_INFO;
struct _OEMUIOBJ;
typedef struct _OEMUIOBJ* POEMUIOBJ;
typedef ULONG FLONG;

// One feature/option pair of the core's own settings.
typedef struct _PRINT_FEATURE_OPTION {
  PCSTR pszFeature;
  PCSTR pszOption;
} PRINT_FEATURE_OPTION, *PPRINT_FEATURE_OPTION;

// Image compression the XPS converter proposes.
enum EXpsCompressionOptions { Compression_NotCompressed = 0, Compression_Normal, Compression_Small, Compression_Fast };
enum EXpsFontOptions { Font_Normal = 0, Font_Obfusticate };

interface IPrintOemUI : public IUnknown {
  STDMETHOD(GetInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) PURE;
  STDMETHOD(DevMode)(DWORD dwMode, POEMDMPARAM pOemDMParam) PURE;
  STDMETHOD(PublishDriverInterface)(IUnknown* pIUnknown) PURE;
  STDMETHOD(CommonUIProp)(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) PURE;
  STDMETHOD(DocumentPropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) PURE;
  STDMETHOD(DevicePropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) PURE;
  STDMETHOD(DevQueryPrintEx)(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo, PDEVMODEW pPublicDM,
                             PVOID pOEMDM) PURE;
  STDMETHOD(DeviceCapabilities)(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability,
                                PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld,
                                DWORD* dwResult) PURE;
  STDMETHOD(UpgradePrinter)(DWORD dwLevel, PBYTE pDriverUpgradeInfo) PURE;
  STDMETHOD(PrinterEvent)(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) PURE;
  STDMETHOD(DriverEvent)(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) PURE;
  STDMETHOD(QueryColorProfile)(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM,
                               ULONG ulQueryMode, VOID* pvProfileData, ULONG* pcbProfileData,
                               FLONG* pflProfileData) PURE;
  STDMETHOD(FontInstallerDlgProc)(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) PURE;
  STDMETHOD(UpdateExternalFonts)(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) PURE;

 protected:
  ~IPrintOemUI() = default;
};

interface IPrintOemUI2 : public IPrintOemUI {
  STDMETHOD(QueryJobAttributes)(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel, LPBYTE lpAttributeInfo) PURE;
  STDMETHOD(HideStandardUI)(DWORD dwMode) PURE;
  STDMETHOD(DocumentEvent)(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                           PINT piResult) PURE;

 protected:
  ~IPrintOemUI2() = default;
};

// The core's helper for user-interface plug-ins: its own feature settings and option items.
interface IPrintOemDriverUI : public IUnknown {
  STDMETHOD(DrvGetDriverSetting)(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
                                 PDWORD pdwOptionsReturned) PURE;
  STDMETHOD(DrvUpgradeRegistrySetting)(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) PURE;
  STDMETHOD(DrvUpdateUISetting)(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection, DWORD dwMode) PURE;

 protected:
  ~IPrintOemDriverUI() = default;
};

// The core's helper for PrintTicket providers: the core's own features and options of a DEVMODE,
// and XML objects made in the core's process.
interface IPrintCoreHelper : public IUnknown {
  STDMETHOD(GetOption)(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureRequested, PCSTR* ppszOption) PURE;
  STDMETHOD(SetOptions)(PDEVMODEW pDevmode, DWORD cbSize, BOOL bResolveConflicts,
                        const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs, PDWORD pcPairsWritten,
                        PDWORD pdwResult) PURE;
  STDMETHOD(EnumConstrainedOptions)(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureKeyword,
                                    PCSTR** pConstrainedOptionList, DWORD* pdwNumOptions) PURE;
  STDMETHOD(WhyConstrained)(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureKeyword,
                            PCSTR pszOptionKeyword, const PRINT_FEATURE_OPTION** ppFOConstraints,
                            DWORD* pdwNumOptions) PURE;
  STDMETHOD(EnumFeatures)(PCSTR** pFeatureList, DWORD* pdwNumFeatures) PURE;
  STDMETHOD(EnumOptions)(PCSTR pszFeatureKeyword, PCSTR** pOptionList, DWORD* pdwNumOptions) PURE;
  STDMETHOD(GetFontSubstitution)(PCWSTR pszTrueTypeFontName, PCWSTR* ppszDevFontName) PURE;
  STDMETHOD(SetFontSubstitution)(PCWSTR pszTrueTypeFontName, PCWSTR pszDevFontName) PURE;
  STDMETHOD(CreateInstanceOfMSXMLObject)(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                         LPVOID* ppv) PURE;

 protected:
  ~IPrintCoreHelper() = default;
};

interface IPrintOemPrintTicketProvider : public IUnknown {
  STDMETHOD(GetSupportedVersions)(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) PURE;
  STDMETHOD(BindPrinter)(HANDLE hPrinter, INT version, POEMPTOPTS pOptions, INT* pcNamespaces,
                         BSTR** ppNamespaces) PURE;
  STDMETHOD(PublishPrintTicketHelper)(IUnknown* pHelper) PURE;
  STDMETHOD(QueryDeviceDefaultNamespace)(BSTR* pbstrNamespaceUri) PURE;
  STDMETHOD(ConvertPrintTicketToDevMode)(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmode, PDEVMODEW pDevmode,
                                         ULONG cbDrvPrivateSize, PVOID pPrivateDevmode) PURE;
  STDMETHOD(ConvertDevModeToPrintTicket)(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                         PVOID pPrivateDevmode, IXMLDOMDocument2* pPrintTicket) PURE;
  STDMETHOD(CompletePrintCapabilities)(IXMLDOMDocument2* pPrintTicket, IXMLDOMDocument2* pCapabilities) PURE;
  STDMETHOD(ExpandIntentOptions)(IXMLDOMDocument2* pPrintTicket) PURE;
  STDMETHOD(ValidatePrintTicket)(IXMLDOMDocument2* pBaseTicket) PURE;

 protected:
  ~IPrintOemPrintTicketProvider() = default;
};

interface IPrintOemUIMXDC : public IUnknown {
  STDMETHOD(AdjustImageableArea)(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbOEMDM,
                                 const void* pOEMDM, RECTL* prclImageableArea) PURE;
  STDMETHOD(AdjustImageCompression)(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbOEMDM,
                                    const void* pOEMDM, EXpsCompressionOptions* pCompressionMode) PURE;
  STDMETHOD(AdjustDPI)(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbOEMDM,
                       const void* pOEMDM, ULONG* pDPI) PURE;

 protected:
  ~IPrintOemUIMXDC() = default;
};
