/*
 * Decides from the job ticket whether a separator sheet is wanted, then passes the job's parts on
 * one step late so that the sheet can be placed around them. The sequence event reads the
 * settings, document and page events shift the held parts along, and the end event sends what is
 * left. The held page is also the model for the sheet, giving its ticket, paper, folder and
 * FixedPage element, so a sheet can be made only while a page is held. Setting m_settings.enabled
 * to 0 is how a sheet is given up: the parts still flow but no sheet is made or counted.
 */
#include "kugirifilter.h"

#include <cstdio>
#include <vector>

#include "pagesettings.h"
#include "printernamesource.h"
#include "printticketchain.h"
#include "winbase.h"
#include "winprocess.h"
#include "winspool.h"
#include "xdexception.h"
#include "xpspartfactory.h"

namespace {

// Levels of the ticket chain: the job's effective ticket is read at 2, a page's at 0.
constexpr int kJobLevel = 2;
constexpr int kPageLevel = 0;

// A null BSTR gives an empty string, so callers need no check of their own.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The largest LONG; the sheet counter stops here instead of wrapping to a negative number.
constexpr LONG kCounterMax = 0x7FFFFFFF;

// A last error of 0 would convert to S_OK and turn a failure into success, hence E_FAIL.
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Loads a part's PrintTicket into a new DOM (white space kept).
template <class Part>
HRESULT LoadPartTicket(Part* part, IXMLDOMDocument2** document) {
  ComRef<IPartPrintTicket> ticket;
  HRESULT hr = part->GetPrintTicket(ticket.Out());
  // A part without a ticket becomes kTicketNotFound, which BuildSheetTicket takes as the cue to
  // attach a new one.
  if (SUCCEEDED(hr) && !ticket) hr = kTicketNotFound;
  ComRef<IPrintReadStream> stream;
  if (SUCCEEDED(hr)) hr = ticket->GetStream(stream.Out());
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = CPrintTicketChain::LoadDocument(stream.Get(), document, true);
  return hr;
}

}  // namespace

CKugiriFilter::~CKugiriFilter() = default;

// Makes the page the chain's current one, so the ticket lent by an earlier call must no longer be
// used after this.
HRESULT CKugiriFilter::EffectivePageTicket(IFixedPage* page, IXMLDOMDocument2** ticket) {
  HRESULT hr = m_ticketChain.SetPageTicket(page);
  return SUCCEEDED(hr) ? m_ticketChain.GetEffectiveTicket(kPageLevel, ticket) : hr;
}

HRESULT CKugiriFilter::FilterError(HRESULT hr) {
  if (FAILED(hr)) {
    char text[80];
    snprintf(text, sizeof text, "separator: the sheet's work failed (0x%08X)\n", static_cast<unsigned>(hr));
    OutputDebugStringA(text);
  }
  // Success values also reach the default branch and come back as S_FALSE, so callers must test
  // the result with FAILED and not compare it with S_OK.
  switch (hr) {
    case E_NOTIMPL:
    case E_POINTER:
    case E_UNEXPECTED:
    case E_HANDLE:
    case E_OUTOFMEMORY:
      return hr;
    default:
      return S_FALSE;
  }
}

// The page goes first because it arrived before the held document: when the first page of document
// 2 comes in, the last page of document 1 and then document 2 are sent.
HRESULT CKugiriFilter::SendHeldParts() {
  HRESULT hr = S_OK;
  if (m_heldPage) {
    hr = m_writer->SendFixedPage(m_heldPage.Get());
    // Released before the result is checked, so a page that failed to go out is not sent a second
    // time.
    m_heldPage.Reset();
    if (FAILED(hr)) return hr;
  }
  if (m_heldDocument) {
    // The document's ticket enters the chain only when the document is sent. Until then the held
    // page, which belongs to the document before, still gets its effective ticket from its own
    // document.
    hr = m_ticketChain.SetDocumentTicket(m_heldDocument.Get());
    if (SUCCEEDED(hr)) hr = m_writer->SendFixedDocument(m_heldDocument.Get());
    m_heldDocument.Reset();
  }
  return hr;
}

// The new page is kept only if the earlier parts went out; on failure nothing is held in its
// place.
HRESULT CKugiriFilter::HoldPage(IFixedPage* page) {
  HRESULT hr = SendHeldParts();
  if (SUCCEEDED(hr)) m_heldPage = ComRef<IFixedPage>(page);
  return hr;
}

