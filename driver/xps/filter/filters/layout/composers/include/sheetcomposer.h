// The composers of the layout filter's output pages. A composer holds a page size, a printable
// region, an affine transform from the page's coordinates to the sheet's (row vectors: a point p
// maps to p x M), a clip polygon in page coordinates, the source page, change flags and a
// SheetDescriptor, and finally writes one output page with its markup and PrintTicket.
// CSheetComposer is the base; CPageComposer writes one source page as a page of its own;
// CBlankSheet writes an empty page. The N-in-1 and poster composers derive from the base.
//
// Lengths are XPS units (1/96 inch). No operation leaves an infinite or undefined number in a
// transform, a clip or the markup: a transform that cannot be inverted, or a size that is not a
// finite positive number, makes the operation fail instead.
#pragma once

#include <memory>
#include <string>

#include "affinematrix.h"
#include "comref.h"
#include "filterpipeline.h"
#include "partnamer.h"
#include "sheetdescriptor.h"
#include "xpspartfactory.h"

struct LayoutRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// What the composers make new parts with: the part factory over the filter's writer and the
// namer of the filter's parts ("Layout").
class LayoutPartContext {
 public:
  // A null writer throws CXDException (E_POINTER).
  explicit LayoutPartContext(IXpsDocumentConsumer* writer) : m_factory(writer), m_namer(u"Layout") {}
  CXpsPartFactory& Factory() { return m_factory; }
  const PartNamer& Namer() const { return m_namer; }
  // A new FixedPage part named by the namer, made empty in the folder of the page whose markup
  // it will hold (so the relative references that markup makes keep naming the same parts).
  HRESULT NewOutputPage(IFixedPage* sourcePage, double width, double height, IFixedPage** page);

 private:
  CXpsPartFactory m_factory;
  PartNamer m_namer;
};

// Dots at the filter's resolution (index 0: 600 dpi, 1: 1200 dpi) in XPS units.
double DotsToXps(double dots, LONG resolutionIndex);

class CSheetComposer {
 public:
  CSheetComposer(double width, double height, const LayoutRect& region, IFixedPage* sourcePage);
  virtual ~CSheetComposer();
  CSheetComposer(const CSheetComposer&) = delete;
  CSheetComposer& operator=(const CSheetComposer&) = delete;

