// Builds job tickets carrying the per-page setting list the way the driver writes them: the
// list feature with its tab papers and list elements as sub-features, each element's settings
// as sub-features of the element, texts and numbers as ScoredProperties (or, when asked, as
// ParameterRefs to ParameterInits). Prefixes are the test's choice, so readers are shown to take
// them from the ticket. Any keyword can be left out, to show what a reader does without it.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace perpageticket {

struct TabPaper {
  std::string kind = "FBA4TAB";  // option of the paper size; "" writes an option without a name
  std::string count = "5";
  int above = 10, below = 10, gap = 2, shift = 0;  // whole millimetres
  // A4 with a 13 mm strip at 600 dpi.
  int width = 22300, height = 29700, widthDots = 5268, heightDots = 7015;
  int printableWidthDots = 5068, printableHeightDots = 6815, marginX = 100, marginY = 100;
  std::string deviceName;  // ZVDevicePrintTicketName, with its prefix
};

struct Element {
  std::string state = "ON";  // "ON", "OFF", "Warn"
  std::string page = "1";
  std::string tray = "AutoSelect";
  std::string trayDevice;  // ZVDevicePrintTicketName of the tray, with its prefix
  std::string mode = "Blank";
  std::string tab = "Index1";  // "" writes no tab keyword at all
  std::string text = "Tab";
  std::string position = "1";
  int fontSize = 12;
  std::string orientation = "Normal", positionV = "Center", positionH = "Center";
  std::string font = "DejaVu Sans", style = "Regular";
  int r = 0, g = 0, b = 0;
  // Keyword suffixes left out: "PageNumberText", "Tray", "Mode", "TabText", "TabTextFontSize",
  // "TabTextOrientation", "TabTextPositionV", "TabTextPositionH", "TabTextFontName",
  // "TabTextFontStyle", "TabTextFontColor", "TabPosition".
  std::set<std::string> omit;
};

struct Ticket {
  std::string setting = "ON";  // "" leaves JobZVdmPerPageSetting out
  TabPaper papers[2];
  std::vector<Element> elements;  // element numbers 1, 2, ... unless numbers says otherwise
  std::vector<int> numbers;
  std::string framework = "psf", keywords = "psk", device = "zvdm", second = "zv";
  bool parameterRefs = false;  // texts and numbers through ParameterRef / ParameterInit
  std::string extra;           // more features for the ticket's root, written as given

  std::string Xml() const {
    Writer w(*this);
    std::string body;
    if (!setting.empty()) {
      std::string inner;
      const char* suffixes[2] = {"Index1", "Index2"};
      for (int i = 0; i < 2; ++i) {
        const TabPaper& p = papers[i];
        const std::string n = suffixes[i];
        inner += w.Feature("JobZVdmPerPageSettingTabCount" + n, p.count, "");
        std::string props;
        const std::pair<const char*, int> numbers8[8] = {
            {"Width", p.width}, {"Height", p.height}, {"WidthDot", p.widthDots}, {"HeightDot", p.heightDots},
            {"PrintableWidthDot", p.printableWidthDots}, {"PrintableHeightDot", p.printableHeightDots},
            {"MarginDotX", p.marginX}, {"MarginDotY", p.marginY}};
        for (const auto& [suffix, value] : numbers8)
          props += w.Property("JobZVdmPerPageSettingTabPaperSize" + n + suffix, "integer", std::to_string(value));
        if (!p.deviceName.empty()) props += w.Property("ZVDevicePrintTicketName", "QName", p.deviceName);
        inner += w.Feature("JobZVdmPerPageSettingTabPaperSize" + n, p.kind, props, p.kind.empty());
        const std::pair<const char*, int> adjust[4] = {
            {"SpaceAbove", p.above}, {"SpaceBelow", p.below}, {"Gap", p.gap}, {"TextPosition", p.shift}};
        for (const auto& [name, value] : adjust)
          body += w.ValueFeature(std::string("JobZVdmPerPageSettingTabAdjust") + name + n, "Ref", "integer",
                                 std::to_string(value));
      }
      for (size_t i = 0; i < elements.size(); ++i)
        inner += ElementXml(w, elements[i], i < numbers.size() ? numbers[i] : static_cast<int>(i + 1));
      body += w.Feature("JobZVdmPerPageSetting", setting, "", false, inner);
    }
    body += extra;
    std::string root = framework.empty() ? "PrintTicket" : framework + ":PrintTicket";
    auto decl = [](const std::string& prefix, const std::string& uri) {
      return " xmlns" + (prefix.empty() ? std::string() : ":" + prefix) + "=\"" + uri + "\"";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root +
           decl(framework, "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework") +
           decl(keywords, "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords") +
           decl(device, "urn:qxv:printschema:device:1") + decl(second, "urn:qxv:printschema:keywords:1") +
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " version=\"1\">" + body + w.inits + "</" + root + ">\n";
  }

 private:
  struct Writer {
    explicit Writer(const Ticket& t)
        : f(t.framework.empty() ? "" : t.framework + ":"), d(t.device + ":"), refs(t.parameterRefs) {}
    std::string f, d;
    bool refs;
    mutable std::string inits;
    mutable int next = 0;

    std::string Value(const std::string& type, const std::string& text) const {
      return "<" + f + "Value xsi:type=\"xsd:" + type + "\">" + text + "</" + f + "Value>";
    }
    std::string Property(const std::string& name, const std::string& type, const std::string& text) const {
      if (refs) {
        const std::string param = "Param" + std::to_string(++next);
        inits += "<" + f + "ParameterInit name=\"" + d + param + "\">" + Value(type, text) + "</" + f + "ParameterInit>";
        return "<" + f + "ScoredProperty name=\"" + d + name + "\"><" + f + "ParameterRef name=\"" + d + param +
               "\"/></" + f + "ScoredProperty>";
      }
      return "<" + f + "ScoredProperty name=\"" + d + name + "\">" + Value(type, text) + "</" + f + "ScoredProperty>";
    }
    // A Feature whose Option (named unless unnamed) holds the properties, then its sub-features.
    std::string Feature(const std::string& name, const std::string& option, const std::string& properties,
                        bool unnamed = false, const std::string& subFeatures = "") const {
      std::string o = unnamed ? "<" + f + "Option>" : "<" + f + "Option name=\"" + d + option + "\">";
      return "<" + f + "Feature name=\"" + d + name + "\">" + o + properties + "</" + f + "Option>" + subFeatures + "</" +
             f + "Feature>";
    }
    // A Feature carrying one value in an unnamed Option.
    std::string ValueFeature(const std::string& name, const std::string& property, const std::string& type,
                             const std::string& text) const {
      return Feature(name, "", Property(property, type, text), true);
    }
  };

  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
    return out;
  }

