// `-o NAME=VALUE`: the Print Schema's public keywords as an application writes them, made into
// the application's PrintTicket for the job (the framework and keywords namespaces under their
// usual prefixes psf and psk).
//   -o psk:PageMediaSize=psk:ISOA4                          a Feature with the Option named
//   -o psk:JobNUpAllDocumentsContiguously=4                 a count: the Option's PagesPerSheet
//   -o psk:PageResolution=600 (or 600x1200)                 the Option's ResolutionX and ResolutionY
//   -o psk:JobCopiesAllDocuments=3                          a ParameterInit of the number
// The options CustomMediaSize and CustomSquare refer to their parameters, as the Print Schema
// defines them (give the sizes or the scale as -o of those parameters).
#pragma once

#include <string>
#include <vector>

// Adds one NAME=VALUE; false with the reason. A NAME given again replaces the earlier value.
class ApplicationTicket {
 public:
  bool Add(const std::string& assignment, std::string* error);
  bool empty() const { return entries_.empty(); }
  // The ticket's XML (UTF-8).
  std::string Xml() const;

 private:
  struct Entry {
    std::string name;   // the keyword without its prefix
    std::string value;  // an option's name without prefix, or a number
    bool number = false;
  };
  std::vector<Entry> entries_;
};
