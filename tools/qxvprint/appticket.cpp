/*
 * Turns -o assignments into the text of a PrintTicket. Add checks one assignment, strips the
 * prefix and keeps one entry per keyword; Xml then walks the entries in stored order and writes
 * each as a Feature or a ParameterInit. Both consult the same keyword table, so the form that let
 * a number in also decides the element it becomes. Names and values are checked on entry because
 * Xml joins them into markup without escaping.
 */
#include "appticket.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "qxv_namespaces.h"

namespace {

constexpr char kPrefix[] = "psk:";

// Keywords whose value is a number, and how the number is written.
enum class NumberForm { kParameter, kPagesPerSheet, kResolution };
struct NumberKeyword {
  const char* name;
  NumberForm form;
};
const NumberKeyword kNumberKeywords[] = {
    {"JobCopiesAllDocuments", NumberForm::kParameter},
    {"DocumentCopiesAllPages", NumberForm::kParameter},
    {"PageMediaSizeMediaSizeWidth", NumberForm::kParameter},
    {"PageMediaSizeMediaSizeHeight", NumberForm::kParameter},
    {"PageScalingScale", NumberForm::kParameter},
    {"PageScalingScaleWidth", NumberForm::kParameter},
    {"PageScalingScaleHeight", NumberForm::kParameter},
    {"JobNUpAllDocumentsContiguously", NumberForm::kPagesPerSheet},
    {"DocumentNUp", NumberForm::kPagesPerSheet},
    {"PageResolution", NumberForm::kResolution},
};

// Options the Print Schema defines by parameters: each scored property refers to its parameter.
struct ParameterisedOption {
  const char* feature;
  const char* option;
  // An option with a single scored property leaves the second row null, which Xml skips.
  const char* properties[2][2];  // scored property, parameter
};
const ParameterisedOption kParameterisedOptions[] = {
    {"PageMediaSize", "CustomMediaSize",
     {{"MediaSizeWidth", "PageMediaSizeMediaSizeWidth"}, {"MediaSizeHeight", "PageMediaSizeMediaSizeHeight"}}},
    {"PageScaling", "CustomSquare", {{"Scale", "PageScalingScale"}, {nullptr, nullptr}}},
    {"PageScaling", "Custom", {{"ScaleWidth", "PageScalingScaleWidth"}, {"ScaleHeight", "PageScalingScaleHeight"}}},
};

const NumberKeyword* NumberKeywordOf(const std::string& name) {
  auto it = std::find_if(std::begin(kNumberKeywords), std::end(kNumberKeywords),
                         [&](const NumberKeyword& k) { return name == k.name; });
  return it == std::end(kNumberKeywords) ? nullptr : it;
}

// A name of the keywords namespace as the schema writes them: letters, digits, "_", "-", ".",
// starting with a letter or "_".
bool IsKeywordName(const std::string& s) {
  // The casts keep bytes above 0x7F from reaching the ctype functions as negative values, which is
  // undefined. The narrow alphabet also bars quotes and angle brackets, so a name can go straight
  // into an XML attribute.
  if (s.empty() || !(isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

// The part after "psk:", or empty when the text is not a keyword of that namespace.
std::string Keyword(const std::string& qname) {
  // sizeof counts the terminating NUL, so 4 characters are compared. A shorter text compares
  // unequal, and a bare psk: fails IsKeywordName, so both come back empty.
  if (qname.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return {};
  std::string local = qname.substr(sizeof kPrefix - 1);
  return IsKeywordName(local) ? local : std::string();
}

bool PositiveNumber(const std::string& text, long* value) {
  // strtol would skip leading blanks and take a sign, so the first character must be a digit.
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  // errno reports overflow, *end any trailing text. The explicit ceiling of 2147483647 keeps the
  // result the same where long has 64 bits.
  if (errno || *end || v <= 0 || v > 0x7FFFFFFFL) return false;
  *value = v;
  return true;
}

std::string Integer(const std::string& v) { return "<psf:Value xsi:type=\"xsd:integer\">" + v + "</psf:Value>"; }
std::string Scored(const char* name, const std::string& inside) {
  return std::string("<psf:ScoredProperty name=\"psk:") + name + "\">" + inside + "</psf:ScoredProperty>";
}

}  // namespace

bool ApplicationTicket::Add(const std::string& assignment, std::string* error) {
  const size_t eq = assignment.find('=');
  const std::string qname = assignment.substr(0, eq);
  const std::string name = Keyword(qname);
  // Without an equals sign eq is npos and qname is the whole text, so this test must come before
  // the value is cut at eq + 1.
  if (eq == std::string::npos || name.empty()) {
    *error = "\"" + assignment + "\" is not psk:NAME=VALUE: -o takes the Print Schema's public keywords "
             "(private settings go with --set)";
    return false;
  }
  const std::string value = assignment.substr(eq + 1);
  Entry e{name, {}, false};
  const NumberKeyword* numeric = NumberKeywordOf(name);
  const std::string option = Keyword(value);
  if (!option.empty()) {
    if (numeric && numeric->form == NumberForm::kParameter) {
      *error = qname + " takes a number, not \"" + value + "\"";
      return false;
    }
    e.value = option;
  } else if (numeric) {
    long n = 0, second = 0;
    const size_t x = value.find('x');
    // Only a resolution may have two parts: 600x1200 is checked as 600 and 1200, while 4x2 for
    // DocumentNUp goes whole to PositiveNumber and fails at the x.
    bool ok = numeric->form == NumberForm::kResolution && x != std::string::npos
                  ? PositiveNumber(value.substr(0, x), &n) && PositiveNumber(value.substr(x + 1), &second)
                  : PositiveNumber(value, &n);
    if (!ok) {
      *error = qname + " takes a number above 0" +
               std::string(numeric->form == NumberForm::kResolution ? " (or WIDTHxHEIGHT)" : "") + ", not \"" + value + "\"";
      return false;
    }
    e.value = value;
    e.number = true;
  } else {
    *error = qname + " takes an option of the Print Schema as psk:NAME, not \"" + value + "\"";
    return false;
  }
  // Every refusal lies above this point, so a failed Add leaves an earlier entry in place. A
  // repeated keyword moves to the end of the order.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& o) { return o.name == name; }),
                 entries_.end());
  entries_.push_back(std::move(e));
  return true;
}

std::string ApplicationTicket::Xml() const {
  std::string features, parameters;
  for (const Entry& e : entries_) {
    const NumberKeyword* numeric = NumberKeywordOf(e.name);
    // numeric is not null here, since Add sets number only for keywords in the table.
    if (e.number && numeric->form == NumberForm::kParameter) {
      parameters += "<psf:ParameterInit name=\"psk:" + e.name + "\">" + Integer(e.value) + "</psf:ParameterInit>";
      continue;
    }
    std::string option;
    if (!e.number) {
      std::string inside;
      for (const ParameterisedOption& p : kParameterisedOptions) {
        if (e.name != p.feature || e.value != p.option) continue;
        // For CustomSquare this writes Scale as a reference to PageScalingScale; the number itself
        // comes from that keyword's own entry, written as a ParameterInit.
        for (const auto& property : p.properties)
          if (property[0])
            inside += Scored(property[0], std::string("<psf:ParameterRef name=\"psk:") + property[1] + "\"/>");
      }
      option = "<psf:Option name=\"psk:" + e.value + "\">" + inside + "</psf:Option>";
    } else if (numeric->form == NumberForm::kPagesPerSheet) {
      option = "<psf:Option>" + Scored("PagesPerSheet", Integer(e.value)) + "</psf:Option>";
    } else {
      const size_t x = e.value.find('x');
      // A single number serves both axes: 600 gives 600 and 600, 600x1200 gives 600 and 1200.
      const std::string h = e.value.substr(0, x), v = x == std::string::npos ? h : e.value.substr(x + 1);
      option = "<psf:Option>" + Scored("ResolutionX", Integer(h)) + Scored("ResolutionY", Integer(v)) + "</psf:Option>";
    }
    features += "<psf:Feature name=\"psk:" + e.name + "\">" + option + "</psf:Feature>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" xmlns:psk=\"" QXV_NS_PSK_A "\" xmlns:xsi=\"" QXV_NS_XSI_A
         "\" xmlns:xsd=\"" QXV_NS_XSD_A "\" version=\"1\">" +
         features + parameters + "</psf:PrintTicket>\n";
}