  static std::string ElementXml(const Writer& w, const Element& e, int number) {
    const std::string k = "JobZVdmPerPageSettingListElement" + std::to_string(number);
    auto has = [&](const char* s) { return !e.omit.count(s); };
    std::string sub;
    if (has("PageNumberText")) sub += w.ValueFeature(k + "PageNumberText", "Ref", "string", Escape(e.page));
    if (has("Tray")) {
      std::string props;
      if (!e.trayDevice.empty()) props = w.Property("ZVDevicePrintTicketName", "QName", e.trayDevice);
      sub += w.Feature(k + "Tray", e.tray, props);
    }
    if (has("Mode")) sub += w.Feature(k + "Mode", e.mode, "");
    if (!e.tab.empty()) {
      std::string tabSub;
      if (has("TabPosition")) tabSub = w.Feature(k + "TabPosition", e.position, "");
      sub += w.Feature(k + "Tab", e.tab, "", false, tabSub);
    }
    if (has("TabText")) {
      std::string textSub;
      if (has("TabTextOrientation")) textSub += w.Feature(k + "TabTextOrientation", e.orientation, "");
      if (has("TabTextPositionV")) textSub += w.Feature(k + "TabTextPositionV", e.positionV, "");
      if (has("TabTextPositionH")) textSub += w.Feature(k + "TabTextPositionH", e.positionH, "");
      if (has("TabTextFontStyle")) textSub += w.Feature(k + "TabTextFontStyle", e.style, "");
      if (has("TabTextFontColor")) {
        std::string rgb = w.Property(k + "TabTextFontColorR", "integer", std::to_string(e.r)) +
                          w.Property(k + "TabTextFontColorG", "integer", std::to_string(e.g)) +
                          w.Property(k + "TabTextFontColorB", "integer", std::to_string(e.b));
        textSub += w.Feature(k + "TabTextFontColor", "Custom", rgb);
      }
      sub += w.Feature(k + "TabText", "", w.Property("Ref", "string", Escape(e.text)), true, textSub);
    }
    if (has("TabTextFontSize")) sub += w.ValueFeature(k + "TabTextFontSize", "Ref", "integer", std::to_string(e.fontSize));
    if (has("TabTextFontName"))
      sub += w.ValueFeature(k + "TabTextFontName", k + "TabTextFontNameText", "string", Escape(e.font));
    return w.Feature(k, e.state, "", false, sub);
  }
};

}  // namespace perpageticket