HRESULT CKugiriFilter::HoldDocument(IFixedDocument* document) {
  if (m_heldDocument) {
    HRESULT hr = m_ticketChain.SetDocumentTicket(m_heldDocument.Get());
    if (SUCCEEDED(hr)) hr = m_writer->SendFixedDocument(m_heldDocument.Get());
    m_heldDocument.Reset();
    if (FAILED(hr)) return hr;
  }
  m_heldDocument = ComRef<IFixedDocument>(document);
  return S_OK;
}

HRESULT CKugiriFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  // A front side still waiting at a document boundary will get no back, so it counts as a whole
  // sheet.
  if (m_pendingFront) {
    if (m_sheetCounter < kCounterMax) ++m_sheetCounter;
    m_pendingFront = 0;
  }
  m_documentStarted = 1;
  return HoldDocument(document);
}

// Changes the sequence's own ticket, not the effective one, and stores the result as a new ticket
// part. OnFixedDocumentSequence sends the sequence only afterwards, so the flag travels with it.
HRESULT CKugiriFilter::WriteJobHeaderFlag(IFixedDocumentSequence* sequence, LONG flag) {
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMDocument2> ticket;
    std::u16string name;
    HRESULT hr = m_namer.MakeXmlPartName(PartKindPrintTicket, &name);
    if (SUCCEEDED(hr)) hr = LoadPartTicket(sequence, ticket.Out());
    if (FAILED(hr)) return hr;
    CPrintTicketAccessor accessor(ticket.Get());
    hr = WriteJobWithHeaderPage(&accessor, flag);
    if (SUCCEEDED(hr)) hr = SetDocumentPrintTicket(ticket.Get(), (u"/" + name).c_str(), sequence);
    return hr;
  });
}

// An absent or unreadable ticket is not an error here: the count stays at 1 and the result is
// S_OK.
HRESULT CKugiriFilter::ReadJobCopies(IFixedDocumentSequence* sequence) {
  m_copies = 1;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMDocument2> ticket;
    if (FAILED(LoadPartTicket(sequence, ticket.Out()))) return S_OK;
    CPrintTicketAccessor accessor(ticket.Get());
    LONG copies = 1;
    // Copies below 1 print once.
    if (SUCCEEDED(ReadCopiesAllDocuments(&accessor, &copies)) && copies > 1) m_copies = copies;
    return S_OK;
  });
}

HRESULT CKugiriFilter::GetJobUserName(BSTR* name) {
  if (!name) return E_POINTER;
  if (!m_propertyBag) return E_UNEXPECTED;
  VARIANT printer, jobId;
  VariantInit(&printer);
  VariantInit(&jobId);
  HRESULT hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINTER_HANDLE, &printer);
  if (SUCCEEDED(hr)) hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINT_JOB_ID, &jobId);
  // The types are checked before the union members are read; with another type byref or ulVal
  // would hold something else.
  if (SUCCEEDED(hr) && (printer.vt != (VT_BYREF | VT_UI1) || jobId.vt != VT_UI4)) hr = E_INVALIDARG;
  if (FAILED(hr)) return hr;
  // The handle belongs to the property bag and is not closed here.
  HANDLE handle = static_cast<HANDLE>(printer.byref);
  DWORD needed = 0;
  // This call only asks for the buffer size and is expected to fail, so its result is ignored. A
  // size too small for the structure means that the job could not be read.
  GetJobW(handle, jobId.ulVal, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return LastError();
  std::vector<BYTE> buffer(needed, 0);
  DWORD again = 0;
  if (!GetJobW(handle, jobId.ulVal, 1, buffer.data(), needed, &again)) return LastError();
  // The second call must report the same size as the first, otherwise the data is not used.
  if (again != needed) return E_FAIL;
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  if (!job->pUserName) return E_FAIL;
  // Frees what the caller's variable held, so it must be null or a valid BSTR on entry. The user
  // name itself points into buffer and has to be copied before that goes out of scope.
  SysFreeString(*name);
  *name = SysAllocString(job->pUserName);
  return *name ? S_OK : E_OUTOFMEMORY;
}