  virtual HRESULT GetTransform(AffineMatrix* matrix);
  virtual HRESULT AppendTransform(const AffineMatrix& matrix);
  virtual HRESULT Translate(double dx, double dy);
  virtual HRESULT ScaleAndOffset(double s, AffinePoint point);
  virtual HRESULT ScaleAt(double s, AffinePoint point);
  virtual HRESULT ScaleAbout(double s, AffinePoint point);
  virtual HRESULT ScaleAboutRegion(double s);
  // The clip becomes the rectangle's corners; when inPageSpace is false they are given in sheet
  // coordinates and mapped back through the inverse transform (E_FAIL when it has none, the
  // corners then stay as given).
  virtual HRESULT SetClip(const LayoutRect& rect, bool inPageSpace);
  virtual HRESULT GetClipBounds(LayoutRect* rect);
  virtual HRESULT SetRegion(const LayoutRect& rect);
  virtual HRESULT GetRegion(LayoutRect* rect);
  virtual HRESULT GetPageSize(double* width, double* height);
  virtual HRESULT SetPageSize(double width, double height);
  virtual HRESULT Rotate180();
  // direction 0: 90 degrees, 1: 270 degrees; the content then fills the turned page from (0, 0)
  // and the page size and region are turned with it.
  virtual HRESULT Rotate90(int direction);
  virtual HRESULT RotateAboutCentre(double degrees);
  virtual HRESULT GetPageHeightText(std::u16string* text);
  virtual HRESULT GetPageWidthText(std::u16string* text);
  virtual HRESULT GetContentBoxText(std::u16string* text);
  // Writes the output page and sends it on.
  virtual HRESULT WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) = 0;
  virtual HRESULT GetExtraMarkup(std::u16string* text);
  // "><Canvas" with the RenderTransform (unless the identity) and the Clip; the start tag is
  // left open. With clipToRegion the clip is first cut to the region.
  virtual HRESULT CanvasOpenMarkup(std::u16string* text, bool clipToRegion);
  virtual HRESULT CanvasCloseMarkup(std::u16string* text);
  virtual HRESULT SetOutputPage(IFixedPage* page);
  virtual IFixedPage* GetSourcePage();
  virtual DWORD GetFlags();
  virtual HRESULT AddFlags(DWORD flags);
  virtual bool IsFull();
  virtual HRESULT ClipToRegion();
  // The clip mapped to sheet coordinates, its bounds cut to the rectangle, mapped back.
  virtual HRESULT ClipToRect(const LayoutRect& rect);
  // The source page as a canvas of the sheet being written into the stream, and its resources
  // attached to the output page.
  virtual HRESULT WritePageContent(IPrintWriteStream* stream, IFixedPage* outputPage, LayoutPartContext* context,
                                   bool flag);
  // The two steps of this base's WritePageContent, apart: the source page's markup rewritten
  // as a canvas into the stream (no shared state: cells of a sheet may run it at once), and its
  // resources attached to the output page.
  HRESULT RewriteSourceMarkup(IPrintWriteStream* stream);
  HRESULT AttachSourceResources(IFixedPage* outputPage);
  virtual HRESULT AppendExtraMarkup(const std::u16string& text);
  virtual HRESULT WriteOwnPageTicket(IFixedPage* page, IXpsDocumentConsumer* writer, LayoutPartContext* context);
  // The source page's ticket (or, when it has none and flags are set, a new one) with the
  // change flags' writers applied, attached to the output page as a new part.
  virtual HRESULT WritePageTicket(IFixedPage* sourcePage, IFixedPage* outputPage, IXpsDocumentConsumer* writer,
                                  LayoutPartContext* context);
  virtual HRESULT SetDescriptor(const SheetDescriptor& descriptor);
  virtual HRESULT GetDescriptor(SheetDescriptor* descriptor);
  virtual HRESULT WriteTicketToStream(IXMLDOMDocument2* ticket, IPrintWriteStream* stream);
  virtual HRESULT AttachPageTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedPage* outputPage,
                                   IXpsDocumentConsumer* writer);
  virtual HRESULT SetClipRect(const LayoutRect& rect);

  // The clip corners, top-left, top-right, bottom-right, bottom-left (page coordinates).
  const AffinePoint* ClipCorners() const { return m_clip; }

 protected:
  AffineMatrix m_transform;
  double m_width, m_height;
  LayoutRect m_region;
  AffinePoint m_clip[4];
  ComRef<IFixedPage> m_sourcePage;
  ComRef<IFixedPage> m_outputPage;
  std::u16string m_extraMarkup;
  DWORD m_flags = 0;
  SheetDescriptor m_descriptor;
};

// The composer of one source page (every single page and each poster tile).
class CPageComposer : public CSheetComposer {
 public:
  CPageComposer(double width, double height, const LayoutRect& region, IFixedPage* sourcePage)
      : CSheetComposer(width, height, region, sourcePage) {}
  // A copy of the other composer's page size, region, clip, transform and source page.
  explicit CPageComposer(CSheetComposer& other);

  // Rewrites the source page in place (the FixedPage kept, its size and content box replaced,
  // the content inside a transformed, clipped canvas), writes its ticket and sends it. A failed
  // rewrite or ticket is returned and the page is not sent.
  HRESULT WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) override;
};

// An empty output page of a given size (blank pages, empty booklet cells).
class CBlankSheet : public CSheetComposer {
 public:
  CBlankSheet(double width, double height, const LayoutRect& region) : CSheetComposer(width, height, region, nullptr) {}

  HRESULT GetTransform(AffineMatrix*) override { return S_OK; }
  HRESULT AppendTransform(const AffineMatrix&) override { return S_OK; }
  HRESULT Translate(double, double) override { return S_OK; }
  HRESULT ScaleAboutRegion(double) override { return S_OK; }
  HRESULT RotateAboutCentre(double) override { return S_OK; }
  HRESULT GetExtraMarkup(std::u16string*) override { return S_OK; }
  HRESULT CanvasCloseMarkup(std::u16string*) override { return S_OK; }
  HRESULT ClipToRect(const LayoutRect&) override { return S_OK; }
  HRESULT Rotate180() override { return S_OK; }
  bool IsFull() override { return true; }
  HRESULT WritePageContent(IPrintWriteStream*, IFixedPage*, LayoutPartContext*, bool) override { return S_OK; }
  // A new empty page with a ticket carrying only the blank sheet's change flags, sent on.
  HRESULT WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) override;
};

// The inverse of an affine matrix; false (and the matrix untouched) when it is singular or the
// result is not finite.
bool InvertAffine(const AffineMatrix& matrix, AffineMatrix* inverse);
// The six elements of a matrix.
void AffineElements(const AffineMatrix& matrix, double* elements);
