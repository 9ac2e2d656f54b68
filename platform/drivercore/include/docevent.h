// Document events: what the driver core hands to a user-interface plug-in's DocumentEvent, as the
// spooler and GDI raise them around a job. Events on the XPS print path carry a device-context
// handle of all ones (`kXpsDocumentEventDC`).
#pragma once

#include "windows.h"

// Event numbers (the low 16 bits of iEsc).
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRE 1
#define DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE 7
#define DOCUMENTEVENT_LAST 15

// What a DocumentEvent answers in *piResult / as its value.
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The device-context handle of events on the XPS print path.
#define kXpsDocumentEventDC (reinterpret_cast<HDC>(~static_cast<UINT_PTR>(0)))

// The answer to DOCUMENTEVENT_QUERYFILTER: the events the plug-in wants.
typedef struct _DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];  // cElementsAllocated entries
} DOCEVENT_FILTER, *PDOCEVENT_FILTER;

// Named properties of a job, as the spooler passes them with event 7: pvIn points at a
// PrintPropertiesCollection with "JobIdentifier" (kPropertyTypeInt32) and "PrintTicket"
// (kPropertyTypeBuffer, UTF-8 XML); cbIn is its size. pvOut points at a PrintPropertiesCollection*
// (cbOut its size) that the plug-in sets to a new collection holding the rewritten "PrintTicket";
// every block of it (collection, entries, names, buffers) comes from GlobalAlloc and the caller
// frees each with GlobalFree.
typedef enum {
  kPropertyTypeString = 1,
  kPropertyTypeInt32,
  kPropertyTypeInt64,
  kPropertyTypeByte,
  kPropertyTypeTime,
  kPropertyTypeDevMode,
  kPropertyTypeSD,
  kPropertyTypeNotificationReply,
  kPropertyTypeNotificationOptions,
  kPropertyTypeBuffer,
} EPrintPropertyType;

typedef struct {
  EPrintPropertyType ePropertyType;
  union {
    BYTE propertyByte;
    PWSTR propertyString;
    LONG propertyInt32;
    LONGLONG propertyInt64;
    struct {
      DWORD cbBuf;
      LPVOID pBuf;
    } propertyBlob;
  } value;
} PrintPropertyValue;

typedef struct {
  WCHAR* propertyName;
  PrintPropertyValue propertyValue;
} PrintNamedProperty;

typedef struct {
  ULONG numberOfProperties;
  PrintNamedProperty* propertiesCollection;
} PrintPropertiesCollection;

// The input of DOCUMENTEVENT_CREATEDCPRE: the DC about to be made for a printer. In memory only
// (native pointers), the fields in their documented order.
typedef struct _DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  struct _devicemodeW* pdm;
  BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;
