// Values from outside (job names, user names, texts a user typed) cannot change the markup they
// are written into: each is checked by xmllint and read back by libxml2 as the exact text.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport.h"

using namespace jobcmdtest;

namespace {

// Puts each outside value into an attribute and into element text through the ticket templates,
// wraps both in one ticket and parses the result. A case passes only if the ticket is well formed
// and both places give back the expected text.
struct Hostile {
  const char* what;
  std::string value;
  std::string readBack;  // what a reader of the ticket gets
};

// The root declares the prefixes that the expanded fragments use. Without them the fragments would
// hold undeclared prefixes.
std::string Ticket(const std::string& fragment) {
  return "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
         "xmlns:zv=\"urn:qxv:printschema:keywords:1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\">" +
         fragment + "</psf:PrintTicket>";
}

// The attribute "v" of the first element named "a" and the text of the first "psf:Value".
void ReadBack(const std::string& markup, std::string* attribute, std::string* text) {
  xmlDocPtr doc = xmlReadMemory(markup.data(), (int)markup.size(), "ticket.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // libxml2 keeps the prefix apart from the name. Any element other than "a" takes the else
    // branch, where the content of ParameterInit includes the text of the Value inside it.
    if (!xmlStrcmp(n->name, BAD_CAST "a")) {
      xmlChar* v = xmlGetProp(n, BAD_CAST "v");
      *attribute = v ? (const char*)v : "";
      xmlFree(v);
    } else {
      xmlChar* t = xmlNodeGetContent(n);
      *text = t ? (const char*)t : "";
      xmlFree(t);
    }
  }
  xmlFreeDoc(doc);
}

TEST(HostileValues, StayInsideTheirAttributeOrText) {
  // Control characters and non-characters vanish, while malformed bytes become U+FFFD one by one.
  // Line breaks must come back exactly, although a parser normalizes raw ones, so they have to be
  // written as character references. The 10 KB value comes back empty, not cut. Some literals are
  // split because a hex escape would otherwise swallow the following "b".
  const std::vector<Hostile> cases = {
      {"an attribute forged with a double quote", "x\" name=\"zv:Forged", "x\" name=\"zv:Forged"},
      {"an attribute forged with an apostrophe", "x' name='zv:Forged", "x' name='zv:Forged"},
      {"markup in a value", "</psf:Value></psf:ParameterInit><psf:Feature name=\"zv:X\"/>",
       "</psf:Value></psf:ParameterInit><psf:Feature name=\"zv:X\"/>"},
      {"entities and a CDATA end", "&amp; &#0; ]]> &lt;", "&amp; &#0; ]]> &lt;"},
      {"control characters", std::string("a\x01\x02\x0b\x0c\x1b") + "b\tc", "ab\tc"},
      {"a lone surrogate in UTF-8 (each byte is replaced)", "a\xED\xA0\x80" "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {"line breaks and tabs", "a\r\nb\tc", "a\r\nb\tc"},
      {"a malformed UTF-8 byte", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"the non-characters U+FFFE and U+FFFF", "a\xEF\xBF\xBE\xEF\xBF\xBF" "b", "ab"},
      {"a value of 10 KB", std::string(10240, '"'), ""},
      {"a long but allowed value", std::string(200, '<') + std::string(200, '\''),
       std::string(200, '<') + std::string(200, '\'')},
  };
  for (const Hostile& c : cases) {
    ExpansionScope scope;
    Values().values["V"] = c.value;
    int answer = 0;
    std::string attribute = Expand("\"<a v=\\\"%s{UI(V),,,}\\\"/>\"", &answer);
    ASSERT_EQ(answer, 1) << c.what;
    std::string text = Expand("\"<%s{NS(mspsf)}ParameterInit name=\\\"%s{NS(zvpse)}T\\\"><%s{NS(mspsf)}Value "
                              "%s{NS(w3xsi)}type=\\\"%s{NS(w3xs)}string\\\">%s{UI(V),,,}</%s{NS(mspsf)}Value>"
                              "</%s{NS(mspsf)}ParameterInit>\"",
                              &answer);
    ASSERT_EQ(answer, 1) << c.what;
    std::string ticket = Ticket(attribute + text);
    EXPECT_EQ(Xmllint(ticket), 0) << c.what << ": " << ticket.substr(0, 400);
    std::string readAttribute = "<none>", readText = "<none>";
    ReadBack(ticket, &readAttribute, &readText);
    // Being well formed is not enough: an unescaped x" name="zv:Forged would still parse, but v
    // would read back as just x.
    EXPECT_EQ(readAttribute, c.readBack) << c.what;
    EXPECT_EQ(readText, c.readBack) << c.what;
  }
}

}  // namespace