// Completes the user and model lines of the sheet. A printer name in the job ticket wins;
// otherwise PrinterNameSource is asked, and its failure becomes E_UNEXPECTED, which FilterError
// lets stop the job.
HRESULT CKugiriFilter::FillTexts(IXMLDOMDocument2* jobTicket) {
  return XDBoundary([&]() -> HRESULT {
    SeparatorTextItem& user = m_settings.texts[kSeparatorUser];
    Bstr userName;
    // With the line "User" and the name "guest" the text becomes "User :guest". If the name cannot
    // be read the line stays as it was, and an empty line stays empty.
    if (SUCCEEDED(GetJobUserName(userName.Out())) && !user.text.Empty())
      user.text = Bstr((Str(user.text.Get()) + u" :" + Str(userName.Get())).c_str());
    CPrintTicketAccessor accessor(jobTicket);
    Bstr printerName;
    HRESULT hr = ReadPrinterNameProperty(&accessor, printerName.Out());
    if (SUCCEEDED(hr) && !printerName.Empty()) {
      m_settings.texts[kSeparatorModel].text = std::move(printerName);
      return S_OK;
    }
    PrinterNameSource source(m_propertyBag.Get());
    Bstr shown;
    if (FAILED(source.GetShownPrinterName(shown.Out()))) return E_UNEXPECTED;
    m_settings.texts[kSeparatorModel].text = std::move(shown);
    return S_OK;
  });
}

// Reads everything the sheet needs from the job's effective ticket. Each early S_OK with enabled
// set to 0 means that no sheet is wanted, which is not a failure; errors returned from here are
// judged by the caller.
HRESULT CKugiriFilter::ReadSequenceSettings(IFixedDocumentSequence* sequence) {
  IXMLDOMDocument2* lent = nullptr;  // the chain's own
  HRESULT hr = m_ticketChain.GetEffectiveTicket(kJobLevel, &lent);
  if (FAILED(hr)) return hr;
  // The job ticket is rewritten below; the settings are read from a copy of the effective one.
  ComRef<IXMLDOMDocument2> ticket;
  hr = CPrintTicketChain::CopyDocument(lent, ticket.Out());
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    CPrintTicketAccessor accessor(ticket.Get());
    HRESULT r = ReadDuplexKind(&accessor, &m_duplexKind);
    // Without a duplex kind, or with this booklet kind, no sheet is made.
    if (r == kTicketNotFound || (SUCCEEDED(r) && m_duplexKind == kDuplexKindBookletNoreduction)) {
      m_settings.enabled = 0;
      return S_OK;
    }
    if (FAILED(r)) return r;
    Bstr owner;
    r = ReadSeparatePagePrintOwner(&accessor, owner.Out());
    // This filter makes the sheet only when the ticket names an owner other than the printer; an
    // unreadable owner also means no sheet.
    if (FAILED(r) || !IsFeatureOwnerNotPrinter(owner.Get())) {
      m_settings.enabled = 0;
      return S_OK;
    }
    // Read into a local first, so m_settings is replaced only by settings that were read
    // successfully and are enabled.
    SeparatorPageSettings settings;
    r = ReadSeparatorPageSettings(&accessor, &settings);
    if (FAILED(r) || settings.enabled != 1) {
      m_settings.enabled = 0;
      return S_OK;
    }
    m_settings = settings;
    // Kept apart because OnEndOfParts builds the trailer's count line from this subject and
    // overwrites the text in m_settings.
    m_copyCountSubject = m_settings.texts[kSeparatorCopyCount].text;
    r = accessor.ReadResolutionForFilter(&m_resolutionIndex);
    if (FAILED(r)) {
      // A failure that does not stop the job falls back to resolution index 0 and the sheet is
      // still made.
      r = FilterError(r);
      if (FAILED(r)) return r;
      m_resolutionIndex = 0;
    }
    if (FAILED(ReadCollateForFilter(&accessor, &m_collate))) m_collate = 0;
    // A job header always sets the flag and a trailer always clears it; a copy header sets it when
    // m_collate is 0 and clears it when it is 1. Another type, or a copy header with another
    // collate value, gives E_INVALIDARG, so the sheet is left out.
    LONG flag = 0;
    if (m_settings.type == kSeparatorJobHeader || (m_settings.type == kSeparatorCopyHeader && m_collate == 0)) flag = 1;
    else if (m_settings.type == kSeparatorCopyTrailer || (m_settings.type == kSeparatorCopyHeader && m_collate == 1)) flag = 0;
    else return E_INVALIDARG;
    // The copies come from the sequence's own ticket, read before it is replaced.
    r = ReadJobCopies(sequence);
    if (SUCCEEDED(r)) r = WriteJobHeaderFlag(sequence, flag);
    if (SUCCEEDED(r)) r = FillTexts(ticket.Get());
    return r;
  });
}

