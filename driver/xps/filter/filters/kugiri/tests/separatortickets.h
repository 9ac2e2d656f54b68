// A small ticket writer for the separator tests, independent of the code under test: tickets as
// the provider and applications write them, the Devmode namespace under the prefix "dm" and the
// keywords under "k" (not the prefixes the filter writes).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace septicket {

// The value goes in as raw markup, so the caller must escape it first, as "Copies &amp; sheets
// &lt;b&gt;" is in settings_test.cpp; a bare & or < would make the ticket fail to load. A QName
// value needs a prefix that Wrap declares.
inline std::string Sp(const std::string& name, const std::string& value, const std::string& type = "integer") {
  return "<psf:ScoredProperty name=\"dm:" + name + "\"><psf:Value xsi:type=\"xsd:" + type + "\">" + value +
         "</psf:Value></psf:ScoredProperty>";
}
// Writes the number in decimal and takes the default type, so Sp("X", 24) gives an xsd:integer
// holding 24.
inline std::string Sp(const std::string& name, int value) { return Sp(name, std::to_string(value)); }

// A private Feature with its option (holding optionBody) and its sub-features.
inline std::string Feature(const std::string& name, const std::string& option, const std::string& optionBody = "",
                           const std::string& subs = "") {
  // The sub-features come after the closed Option, as its siblings inside the Feature, while
  // optionBody lands inside the Option. Swapping the two arguments still gives well-formed XML,
  // but with a different structure.
  return "<psf:Feature name=\"dm:" + name + "\"><psf:Option name=\"dm:" + option + "\">" + optionBody +
         "</psf:Option>" + subs + "</psf:Feature>";
}

inline std::string Property(const std::string& name, const std::string& value) {
  return "<psf:Property name=\"dm:" + name + "\"><psf:Value xsi:type=\"xsd:string\">" + value +
         "</psf:Value></psf:Property>";
}

inline std::string Copies(int copies) {
  // The number stands between line breaks and spaces, so a reader has to cope with white space:
  // Copies(3) holds "\n    3\n  ", and the JobValues test expects 3 from it.
  return "<psf:ParameterInit name=\"k:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">\n    " +
         std::to_string(copies) + "\n  </psf:Value></psf:ParameterInit>";
}

inline std::string Wrap(const std::string& body) {
  // Declares the prefixes that the other helpers write (psf, k, xsi, xsd, dm and zv). A fragment
  // is not loadable until it has been through here, because its prefixes would be unbound.
  return "<?xml version=\"1.0\"?><psf:PrintTicket "
         "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
         "xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:dm=\"urn:qxv:printschema:device:1\" xmlns:zv=\"urn:qxv:printschema:keywords:1\" version=\"1\">" +
         body + "</psf:PrintTicket>";
}

// A paper feature (PageZVdmPaperSize or PageZVdmOutputPaperSize) of A4 at 600 dpi unless told.
inline std::string Paper(const std::string& stem, const std::string& option = "A4", int widthDots = 4960,
                         int heightDots = 7015, const std::string& device = "k:ISOA4") {
  // The stem names the feature and also starts its property names. Margins of 100 and a printable
  // size 200 dots smaller leave 100 dots on the far sides too: 4960 - 100 - 4760 = 100.
  std::string body = Sp(stem + "Width", 21000) + Sp(stem + "Height", 29700) + Sp(stem + "WidthDot", widthDots) +
                     Sp(stem + "HeightDot", heightDots) + Sp(stem + "PrintableWidthDot", widthDots - 200) +
                     Sp(stem + "PrintableHeightDot", heightDots - 200) + Sp(stem + "MarginDotX", 100) +
                     Sp(stem + "MarginDotY", 100);
  // An empty device leaves the property out altogether, which is not the same as writing it with
  // an empty value.
  if (!device.empty()) body += Sp("ZVDevicePrintTicketName", device, "QName");
  return Feature(stem, option, body);
}

struct SeparatorOptions {
  std::string type = "JobHeader";
  std::string tray = "AutoSelect";
  std::string trayDevice = "k:AutoSelect";
  std::string title = "Job title";
  bool withTitle = true;
  std::string userSubject = "User";
  bool withModelFont = true;
  // The order is that of kApplied below: width, height, both in dots, margins X and Y, then the
  // printable width and height. The far margins follow from it: 4958 - 100 - 4758 = 100 and 7017 -
  // 100 - 6817 = 100.
  std::vector<int> applied = {21000, 29700, 4958, 7017, 100, 100, 4758, 6817};
};

inline std::string SeparatePage(const SeparatorOptions& o) {
  std::string body;
  for (const char* item : {"Title", "User", "CopyCount", "Model"}) {
    if (std::string(item) == "Model" && !o.withModelFont) continue;
    body += Sp(std::string("JobZVdmSeparatePage") + item + "FontName", "DejaVu Sans", "string");
  }
  // Without withTitle the property is missing from the ticket; an empty title would still write
  // it.
  if (o.withTitle) body += Sp("JobZVdmSeparatePageTitleText", o.title, "string");
  body += Sp("JobZVdmSeparatePageUserSubjectText", o.userSubject, "string");
  body += Sp("JobZVdmSeparatePageUserFontSizePoint", 24);
  std::string tray = o.trayDevice.empty() ? "" : Sp("ZVDevicePrintTicketName", o.trayDevice, "QName");
  std::string subs = Feature("JobZVdmSeparatePageType", o.type) + Feature("JobZVdmSeparatePageTray", o.tray, tray);
  std::string s = Feature("JobZVdmSeparatePage", "ON", body, subs);
  static const char* const kApplied[8] = {"Width", "Height", "WidthDot", "HeightDot",
                                          "MarginDotX", "MarginDotY", "PrintableWidthDot", "PrintableHeightDot"};
  std::string applied;
  // A shorter list leaves out the last properties, so resize(7) gives a ticket without
  // PrintableHeightDot; entries past the eighth are ignored.
  for (size_t i = 0; i < o.applied.size() && i < 8; ++i)
    applied += Sp(std::string("JobZVdmSeparatePageAppliedPaperSize") + kApplied[i], o.applied[i]);
  // The applied paper is a feature of its own beside the separator page, not one of its
  // sub-features.
  return s + Feature("JobZVdmSeparatePageAppliedPaperSize", "A4", applied);
}

}  // namespace septicket
