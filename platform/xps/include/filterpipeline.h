// The interfaces of the XPS print filter pipeline: what a filter implements (IPrintPipelineFilter)
// and what the pipeline hands it (communicator, property bag, manager control, the document
// provider and consumer, the XPS part interfaces and the read and write streams). Abstract
// classes in COM method order; the pipeline host of platform/xps implements the pipeline side.
#pragma once

#include "objidl.h"
#include "oleauto.h"
#include "unknwn.h"

QXV_DEFINE_GUID(IID_IPrintReadStream, 0xD871A963, 0x8F7F, 0x4968, 0xA7, 0xAE, 0xB0, 0x0E, 0x55, 0x48, 0x2B, 0x74);
QXV_DEFINE_GUID(IID_IPrintWriteStream, 0x875BD9B6, 0xA45E, 0x477E, 0xAD, 0x9B, 0x20, 0x60, 0xDF, 0xA8, 0xB6, 0x95);
QXV_DEFINE_GUID(IID_IPrintReadStreamFactory, 0x7EF3FD84, 0x2EBB, 0x4C11, 0xA0, 0xA3, 0x5F, 0x4C, 0x0D, 0xDE, 0x82, 0x57);
QXV_DEFINE_GUID(IID_IPartBase, 0xE751179C, 0x223A, 0x4B6B, 0x9F, 0x61, 0x1C, 0xC2, 0x24, 0x98, 0xC4, 0x8C);
QXV_DEFINE_GUID(IID_IPartFont, 0xE07FE0AB, 0x1124, 0x43D0, 0xA8, 0x65, 0xE8, 0xFF, 0xB6, 0xA3, 0xEA, 0x82);
QXV_DEFINE_GUID(IID_IPartImage, 0x8B3E37D4, 0x33C8, 0x4D48, 0xA2, 0x79, 0x47, 0xB7, 0xD0, 0x17, 0xCA, 0x9F);
QXV_DEFINE_GUID(IID_IPartColorProfile, 0xA4115713, 0x04AA, 0x41DC, 0xAF, 0x3A, 0xDF, 0xFE, 0xBA, 0x7B, 0xF5, 0x39);
QXV_DEFINE_GUID(IID_IPartResourceDictionary, 0x84D040CA, 0xD069, 0x4411, 0xB6, 0x6A, 0x40, 0xB8, 0x16, 0xF4, 0xA3, 0xEB);
QXV_DEFINE_GUID(IID_IPartPrintTicket, 0x74B2098F, 0xBAFC, 0x4B59, 0x90, 0xFF, 0x54, 0x5B, 0xA3, 0x0F, 0xFD, 0xA6);
QXV_DEFINE_GUID(IID_IXpsPartIterator, 0xCA43D56A, 0x40C7, 0x4865, 0xA5, 0xC8, 0x70, 0xD0, 0xE4, 0xD7, 0x85, 0xE2);
QXV_DEFINE_GUID(IID_IFixedPage, 0x3995B319, 0x0FDC, 0x488D, 0x87, 0xC4, 0xD0, 0x35, 0x54, 0x34, 0xD5, 0x04);
QXV_DEFINE_GUID(IID_IFixedDocument, 0x54EEBFE9, 0xF572, 0x4C59, 0x90, 0xB9, 0x0A, 0x78, 0xA3, 0x60, 0x0C, 0xEE);
QXV_DEFINE_GUID(IID_IFixedDocumentSequence, 0xD1F7A73F, 0xC565, 0x4716, 0xBE, 0xA4, 0x58, 0xD3, 0x43, 0xCE, 0xD5, 0xBA);
QXV_DEFINE_GUID(IID_IXpsDocument, 0xAC4C79E5, 0xE166, 0x4DBA, 0xA9, 0x5D, 0xB4, 0xAE, 0xDC, 0x80, 0x51, 0xE5);
QXV_DEFINE_GUID(IID_IXpsDocumentProvider, 0x92989066, 0x3FDC, 0x4A5C, 0xAA, 0xC4, 0x07, 0xC0, 0x3B, 0xCC, 0xF8, 0xD5);
QXV_DEFINE_GUID(IID_IXpsDocumentConsumer, 0x99B2B0BC, 0x9A68, 0x448F, 0x85, 0x76, 0x71, 0xBB, 0x96, 0x8A, 0xF9, 0xB5);
QXV_DEFINE_GUID(IID_IInterFilterCommunicator, 0x190D68C1, 0x0C05, 0x48A7, 0x88, 0x26, 0x35, 0x87, 0xE3, 0x86, 0xCD, 0xBD);
QXV_DEFINE_GUID(IID_IPrintPipelineManagerControl, 0x3BDBF8C0, 0xAAA6, 0x43C1, 0x9F, 0x04, 0x6D, 0x0A, 0x4D, 0x76, 0x54, 0x68);
QXV_DEFINE_GUID(IID_IPrintPipelinePropertyBag, 0x4E46332C, 0xD072, 0x4E3F, 0x85, 0x0E, 0x01, 0xEE, 0xF7, 0xAD, 0xFE, 0x28);
QXV_DEFINE_GUID(IID_IPrintPipelineFilter, 0xC6782E9C, 0x5DA2, 0x4608, 0x98, 0xB2, 0xD7, 0x8E, 0x9D, 0x7D, 0x25, 0x49);