HRESULT CKugiriFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  HRESULT hr = E_POINTER;
  if (sequence) {
    BOOL found = FALSE;
    // The job ticket has to be in the chain before the feature can be looked up and before
    // ReadSequenceSettings asks for the effective ticket.
    hr = m_ticketChain.SetJobTicket(sequence);
    if (SUCCEEDED(hr)) hr = m_ticketChain.FindFeatureInReceivedTicket(u"JobZVdmSeparatePage", kJobLevel, &found);
    // A job that simply lacks the feature leaves hr successful and skips FilterError; only the
    // sheet is turned off.
    if (FAILED(hr) || !found) {
      m_settings.enabled = 0;
    } else {
      hr = ReadSequenceSettings(sequence);
      m_sequenceStarted = 1;
    }
  }
  if (FAILED(hr)) {
    hr = FilterError(hr);
    // A sheet whose settings could not be made whole is left out.
    m_settings.enabled = 0;
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedDocumentSequence(sequence);
}

// Builds layout and markup from the held page's effective ticket and the settings. The two results
// belong together: the markup refers to the layout.
HRESULT CKugiriFilter::CreateSheetMarkup(std::unique_ptr<SeparatorSheetLayout>* layout,
                                         std::unique_ptr<CSheetMarkup>* markup) {
  if (!layout || !markup || !m_heldPage) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    IXMLDOMDocument2* ticket = nullptr;
    HRESULT hr = EffectivePageTicket(m_heldPage.Get(), &ticket);
    if (FAILED(hr)) return hr;
    PaperSizePair pair;
    {
      CPrintTicketAccessor accessor(ticket);
      hr = ReadPaperSizes(&accessor, &pair);
      if (FAILED(hr)) return hr;
    }
    const std::u16string option = Str(pair.output.optionName.Get());
    // The output paper needs an option name, and also a device name unless it is one of these two
    // options.
    const bool usable = !option.empty() && (!pair.output.deviceName.Empty() || option == u"FBA4TAB" || option == u"FBLETTERTAB");
    if (!usable || m_settings.enabled != 1) return kTicketNotFound;
    // CSheetMarkup keeps a reference to the layout. Moving the unique_ptr does not move the
    // object, so the reference stays good as long as the caller keeps the layout.
    auto made = std::make_unique<SeparatorSheetLayout>(m_settings, pair, m_resolutionIndex);
    *markup = std::make_unique<CSheetMarkup>(*made, &m_textRuns);
    *layout = std::move(made);
    return S_OK;
  });
}

HRESULT CKugiriFilter::CreateSheetPage(IFixedPage** page) {
  if (!page) return E_POINTER;
  *page = nullptr;
  // Declared before markup so that it is destroyed after it, since the markup refers to the
  // layout.
  std::unique_ptr<SeparatorSheetLayout> layout;
  std::unique_ptr<CSheetMarkup> markup;
  HRESULT hr = CreateSheetMarkup(&layout, &markup);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    std::u16string name;
    HRESULT r = m_namer.MakeXmlPartName(PartKindFixedPage, &name);
    if (FAILED(r)) return r;
    // The sheet lives beside the page it stands next to.
    Bstr uri;
    r = m_heldPage->GetUri(uri.Out());
    if (FAILED(r)) return r;
    std::u16string folder = Str(uri.Get());
    // For "/Documents/1/Pages/5.fpage" this keeps "/Documents/1/Pages/"; a name without a slash
    // puts the sheet in the root.
    const size_t slash = folder.rfind(u'/');
    folder = slash == std::u16string::npos ? u"/" : folder.substr(0, slash + 1);
    ComRef<IFixedPage> created;
    ComRef<IPrintWriteStream> stream;
    r = m_writer->GetNewEmptyPart((folder + name).c_str(), IID_IFixedPage, created.OutVoid(), stream.Out());
    if (FAILED(r)) return r;
    r = markup->EmbedFonts(m_writer.Get(), created.Get(), &m_fontPartCache);
    // The stream is already open, so it is closed on this path; after this WriteSheetPage takes
    // over closing it.
    if (FAILED(r)) {
      stream->Close();
      return r;
    }
    r = WriteSheetPage(m_heldPage.Get(), stream.Get(), markup.get());
    if (FAILED(r)) return r;
    *page = created.Detach();
    return S_OK;
  });
}

