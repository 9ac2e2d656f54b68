// The colour syntaxes of page markup, as the tool reads them: "#RRGGBB", "#AARRGGBB",
// "sc#R,G,B", "sc#A,R,G,B" and "ContextColor PROFILE A,C1,...,Cn".
#pragma once

#include <string>

#include "colorchanneldata.h"

struct ParsedColor {
  ColorChannelData value;
  std::string profile;  // for context colours: the profile named in the value
};

// False with a reason when the text is none of the syntaxes.
bool ParseColorValue(const std::string& text, ParsedColor& out, std::string& error);