// The print was cancelled: what the pipeline answers once a job is cancelled, and what a filter
// passes on when it sees it.
#define XPS_E_PRINT_CANCELLED ((HRESULT)0x8007003FL)
// The GUID of the error object with which a filter ends a job on purpose (see RequestShutdown).
QXV_DEFINE_GUID(GUID_XpsJobEndedByFilter, 0x8942553E, 0xD11E, 0x423B, 0x89, 0x12, 0xBD, 0x99, 0xC8, 0xB3, 0x7A, 0xF5);
// No such element (a part without a PrintTicket answers this from GetPrintTicket).
#define XPS_E_NOT_FOUND ((HRESULT)0x80070490L)

// Read and write streams over part content.
interface IPrintReadStream : public IUnknown {
  // origin: STREAM_SEEK_SET, STREAM_SEEK_CUR or STREAM_SEEK_END.
  STDMETHOD(Seek)(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) PURE;
  // Reads up to count bytes; endOfFile is set once the stream has no more bytes.
  STDMETHOD(ReadBytes)(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) PURE;
 protected:
  ~IPrintReadStream() = default;
};

interface IPrintWriteStream : public IUnknown {
  STDMETHOD(WriteBytes)(const void* buffer, ULONG count, ULONG* written) PURE;
  // Ends the content: what was written becomes the part's content.
  STDMETHOD_(void, Close)() PURE;
 protected:
  ~IPrintWriteStream() = default;
};

interface IPrintReadStreamFactory : public IUnknown {
  STDMETHOD(GetStream)(IPrintReadStream** stream) PURE;
 protected:
  ~IPrintReadStreamFactory() = default;
};

// Every part of the package.
interface IPartBase : public IUnknown {
  // The part's absolute name in the package ("/Documents/1/Pages/1.fpage").
  STDMETHOD(GetUri)(BSTR* uri) PURE;
  STDMETHOD(GetStream)(IPrintReadStream** stream) PURE;
 protected:
  ~IPartBase() = default;
};

enum XpsFontRestriction { XpsFontInstallable = 0, XpsFontNoEmbedding = 2, XpsFontPreviewPrint = 4, XpsFontEditable = 8 };
enum XpsFontOptions { XpsFontNormal = 0, XpsFontObfuscate = 1 };

interface IPartFont : public IPartBase {
  STDMETHOD(GetFontProperties)(BSTR* contentType, XpsFontRestriction* restriction) PURE;
  STDMETHOD(SetFontContent)(BSTR contentType) PURE;
  // XpsFontObfuscate: the part is written obfuscated with the key of its GUID name (the name
  // must then be a GUID); its stream always gives the plain font.
  STDMETHOD(SetFontOptions)(XpsFontOptions options) PURE;
 protected:
  ~IPartFont() = default;
};

interface IPartImage : public IPartBase {
  STDMETHOD(GetImageProperties)(BSTR* contentType) PURE;
  STDMETHOD(SetImageContent)(BSTR contentType) PURE;
 protected:
  ~IPartImage() = default;
};

interface IPartColorProfile : public IPartBase {
 protected:
  ~IPartColorProfile() = default;
};
interface IPartResourceDictionary : public IPartBase {
 protected:
  ~IPartResourceDictionary() = default;
};
interface IPartPrintTicket : public IPartBase {
 protected:
  ~IPartPrintTicket() = default;
};

// Walks the resources of a page.
interface IXpsPartIterator : public IUnknown {
  STDMETHOD_(void, Reset)() PURE;
  STDMETHOD(Current)(BSTR* uri, IUnknown** part) PURE;
  STDMETHOD_(BOOL, IsDone)() PURE;
  STDMETHOD_(void, Next)() PURE;
 protected:
  ~IXpsPartIterator() = default;
};

interface IFixedPage : public IPartBase {
  STDMETHOD(GetPrintTicket)(IPartPrintTicket** ticket) PURE;
  // A resource of the page by its absolute name.
  STDMETHOD(GetPagePart)(LPCWSTR uri, IUnknown** part) PURE;
  // A stream that replaces the page markup when it is closed.
  STDMETHOD(GetWriteStream)(IPrintWriteStream** stream) PURE;
  STDMETHOD(SetPrintTicket)(IPartPrintTicket* ticket) PURE;
  // Attaches a resource part (font, image, colour profile, resource dictionary) to the page.
  STDMETHOD(SetPagePart)(IUnknown* part) PURE;
  STDMETHOD(DeleteResource)(LPCWSTR uri) PURE;
  STDMETHOD(GetXpsPartIterator)(IXpsPartIterator** iterator) PURE;
 protected:
  ~IFixedPage() = default;
};