// Writes the values into the ticket the new page already has, or into a fresh one attached first.
HRESULT CKugiriFilter::BuildSheetTicket(IFixedPage* page, const SeparatorSheetTicket& values) {
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMDocument2> ticket;
    HRESULT hr = LoadPartTicket(page, ticket.Out());
    // The attached ticket is loaded back through the same helper, so both cases go on with the
    // same kind of document.
    if (hr == kTicketNotFound) {
      std::u16string name;
      hr = m_namer.MakeXmlPartName(PartKindPrintTicket, &name);
      if (SUCCEEDED(hr)) hr = CXpsPartFactory(m_writer.Get()).AttachNewPrintTicket(page, (u"/" + name).c_str());
      if (SUCCEEDED(hr)) hr = LoadPartTicket(page, ticket.Out());
    }
    if (FAILED(hr)) return hr;
    CPrintTicketAccessor accessor(ticket.Get());
    hr = WriteSheetTicket(&accessor, values);
    // A second name is needed: the changed ticket is stored as a new part, and the first name may
    // already be taken by the ticket attached above.
    std::u16string name;
    if (SUCCEEDED(hr)) hr = m_namer.MakeXmlPartName(PartKindPrintTicket, &name);
    if (SUCCEEDED(hr)) hr = SetPagePrintTicket(ticket.Get(), (u"/" + name).c_str(), page);
    return hr;
  });
}

// The values come from the held page's effective ticket, so settings inherited from the document
// or the job count too, not just the page's own.
HRESULT CKugiriFilter::SetSheetTicket(IFixedPage* page) {
  if (!page || !m_heldPage) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    IXMLDOMDocument2* ticket = nullptr;
    HRESULT hr = EffectivePageTicket(m_heldPage.Get(), &ticket);
    if (FAILED(hr)) return hr;
    SeparatorSheetTicket values;
    {
      CPrintTicketAccessor accessor(ticket);
      hr = MakeSheetTicketValues(&accessor, m_settings, m_collate, m_duplexKind, &values);
    }
    if (FAILED(hr)) return hr;
    return BuildSheetTicket(page, values);
  });
}

// The caller's pointer is set only when both page and ticket succeeded. A sheet that failed
// halfway is released without having been sent.
HRESULT CKugiriFilter::MakeSeparatorSheet(IFixedPage** page) {
  if (!page) return E_POINTER;
  ComRef<IFixedPage> sheet;
  HRESULT hr = CreateSheetPage(sheet.Out());
  if (SUCCEEDED(hr)) hr = SetSheetTicket(sheet.Get());
  if (SUCCEEDED(hr)) *page = sheet.Detach();
  return hr;
}

// Keeps a running count of printed sheets, page by page. A duplex front is not counted when it
// arrives but left pending until the next page, a new document or the end of the job settles it.
HRESULT CKugiriFilter::CountTrailerPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  auto count = [this] {
    if (m_sheetCounter < kCounterMax) ++m_sheetCounter;
  };
  // For a booklet this counts pages, not sheets; OnEndOfParts halves the number.
  if (m_duplexKind == kDuplexKindBooklet) {
    count();
    return S_OK;
  }
  return XDBoundary([&]() -> HRESULT {
    IXMLDOMDocument2* ticket = nullptr;
    HRESULT hr = EffectivePageTicket(page, &ticket);
    if (FAILED(hr)) return hr;
    CPrintTicketAccessor accessor(ticket);
    DuplexSettings duplex;
    hr = ReadDuplexSettings(&accessor, &duplex);
    if (FAILED(hr)) return hr;
    if (duplex.duplexType != kDuplexKindDuplex) {
      // A one-sided page cannot be the back of the waiting front, so that front counts as its own
      // sheet before this page's sheet is counted.
      if (m_pendingFront) {
        count();
        m_pendingFront = 0;
      }
      count();
      return S_OK;
    }
    LONG outputBin = 0, mediaType = 0, inputBin = 0;
    PaperSizePair paper;
    hr = ReadPageOutputBin(&accessor, &outputBin);
    if (SUCCEEDED(hr)) hr = ReadPageMediaType(&accessor, &mediaType);
    if (SUCCEEDED(hr)) hr = ReadPageInputBin(&accessor, &inputBin);
    if (SUCCEEDED(hr)) hr = ReadPaperSizes(&accessor, &paper);
    if (FAILED(hr)) return hr;
    // The waiting sheet is counted now whether or not this page is its back. Three alike duplex
    // pages give pending, then count 1, then pending again, and the end adds one for a total of 2.
    // If output bin, media type, input bin or paper differ, the flag stays set and this page
    // becomes the new front.
    if (m_pendingFront) {
      count();
      const bool samePaper = Str(paper.output.optionName.Get()) == Str(m_previousPaper.output.optionName.Get()) &&
                             paper.output.width == m_previousPaper.output.width &&
                             paper.output.height == m_previousPaper.output.height;
      // The back of the pending sheet; otherwise this page starts a new sheet.
      if (outputBin == m_previousOutputBin && mediaType == m_previousMediaType && inputBin == m_previousInputBin &&
          samePaper)
        m_pendingFront = 0;
    } else {
      m_pendingFront = 1;
    }
    // Only a front is remembered; after a matched back the stored values are not used until the
    // next front replaces them.
    if (m_pendingFront) {
      m_previousOutputBin = outputBin;
      m_previousMediaType = mediaType;
      m_previousInputBin = inputBin;
      m_previousPaper = paper;
    }
    return S_OK;
  });
}

