// One overlay form of a form-print job: the form file checked as the job's user, its archive
// copied once into a temporary file (deleted with the object), the manifest read and checked,
// the form's parts attached to each page that gets the form, and the markup of the Canvas that
// draws the form on a page. A form that fails a check is not valid: its pages print without it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "fontpartcache.h"
#include "formarchivereader.h"
#include "formfile.h"
#include "msxml6.h"

// Where the form goes on a page.
enum FormPlacement { FormPlacementBack = 0, FormPlacementFront = 1, FormPlacementFrontTransparent = 2 };

struct FormArchiveDescription {
  int placement = FormPlacementBack;
  std::u16string formFileName;
  std::u16string formName;  // not used for printing
  BOOL removeWhiteBackground = FALSE;
  BOOL version12 = FALSE;
};

// The form's size on a page in page units (1/96 inch) from the header's paper size in tenths of
// a millimetre (× 10 × 96 / 2540), the sides swapped for a landscape form, each cut to the page.
void FormCanvasSize(const FormFileHeader& header, double pageWidth, double pageHeight, double* width, double* height);
// The form Canvas that paints the brush of the dictionary (its archive name) into that size.
std::u16string FormBrushCanvasMarkup(const std::u16string& dictionaryName, double width, double height);
// The visual content of a form dictionary: the text between the end of its first "<Canvas>"
// and the start of its last "</Canvas>". E_FAIL when the dictionary has no such pair.
HRESULT FormDictionaryContent(const std::u16string& dictionary, std::u16string* content);

// Makes the form Canvas markup for a page of that size.
class IFormCanvasSource {
 public:
  virtual ~IFormCanvasSource() = default;
  virtual HRESULT MakeCanvas(double pageWidth, double pageHeight, std::u16string* markup) = 0;
};

class FormArchive final : public IFormCanvasSource {
 public:
  // Checks the form file (it exists, can be read as the user, has a "QFM3" version 2 header).
  // Without a token the file is not read: the form is not valid. A DOM that cannot be made
  // throws CXDException.
  FormArchive(const FormArchiveDescription& description, std::u16string temporaryFolder, HANDLE token,
              std::u16string namePrefix = u"Form");
  ~FormArchive() override;
  FormArchive(const FormArchive&) = delete;
  FormArchive& operator=(const FormArchive&) = delete;

  bool IsValid() const { return m_valid; }
  // Copies the archive and reads its manifest, once; E_FAIL (and not valid) when that fails.
  HRESULT Load();
  // Loads when not loaded yet, then attaches the form's parts to the page; each is made once per
  // job through the part cache. E_POINTER for a null argument, E_FAIL when the form is not
  // valid. A part that cannot be made makes the form not valid; the parts attached to this page
  // by this call are then taken off it again.
  HRESULT AttachParts(IXpsDocumentConsumer* consumer, IFixedPage* page, CFontPartCache* cache);
  // Takes the form's parts off the page again (after its new markup could not be written).
  void DetachParts(IFixedPage* page);
  // The form Canvas for a page of that size, as the DOM writes it. Loads when not loaded yet.
  HRESULT MakeCanvas(double pageWidth, double pageHeight, std::u16string* markup) override;

  const FormArchiveDescription& Description() const { return m_description; }
  const std::vector<FormManifestRecord>& Parts() const { return m_parts; }
  const FormFileHeader& Header() const { return m_header; }
  bool IsInline() const { return m_inline; }
  // The temporary copy of the archive (empty until loaded).
  const std::u16string& TemporaryPath() const { return m_temporaryPath; }

 private:
  void CheckFormFile();
  HRESULT LoadParts();
  HRESULT InlineContent(std::u16string* content);

  ComRef<IXMLDOMDocument2> m_document;
  ComRef<IXMLDOMElement> m_canvas;
  FormArchiveDescription m_description;
  std::vector<FormManifestRecord> m_parts;
  std::unique_ptr<FormArchiveReader> m_reader;
  std::u16string m_temporaryFolder;
  std::u16string m_temporaryPath;
  bool m_loaded = false;
  bool m_valid = true;
  HANDLE m_token;
  FormFileHeader m_header{};
  std::u16string m_namePrefix;
  bool m_inline = false;
  std::u16string m_problem;  // why the archive is not used, when a check says
  bool m_haveInlineContent = false;
  std::u16string m_inlineContent;
};