interface IFixedDocument : public IPartBase {
  STDMETHOD(GetPrintTicket)(IPartPrintTicket** ticket) PURE;
  STDMETHOD(SetPrintTicket)(IPartPrintTicket* ticket) PURE;
 protected:
  ~IFixedDocument() = default;
};

interface IFixedDocumentSequence : public IPartBase {
  STDMETHOD(GetPrintTicket)(IPartPrintTicket** ticket) PURE;
  STDMETHOD(SetPrintTicket)(IPartPrintTicket* ticket) PURE;
 protected:
  ~IFixedDocumentSequence() = default;
};

// The package itself; the first part of every job.
interface IXpsDocument : public IUnknown {
 protected:
  ~IXpsDocument() = default;
};

// The part source of a filter: the package's parts in package order (the package, the
// sequence, then each document followed by its pages). A null part means the parts have ended.
interface IXpsDocumentProvider : public IUnknown {
  STDMETHOD(GetXpsPart)(IUnknown** part) PURE;
 protected:
  ~IXpsDocumentProvider() = default;
};

// The part sink of a filter; also makes new parts.
interface IXpsDocumentConsumer : public IUnknown {
  STDMETHOD(SendXpsUnknown)(IUnknown* part) PURE;
  STDMETHOD(SendXpsDocument)(IXpsDocument* document) PURE;
  STDMETHOD(SendFixedDocumentSequence)(IFixedDocumentSequence* sequence) PURE;
  STDMETHOD(SendFixedDocument)(IFixedDocument* document) PURE;
  STDMETHOD(SendFixedPage)(IFixedPage* page) PURE;
  STDMETHOD(CloseSender)() PURE;
  // A new empty part of the kind riid names (IFixedPage, IFixedDocument, IPartPrintTicket,
  // IPartFont, IPartImage, IPartColorProfile, IPartResourceDictionary) and the stream that fills it.
  STDMETHOD(GetNewEmptyPart)(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) PURE;
 protected:
  ~IXpsDocumentConsumer() = default;
};

interface IInterFilterCommunicator : public IUnknown {
  // The reader answers IXpsDocumentProvider, the writer IXpsDocumentConsumer.
  STDMETHOD(RequestReader)(void** reader) PURE;
  STDMETHOD(RequestWriter)(void** writer) PURE;
 protected:
  ~IInterFilterCommunicator() = default;
};

interface IPrintPipelineManagerControl : public IUnknown {
  // Stops the job with this result. errorInfo may be null, or an object answering IErrorInfo
  // that says what went wrong: its Source names the part the failure concerns (empty for the
  // job as a whole) and its Description says in words what is wrong with it. A filter that ends
  // the job on purpose, its work done (a form made from the job's page), asks with
  // XPS_E_PRINT_CANCELLED and an error object whose GUID is GUID_XpsJobEndedByFilter, its
  // Description saying what was done.
  STDMETHOD(RequestShutdown)(HRESULT reason, IUnknown* errorInfo) PURE;
  STDMETHOD(FilterFinished)() PURE;
 protected:
  ~IPrintPipelineManagerControl() = default;
};

// Job-wide named values, shared by every filter of the job.
interface IPrintPipelinePropertyBag : public IUnknown {
  STDMETHOD(AddProperty)(LPCWSTR name, const VARIANT* value) PURE;
  // The value is copied into *value (the caller clears it); unknown names fail.
  STDMETHOD(GetProperty)(LPCWSTR name, VARIANT* value) PURE;
  STDMETHOD_(BOOL, DeleteProperty)(LPCWSTR name) PURE;
 protected:
  ~IPrintPipelinePropertyBag() = default;
};

interface IPrintPipelineFilter : public IUnknown {
  STDMETHOD(InitializeFilter)(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* propertyBag,
                              IPrintPipelineManagerControl* managerControl) PURE;
  // May arrive from another thread while StartOperation runs.
  STDMETHOD(ShutdownOperation)() PURE;
  STDMETHOD(StartOperation)() PURE;
 protected:
  ~IPrintPipelineFilter() = default;
};

// Names of the property-bag values the pipeline provides.
#define XPS_PROPERTY_PER_USER_PRINT_TICKET u"PerUserPrintTicket"
#define XPS_PROPERTY_PRINTER_NAME u"PrinterName"
#define XPS_PROPERTY_PRINTER_HANDLE u"PrinterHandle"
#define XPS_PROPERTY_PRINT_JOB_ID u"PrintJobId"
#define XPS_PROPERTY_USER_SECURITY_TOKEN u"UserSecurityToken"
#define XPS_PROPERTY_IS_PRINT_PREVIEW u"IsPrintPreview"
#define XPS_PROPERTY_PRINT_PREVIEW_PRINTER_NAME u"PrintPreviewPrinterName"