HRESULT CKugiriFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  // Passing on the job's own parts: a failure fails the job.
  HRESULT hr = HoldPage(page);
  if (FAILED(hr)) return hr;
  // Both flags are set only for the first page after the sequence and its first document, since
  // they are cleared after each page. HoldPage has already sent the document and still holds the
  // page, so the sheet lands inside the document and ahead of that page.
  if (m_settings.enabled == 1 && m_sequenceStarted && m_documentStarted && IsHeaderType()) {
    ComRef<IFixedPage> sheet;
    hr = MakeSeparatorSheet(sheet.Out());
    if (SUCCEEDED(hr)) hr = m_writer->SendFixedPage(sheet.Get());
  }
  // A trailer job sends nothing extra here and only counts the page.
  if (SUCCEEDED(hr) && IsTrailer()) hr = CountTrailerPage(page);
  m_sequenceStarted = 0;
  m_documentStarted = 0;
  return FilterError(hr);
}

HRESULT CKugiriFilter::OnEndOfParts() {
  if (IsTrailer()) {
    // Wide arithmetic, because the counter times the copies can exceed a LONG; the result is cut
    // to kCounterMax before it is stored.
    long long counter = m_sheetCounter;
    // Two pages go to a booklet sheet, rounded up: 5 pages give 3. In the other kinds a front
    // still waiting adds one sheet.
    if (m_duplexKind == kDuplexKindBooklet) counter = (counter + 1) / 2;
    else if (m_pendingFront) ++counter;
    m_pendingFront = 0;
    // With m_collate at 0 the trailer states the sheets of all copies, so 3 sheets and 4 copies
    // give 12. Otherwise the number is for one copy.
    if (m_collate == 0) counter *= m_copies;
    m_sheetCounter = counter > kCounterMax ? kCounterMax : static_cast<LONG>(counter);
  }
  // A job without pages still passes on the document it holds.
  if (!m_heldPage) return SendHeldParts();
  ComRef<IFixedPage> sheet;
  // The trailer must be made before SendHeldParts, which lets go of the page the sheet is modelled
  // on.
  if (IsTrailer()) {
    char number[16];
    snprintf(number, sizeof number, "%d", static_cast<int>(m_sheetCounter));
    // With the subject "Sheets" and a count of 12 the line reads "Sheets :12".
    std::u16string text = Str(m_copyCountSubject.Get()) + u" :";
    for (const char* c = number; *c; ++c) text += static_cast<char16_t>(*c);
    m_settings.texts[kSeparatorCopyCount].text = Bstr(text.c_str());
    HRESULT hr = MakeSeparatorSheet(sheet.Out());
    // If the failure does not stop the job, the held parts still go out, just without a trailer.
    if (FAILED(hr)) {
      hr = FilterError(hr);
      if (FAILED(hr)) return hr;
      return SendHeldParts();
    }
  }
  // The last page goes out first so that the trailer comes behind it. A failure here is the job's
  // own and is returned without FilterError, unlike a failure to send the sheet.
  HRESULT hr = SendHeldParts();
  if (FAILED(hr)) return hr;
  if (sheet) return FilterError(m_writer->SendFixedPage(sheet.Get()));
  return S_OK;
}
