// Colour values of XPS page markup: which of the colour syntaxes an attribute text uses, and one
// class per syntax that reads the text, tells white and fully transparent colours, turns the
// colour into black (opacity and profile kept) and writes it back as text. The print-with-black
// and blank-page filters share them.
#pragma once

#include <string>
#include <vector>

#include "winerror.h"
#include "wintypes.h"

enum ColorValueKind {
  Srgb = 0,         // #RRGGBB or #AARRGGBB
  ScRgb = 1,        // sc#A,R,G,B or sc#R,G,B
  ContextCmyk = 2,  // ContextColor <profile> alpha and four channels
  ContextN = 3,     // ContextColor <profile> alpha and 3 or 5 to 8 channels
  NotAColor = 4,    // anything else (a resource reference, for example)
};

class CColorValue {
 public:
  virtual bool IsWhite() const = 0;
  virtual bool IsTransparent() const = 0;
  // Changes the colour channels; opacity and profile stay.
  virtual void SetBlack() = 0;
  // Reads a colour text of the object's kind. An empty text: E_INVALIDARG; a text that cannot be
  // read: E_FAIL. A failed read leaves the object as it was.
  virtual HRESULT Parse(const std::u16string& text) = 0;
  // null: E_POINTER.
  virtual HRESULT Format(std::u16string* text) const = 0;
  virtual ~CColorValue() = default;
};

class CSrgbColor final : public CColorValue {
 public:
  bool IsWhite() const override;
  bool IsTransparent() const override;
  void SetBlack() override;
  HRESULT Parse(const std::u16string& text) override;
  HRESULT Format(std::u16string* text) const override;

  LONG alpha = 255, red = 255, green = 255, blue = 255;
};

class CScRgbColor final : public CColorValue {
 public:
  bool IsWhite() const override;
  bool IsTransparent() const override;
  void SetBlack() override;
  HRESULT Parse(const std::u16string& text) override;
  HRESULT Format(std::u16string* text) const override;

  double alpha = 1.0, red = 1.0, green = 1.0, blue = 1.0;
};

class CContextCmykColor final : public CColorValue {
 public:
  bool IsWhite() const override;
  bool IsTransparent() const override;
  void SetBlack() override;
  HRESULT Parse(const std::u16string& text) override;
  HRESULT Format(std::u16string* text) const override;

  double alpha = 0.0, cyan = 0.0, magenta = 0.0, yellow = 0.0, black = 0.0;
  // The keyword and the profile reference as they stood in the text, joined by one blank.
  std::u16string profile;
};

class CContextNColor final : public CColorValue {
 public:
  bool IsWhite() const override;
  bool IsTransparent() const override;
  void SetBlack() override;
  HRESULT Parse(const std::u16string& text) override;
  HRESULT Format(std::u16string* text) const override;

  double alpha = 0.0;
  std::vector<double> channels;
  std::u16string profile;
};

// null text or kind: E_POINTER; empty text or three characters or fewer: E_INVALIDARG; a
// ContextColor text without keyword, profile and a first number: E_FAIL.
HRESULT ClassifyColorValue(LPCWSTR text, ColorValueKind* kind);
// The classifier's result and, for kinds 0 to 3, a new object of the kind (not yet parsed; the
// caller deletes it); no object for NotAColor or a failed classification.
HRESULT CreateColorValue(LPCWSTR text, CColorValue** object);
