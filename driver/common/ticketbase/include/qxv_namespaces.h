// The namespace URIs of the tickets and capabilities that every deliverable reads and writes:
// the published XML Schema and Print Schema namespaces and the driver's two private ones.
// The private URIs are fixed for good: tickets stored by users carry them.
#pragma once

#include "wintypes.h"

// XML Schema instance and XML Schema.
#define QXV_NS_XSI u"http://www.w3.org/2001/XMLSchema-instance"
#define QXV_NS_XSD u"http://www.w3.org/2001/XMLSchema"
// Print Schema framework and keywords.
#define QXV_NS_PSF u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
#define QXV_NS_PSK u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
// The private device namespace (the provider's device namespace; usual prefix zvdm, fallback
// ns0000) and the private keyword namespace (usual prefix zv).
#define QXV_NS_ZVDM u"urn:qxv:printschema:device:1"
#define QXV_NS_ZV u"urn:qxv:printschema:keywords:1"

#define QXV_NS_XSI_A "http://www.w3.org/2001/XMLSchema-instance"
#define QXV_NS_XSD_A "http://www.w3.org/2001/XMLSchema"
#define QXV_NS_PSF_A "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
#define QXV_NS_PSK_A "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
#define QXV_NS_ZVDM_A "urn:qxv:printschema:device:1"
#define QXV_NS_ZV_A "urn:qxv:printschema:keywords:1"
