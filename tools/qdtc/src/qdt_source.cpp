// Source parser. A source is a list of statements, one a line (a line ending in a backslash
// goes on in the next); '#' outside quotes starts a comment.
#include "qdt_source.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "qdt_layouts.h"
#include "qdt_text.h"

namespace qdt {

namespace {

// The quoted flag carries meaning into the later steps. In a sectioned file a bare word such as
// section is a keyword while the same word in quotes is an entry key, and a bare - means no text
// while "-" in quotes is a dash.
struct Token {
  bool quoted = false;
  std::string text;  // word, or the raw (still escaped) content of a quoted text
};

// The line is the one on which the statement begins, so an error in a statement continued over
// several lines is reported at its first line.
struct Statement {
  int line = 0;
  std::vector<Token> tokens;
};

// Thrown through Fail from any depth of the parser and caught in ParseSource, which puts the
// source path and the line in front of the message.
class ParseError {
 public:
  explicit ParseError(std::string m) : message(std::move(m)) {}
  std::string message;
};

// Being noreturn, it may end a function or a switch branch that would otherwise have to yield a
// value.
[[noreturn]] void Fail(const std::string& m) { throw ParseError(m); }

// Cuts the text into statements in one pass. Escapes stay undecoded here, because whether a text
// is narrow or wide depends on the statement it stands in. Lines without tokens produce no
// statement, so callers may read tokens[0] unchecked.
std::vector<Statement> Tokenize(const std::string& text) {
  std::vector<Statement> out;
  Statement cur;
  int line = 1;
  cur.line = 1;
  size_t i = 0;
  // Must run after line has been advanced: the fresh statement takes its number from it. Blank and
  // comment lines store nothing but still move that number on.
  auto flush = [&]() {
    if (!cur.tokens.empty()) out.push_back(std::move(cur));
    cur = Statement();
    cur.line = line;
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      flush();
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Stops in front of the newline, so the branch above still ends the statement. A backslash at
    // the end of a comment is skipped with it and does not continue the line.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // Recognised where a token could begin, so the backslash needs a blank or a closing quote
    // before it; one that directly follows a word becomes part of that word. The statement is not
    // flushed, hence keeps its first line number.
    if (c == '\\' && (i + 1 == text.size() || text[i + 1] == '\n' ||
                      (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
      // Line continuation.
      i += (i + 1 < text.size() && text[i + 1] == '\r') ? 3 : 2;
      ++line;
      continue;
    }
    // A quoted text ends at the first unescaped quote and cannot run over a newline.
    if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char d = text[i];
        if (d == '\n') break;
        if (d == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          t.text += d;
          t.text += text[i + 1];
          i += 2;
          continue;
        }
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        t.text += d;
        ++i;
      }
      // The message names the line itself, since the parser sets its own line number only when it
      // starts on the finished statements.
      if (!closed) Fail("line " + std::to_string(line) + ": unterminated text");
      cur.tokens.push_back(std::move(t));
      continue;
    }
    // A bare word runs to white space or '#'. A quote inside it is an ordinary character, except
    // directly after '='.
    Token t;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           text[i] != '#') {
      t.text += text[i];
      ++i;
      // Splits title="A B" into the word title= and a quoted token. ApplyRecordField sees the
      // empty value after '=' and takes the next token.
      if (t.text.back() == '=' && i < text.size() && text[i] == '"') break;
    }
    cur.tokens.push_back(std::move(t));
  }
  // Stores the last statement when the text does not end in a newline.
  flush();
  return out;
}

// Gives 0 to 15, or -1 for another character. ParseInt uses it for decimal numbers too and rejects
// digits that reach the base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the escapes shared by both kinds of text. `wide` selects \u or \x.
std::u32string DecodeEscapes(const std::string& raw, bool wide, std::vector<bool>* rawUnit) {
  // Code points; a unit given by \x or \u is marked raw (taken as it stands).
  auto utf = Utf8ToUtf16(raw);
  if (!utf) Fail("text is not valid UTF-8");
  std::u32string out;
  // Working on UTF-16 units keeps the escape scan simple; surrogate pairs are joined again below,
  // so the result has one element per code point and rawUnit stays parallel to it.
  const std::u16string& s = *utf;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'\\' && i + 1 < s.size()) {
      char16_t n = s[i + 1];
      // Just these two characters and the numeric escapes are special. Before another character
      // the backslash is kept, so \n stays a backslash and an n.
      if (n == u'"' || n == u'\\') {
        out += n;
        rawUnit->push_back(false);
        ++i;
        continue;
      }
      int digits = (n == u'x' && !wide) ? 2 : (n == u'u' && wide) ? 4 : 0;
      if (n == u'x' || n == u'u') {
        if (digits == 0) Fail(std::string("escape \\") + static_cast<char>(n) +
                              (wide ? " is for narrow texts" : " is for wide texts"));
        // The last digit sits at i + 1 + digits. For \x41 at i = 0 that is index 3, so the text
        // must have at least four units.
        if (i + 1 + digits >= s.size()) Fail("short escape");
        uint32_t v = 0;
        for (int k = 0; k < digits; ++k) {
          char16_t h = s[i + 2 + k];
          // Units from 0x80 up are turned away before the cast, which would otherwise cut a wide
          // character down to something that may look like a digit.
          int d = h < 0x80 ? HexDigit(static_cast<char>(h)) : -1;
          if (d < 0) Fail("bad hexadecimal escape");
          v = v * 16 + d;
        }
        out += static_cast<char32_t>(v);
        rawUnit->push_back(true);
        // Moves onto the last digit; the loop's own ++i then steps past the escape.
        i += 1 + digits;
        continue;
      }
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
      out += static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      rawUnit->push_back(false);
      ++i;
      continue;
    }
    out += c;
    rawUnit->push_back(false);
  }
  return out;
}

// Turns a quoted text into code-page 1252 bytes. Characters are converted, while \x bytes bypass
// the table: both the euro sign and \x80 end up as byte 0x80. A character without a byte in the
// code page is an error rather than being replaced.
std::string DecodeNarrow(const std::string& raw) {
  std::vector<bool> rawUnit;
  std::u32string cps = DecodeEscapes(raw, false, &rawUnit);
  std::string out;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (rawUnit[i]) {
      out += static_cast<char>(cps[i]);
      continue;
    }
    auto b = UnicodeToCp1252(cps[i]);
    if (!b) Fail("character U+" + std::to_string(cps[i]) + " has no code-page 1252 byte");
    out += static_cast<char>(*b);
  }
  // Checked after decoding, because \x00 is the way a zero byte could get in.
  if (out.find('\0') != std::string::npos) Fail("a narrow text cannot hold a NUL");
  return out;
}

std::u16string DecodeWide(const std::string& raw) {
  std::vector<bool> rawUnit;
  std::u32string cps = DecodeEscapes(raw, true, &rawUnit);
  std::u16string out;
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t cp = cps[i];
    if (cp >= 0x10000 && !rawUnit[i]) {
      // Reverses the joining in DecodeEscapes: 0x1F600 less 0x10000 is 0xF600, whose upper part
      // 0x3D gives D83D and whose low ten bits 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  if (out.find(u'\0') != std::u16string::npos) Fail("a wide text cannot hold a NUL");
  return out;
}

// Reads a decimal or 0x number with an optional sign into 32 bits. Values may be written signed or
// unsigned, from -2147483648 to 4294967295; the upper half wraps, so 0xFFFFFFFF and -1 give the
// same result. The word none gives INT32_MIN, the same value as -2147483648.
int32_t ParseInt(const std::string& w) {
  if (w == "none") return INT32_MIN;
  const char* s = w.c_str();
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  // Catches an empty word, a lone sign and a bare 0x.
  if (!*s) Fail("expected a number, found '" + w + "'");
  int64_t v = 0;
  for (; *s; ++s) {
    int d = HexDigit(*s);
    if (d < 0 || d >= base) Fail("expected a number, found '" + w + "'");
    v = v * base + d;
    // Testing inside the loop stops a long row of digits before the 64-bit sum can overflow.
    if (v > 0xFFFFFFFFll) Fail("number out of range: " + w);
  }
  if (neg) v = -v;
  // Matters for negative numbers, whose size the loop allowed up to 0xFFFFFFFF: -2147483649 fails
  // here.
  if (v < INT32_MIN || v > 0xFFFFFFFFll) Fail("number out of range: " + w);
  return static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFF));
}

// Returns at least one number. Empty places are errors, since ParseInt refuses an empty word:
// "1,,2" and "1," both fail.
std::vector<int32_t> ParseIntList(const std::string& w) {
  std::vector<int32_t> out;
  size_t start = 0;
  while (true) {
    size_t comma = w.find(',', start);
    out.push_back(ParseInt(w.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The hex: prefix is optional, and no digits at all give an empty result. Digits are read in
// pairs, high half first, so hex:01ff gives the bytes 1 and 255.
std::vector<uint8_t> ParseHex(const std::string& w) {
  std::string h = w.rfind("hex:", 0) == 0 ? w.substr(4) : w;
  if (h.size() % 2) Fail("odd number of hexadecimal digits");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < h.size(); i += 2) {
    int a = HexDigit(h[i]), b = HexDigit(h[i + 1]);
    if (a < 0 || b < 0) Fail("bad hexadecimal data");
    out.push_back(static_cast<uint8_t>(a * 16 + b));
  }
  return out;
}

// A word or a quoted text as narrow bytes.
std::string NarrowArg(const Token& t) { return t.quoted ? DecodeNarrow(t.text) : t.text; }
// For rule keywords, where a bare - means an empty keyword. A bare word is converted from UTF-8
// without looking at escapes; a quoted one is decoded.
std::u16string WideKeywordArg(const Token& t) {
  if (!t.quoted && t.text == "-") return u"";
  if (t.quoted) return DecodeWide(t.text);
  auto w = Utf8ToUtf16(t.text);
  if (!w) Fail("not valid UTF-8");
  return *w;
}
// Keeps two cases apart: - gives no value, while "" gives a text that is present but empty.
// Another bare word is refused, which catches forgotten quotes.
std::optional<std::u16string> OptionalWide(const Token& t) {
  if (!t.quoted && t.text == "-") return std::nullopt;
  if (!t.quoted) Fail("expected a quoted text or '-', found '" + t.text + "'");
  return DecodeWide(t.text);
}

// Writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12. The
// caller must have sized the record to hold at + 4 bytes.
void PutInt(std::vector<uint8_t>& rec, uint32_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) rec[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Refuses a text that fills the whole field, so one byte is left for the ending NUL: a field of 32
// takes 31 bytes. The NUL itself is not written; it comes from the zeros with which the record was
// created.
void PutChars(std::vector<uint8_t>& rec, uint32_t at, uint32_t cap, const std::string& s,
              const char* field) {
  if (s.size() >= cap)
    Fail(std::string("text of '") + field + "' has " + std::to_string(s.size()) +
         " bytes; the field holds " + std::to_string(cap - 1));
  std::memcpy(rec.data() + at, s.data(), s.size());
}

// One field=value argument of a record entry.
void ApplyRecordField(BodyKind kind, Entry& e, const std::vector<Token>& toks, size_t& i) {
  // The index is a reference because a value may take up a second token; it is left on the last
  // token used, and the caller's loop steps on from there.
  const Token& t = toks[i];
  if (t.quoted) Fail("expected field=value, found a quoted text");
  size_t eq = t.text.find('=');
  if (eq == std::string::npos) Fail("expected field=value, found '" + t.text + "'");
  std::string name = t.text.substr(0, eq);
  std::string valueWord = t.text.substr(eq + 1);
  const Token* valueTok = nullptr;
  Token tmp;
  if (valueWord.empty()) {
    if (i + 1 >= toks.size()) Fail("field '" + name + "' has no value");
    valueTok = &toks[++i];
  } else {
    tmp.text = valueWord;
    valueTok = &tmp;
  }
  // Overwrites record bytes at a given offset, for data without a named field: raw@0x10=hex:0102
  // sets bytes 16 and 17. Arguments apply from left to right, so where it overlaps a named field
  // the later one wins.
  if (name.rfind("raw@", 0) == 0) {
    uint32_t at = static_cast<uint32_t>(ParseInt(name.substr(4)));
    auto bytes = ParseHex(valueTok->text);
    if (at + bytes.size() > e.record.size()) Fail("raw bytes beyond the record");
    std::memcpy(e.record.data() + at, bytes.data(), bytes.size());
    return;
  }
  for (const FieldDef& f : RecordFields(kind)) {
    if (name != f.name) continue;
    switch (f.type) {
      case FieldType::Int: {
        if (valueTok->quoted) Fail("field '" + name + "' takes numbers");
        auto list = ParseIntList(valueTok->text);
        // Fewer numbers than the field holds are accepted; the places after them keep what the
        // record already has.
        if (list.size() > f.count)
          Fail("field '" + name + "' takes at most " + std::to_string(f.count) + " numbers");
        for (size_t k = 0; k < list.size(); ++k) PutInt(e.record, f.offset + 4 * k, list[k]);
        return;
      }
      case FieldType::Chars:
        PutChars(e.record, f.offset, f.count, NarrowArg(*valueTok), f.name);
        return;
      // The text is kept beside the record with the offset of its field, and the record bytes are
      // not touched here. With - nothing is added.
      case FieldType::WideRef: {
        auto w = OptionalWide(*valueTok);
        if (w) e.wideFields.emplace_back(f.offset, *w);
        return;
      }
      case FieldType::Byte: {
        if (valueTok->quoted) Fail("field '" + name + "' takes numbers");
        auto list = ParseIntList(valueTok->text);
        if (list.size() > f.count)
          Fail("field '" + name + "' takes at most " + std::to_string(f.count) + " numbers");
        for (size_t k = 0; k < list.size(); ++k) {
          // ParseInt has already wrapped large values, so this test sees 4294967295 as -1 and none
          // as INT32_MIN, and refuses both.
          if (list[k] < 0 || list[k] > 255) Fail("field '" + name + "' takes values 0 to 255");
          e.record[f.offset + k] = static_cast<uint8_t>(list[k]);
        }
        return;
      }
      // The break leaves the switch and not the loop, so the search goes on and such a name ends
      // in the unknown-field error.
      case FieldType::NarrowRef:  // only the separator-page record has these
        break;
    }
  }
  Fail("unknown field '" + name + "' for " + BodyKindName(kind) + " entries");
}

// Runs the statements of one or more sources into a single DataFile. One object serves the whole
// run, so the format and the sections or rules gathered so far carry over from source to source.
class Parser {
 public:
  explicit Parser(DataFile* out) : out_(out) {}

  void ParseText(const std::string& text, bool first) {
    auto statements = Tokenize(text);
    // In a sectioned file a section does not run on into the next source, which has to open its
    // own before it gives entries.
    sectionOpen_ = false;
    for (size_t s = 0; s < statements.size(); ++s) {
      // Set before the statement runs, so that a failure inside it is reported at the right line.
      line_ = statements[s].line;
      const auto& toks = statements[s].tokens;
      if (!toks[0].quoted && toks[0].text == "format") {
        Expect(toks.size() == 2, "format takes one word");
        Format f = toks[1].text == "sections" ? Format::Sectioned
                   : toks[1].text == "compact" ? Format::Compact
                   : toks[1].text == "rules"   ? Format::Rules
                                               : (Fail("unknown format '" + toks[1].text + "'"),
                                                  Format::Sectioned);
        // The format picks the handler for the statements that follow, so it cannot change midway.
        // A later source may leave it out and then uses the one already in force.
        if (s != 0) Fail("format must be the first statement");
        if (formatSet_ && f != out_->format) Fail("all sources of one file share one format");
        out_->format = f;
        formatSet_ = true;
        continue;
      }
      // After an ordinary statement the format counts as chosen, so a later source that names a
      // different one is refused.
      if (!formatSet_) formatSet_ = true;  // sectioned by default
      (void)first;
      switch (out_->format) {
        case Format::Sectioned: Sectioned(toks); break;
        case Format::Compact: Compact(toks); break;
        case Format::Rules: Rules(toks); break;
      }
    }
    // The last section has no following section statement to close it. An error found here carries
    // the line of the last statement.
    FinishSection();
  }

  int line() const { return line_; }

 private:
  void Expect(bool cond, const std::string& m) {
    if (!cond) Fail(m);
  }

  // ---- sectioned files
  void Sectioned(const std::vector<Token>& toks) {
    // A quoted first token leaves w empty, so it cannot match a keyword and a key that equals one
    // can still be written in quotes. The reference binds to a temporary that lives until the
    // function returns.
    const std::string& w = toks[0].quoted ? std::string() : toks[0].text;
    if (!toks[0].quoted && w == "section") {
      // Must come before the new section is added, because it completes whichever section is last
      // in the list.
      FinishSection();
      Expect(toks.size() >= 3, "section NAME KIND [flags=N]");
      Section sec;
      sec.name = NarrowArg(toks[1]);
      Expect(!sec.name.empty() && sec.name.size() < 32, "a section name has 1 to 31 characters");
      auto kind = BodyKindFromName(toks[2].text);
      Expect(kind.has_value(), "unknown section kind '" + toks[2].text + "'");
      sec.kind = *kind;
      for (size_t i = 3; i < toks.size(); ++i) {
        Expect(toks[i].text.rfind("flags=", 0) == 0, "unknown section option '" + toks[i].text + "'");
        sec.flags = static_cast<uint32_t>(ParseInt(toks[i].text.substr(6)));
      }
      // Names are compared without regard to case, and against the sections of earlier sources as
      // well.
      for (const auto& other : out_->sectioned.sections)
        if (strcasecmp(other.name.c_str(), sec.name.c_str()) == 0)
          Fail("section '" + sec.name + "' is defined twice");
      out_->sectioned.sections.push_back(std::move(sec));
      sectionOpen_ = true;
      // These working values belong to one section; left uncleared, they would leak into the next
      // section of the same kind.
      defaultKey_.reset();
      editRule_ = EditRuleBody();
      range_.assign(48, 0);
      return;
    }
    Expect(sectionOpen_, "entries must follow a section statement");
    Section& sec = out_->sectioned.sections.back();
    // Only kinds with a default entry read this as a statement. Elsewhere default is an ordinary
    // word: a field of a range, or a setting key. The key is merely remembered, so it may come
    // before the entry it names.
    if (!toks[0].quoted && w == "default" && toks.size() == 2 && HasEntries(sec.kind)) {
      defaultKey_ = NarrowArg(toks[1]);
      return;
    }
    switch (sec.kind) {
      case BodyKind::KeyText: {
        Expect(toks.size() == 2, "KEY TEXT");
        Entry e;
        e.key = NarrowArg(toks[0]);
        e.name = OptionalWide(toks[1]);
        sec.entries.push_back(std::move(e));
        return;
      }
      case BodyKind::Settings:
      case BodyKind::LongSettings: {
        Expect(toks.size() == 2 && toks[1].quoted, "KEY \"VALUE\"");
        Entry e;
        e.key = NarrowArg(toks[0]);
        e.value = DecodeNarrow(toks[1].text);
        // Both limits count the ending NUL, which leaves 31 or 255 characters for the value.
        uint32_t cap = sec.kind == BodyKind::Settings ? 32 : 256;
        Expect(e.key.size() < 32, "a setting key has at most 31 characters");
        Expect(e.value.size() < cap, "the setting value has more than " + std::to_string(cap - 1) +
                                         " characters");
        sec.entries.push_back(std::move(e));
        return;
      }
      case BodyKind::Machines:
      case BodyKind::ColorCommands: {
        const std::string word = GroupWord(sec.kind);
        // The group word opens a new entry; other statements add items to the entry opened last,
        // so their order in the source decides where they belong.
        if (!toks[0].quoted && w == word) {
          Expect(toks.size() == 2, word + " NAME");
          Entry e;
          e.key = NarrowArg(toks[1]);
          Expect(!e.key.empty() && e.key.size() < kMachineNameCap, "a " + word + " name has 1 to 31 characters");
          sec.entries.push_back(std::move(e));
          return;
        }
        Expect(!sec.entries.empty(), "items must follow a " + word + " statement");
        Expect(toks.size() == 2 && toks[1].quoted, "KEY \"VALUE\"");
        std::string key = NarrowArg(toks[0]), value = DecodeNarrow(toks[1].text);
        Expect(key.size() < kMachineKeyCap, "an item key has at most 31 characters");
        Expect(value.size() < GroupValueCap(sec.kind),
               "an item value has at most " + std::to_string(GroupValueCap(sec.kind) - 1) + " characters");
        sec.entries.back().items.emplace_back(std::move(key), std::move(value));
        return;
      }
      case BodyKind::SeparatorPage: {
        Expect(toks.size() == 2, "FIELD VALUE");
        // Creates the zeroed record at the first statement and keeps it afterwards, so that fields
        // set one by one add up.
        if (sec.body.size() != kSeparatorRecordSize) sec.body.assign(kSeparatorRecordSize, 0);
        if (w.rfind("raw@", 0) == 0) {
          uint32_t at = static_cast<uint32_t>(ParseInt(w.substr(4)));
          auto bytes = ParseHex(toks[1].text);
          Expect(at + bytes.size() <= kSeparatorRecordSize, "raw bytes beyond the record");
          std::memcpy(sec.body.data() + at, bytes.data(), bytes.size());
          return;
        }
        for (const FieldDef& f : SeparatorPageFields()) {
          if (w != f.name) continue;
          if (f.type == FieldType::Int) {
            Expect(!toks[1].quoted, "field '" + w + "' takes a number");
            PutInt(sec.body, f.offset, ParseInt(toks[1].text));
          } else {
            Expect(toks[1].quoted, "field '" + w + "' takes a quoted text");
            std::string text = DecodeNarrow(toks[1].text);
            Expect(text.size() <= kNarrowTextMax, "a text has at most 290 characters");
            // Texts are stored beside the record by offset, so a repeated one would add a second
            // text for the same field; a repeated number just overwrites.
            for (const auto& other : sec.narrowFields)
              Expect(other.first != f.offset, "field '" + w + "' is given twice");
            sec.narrowFields.emplace_back(f.offset, std::move(text));
          }
          return;
        }
        Fail("unknown separator-page field '" + w + "'");
      }
      case BodyKind::Range: {
        Expect(toks.size() == 2, w + " N");
        // The body is 48 bytes: 36 reserved ones, then three 32-bit numbers at 36, 40 and 44.
        // Statements change range_ and copy it whole, so they may come in any order.
        static const std::pair<const char*, uint32_t> kFields[] = {
            {"minimum", 36}, {"maximum", 40}, {"default", 44}};
        for (auto& f : kFields)
          if (w == f.first) {
            PutInt(range_, f.second, ParseInt(toks[1].text));
            sec.body = range_;
            return;
          }
        if (w == "reserved") {
          auto bytes = ParseHex(toks[1].text);
          // The limit keeps reserved bytes from running into the minimum at offset 36.
          Expect(bytes.size() <= 36, "36 reserved bytes at most");
          std::memcpy(range_.data(), bytes.data(), bytes.size());
          sec.body = range_;
          return;
        }
        Fail("a range takes minimum, maximum, default");
      }
      case BodyKind::Pair: {
        Expect(toks.size() == 2 && (w == "minimum" || w == "maximum"), "minimum N / maximum N");
        if (sec.body.size() != 8) sec.body.assign(8, 0);
        PutInt(sec.body, w == "minimum" ? 0 : 4, ParseInt(toks[1].text));
        return;
      }
      case BodyKind::Value: {
        Expect(toks.size() == 2 && w == "value", "value N");
        sec.body.assign(4, 0);
        PutInt(sec.body, 0, ParseInt(toks[1].text));
        return;
      }
      case BodyKind::Block: {
        Expect(toks.size() == 2 && w == "data", "data HEX");
        sec.body = ParseHex(toks[1].text);
        Expect(BlockSize(sec.name) != 0, "a block section is known by its name (Purvex)");
        // The size depends on the section name, so the data must match it exactly; neither padding
        // nor cutting takes place.
        Expect(sec.body.size() == BlockSize(sec.name), "the block of this section has its own size");
        return;
      }
      case BodyKind::Raw: {
        if (w == "words") {
          Expect(toks.size() == 5, "words FIRSTNODE COUNT DEFAULT ENTRIES");
          sec.rawWords.clear();
          for (size_t i = 1; i < 5; ++i) sec.rawWords.push_back(static_cast<uint32_t>(ParseInt(toks[i].text)));
          return;
        }
        Expect(toks.size() == 2 && w == "data", "words N N N N / data HEX");
        sec.body = ParseHex(toks[1].text);
        return;
      }
      case BodyKind::EditRule:
        EditRuleStatement(toks);
        // Encoded again after each statement from the values gathered so far, so the body matches
        // them whichever statement turns out to be last.
        sec.body = EncodeEditRule(editRule_);
        return;
      // Record kinds: a key, a display name or -, then field arguments written into a zeroed
      // record of the size for the kind. Fields that are not given therefore stay zero.
      default: {
        Expect(toks.size() >= 2, "KEY NAME [field=value ...]");
        Entry e;
        e.key = NarrowArg(toks[0]);
        e.name = OptionalWide(toks[1]);
        // The watermark record uses the display-name word for its own data: its texts are fields.
        Expect(!(sec.kind == BodyKind::Watermark && e.name), "KEY - title=\"...\" ... (no display name)");
        e.record.assign(RecordSize(sec.kind), 0);
        for (size_t i = 2; i < toks.size(); ++i) ApplyRecordField(sec.kind, e, toks, i);
        sec.entries.push_back(std::move(e));
        return;
      }
    }
  }

  // Lists the kinds that can have a default entry. The Paper to TabPaper test relies on the order
  // of the enumeration, so a kind placed between the two is included without further change.
  static bool HasEntries(BodyKind k) {
    return k == BodyKind::KeyText || k == BodyKind::Options ||
           (k >= BodyKind::Paper && k <= BodyKind::TabPaper) || k == BodyKind::Watermark;
  }

  void EditRuleStatement(const std::vector<Token>& toks) {
    const std::string& w = toks[0].text;
    // Demands exactly n numbers; the copies below rely on that count to match their target arrays.
    auto ints = [&](size_t n) {
      Expect(toks.size() == n + 1, w + " takes " + std::to_string(n) + " numbers");
      std::vector<int32_t> v;
      for (size_t i = 1; i <= n; ++i) v.push_back(ParseInt(toks[i].text));
      return v;
    };
    EditRuleBody& r = editRule_;
    if (w == "unused") {
      auto v = ints(6);
      std::copy(v.begin(), v.end(), r.unused);
    } else if (w == "length") {
      auto v = ints(3);
      r.lengthKind = v[0], r.minLength = v[1], r.maxLength = v[2];
    } else if (w == "limits") {
      auto v = ints(2);
      r.lowest = v[0], r.highest = v[1];
    } else if (w == "further") {
      r.further = ints(1)[0];
    } else if (w == "value-error") {
      auto v = ints(5);
      std::copy(v.begin(), v.end(), r.valueError);
    } else if (w == "length-error") {
      auto v = ints(5);
      std::copy(v.begin(), v.end(), r.lengthError);
    } else if (w == "class") {
      Expect(toks.size() == 4, "class letters|digits|symbols|double TYPE LIST");
      // The position of a name is its index in r.classes, and the tests for 2 and 3 below depend
      // on this order too.
      static const char* kClasses[] = {"letters", "digits", "symbols", "double"};
      int c = -1;
      for (int k = 0; k < 4; ++k)
        if (toks[1].text == kClasses[k]) c = k;
      Expect(c >= 0, "unknown character class '" + toks[1].text + "'");
      auto& cr = r.classes[c];
      cr.type = ParseInt(toks[2].text);
      cr.list.clear();
      if (!toks[3].quoted) {
        // A list that holds a zero byte or unit is written as bytes.
        Expect(toks[3].text.rfind("hex:", 0) == 0, "the list is a quoted text or hex:BYTES");
        cr.list = ParseHex(toks[3].text);
      } else if (c == 2) {
        // The symbols list is made of 16-bit units stored low byte first: the euro sign, U+20AC,
        // becomes AC 20. Letters and digits are stored as single code-page bytes instead.
        for (char16_t u : DecodeWide(toks[3].text)) {
          cr.list.push_back(static_cast<uint8_t>(u & 0xFF));
          cr.list.push_back(static_cast<uint8_t>(u >> 8));
        }
      } else if (c == 3) {
        Fail("the double-byte list is written as hex:BYTES");
      } else {
        std::string s = DecodeNarrow(toks[3].text);
        cr.list.assign(s.begin(), s.end());
      }
    } else {
      Fail("unknown edit-rule statement '" + w + "'");
    }
  }

  // Completes the open section: resolves its default key and gives fixed-size bodies to sections
  // without statements. Calling it with no section open changes nothing, which covers the first
  // section statement and an empty source.
  void FinishSection() {
    if (out_->format == Format::Sectioned && sectionOpen_ && !out_->sectioned.sections.empty()) {
      Section& sec = out_->sectioned.sections.back();
      if (defaultKey_) {
        for (size_t i = 0; i < sec.entries.size(); ++i)
          if (sec.entries[i].key == *defaultKey_) {
            sec.defaultIndex = static_cast<int>(i);
            break;
          }
        if (sec.defaultIndex < 0)
          Fail("default '" + *defaultKey_ + "' is not an entry of section '" + sec.name + "'");
      }
      if (sec.kind == BodyKind::Range && sec.body.empty()) sec.body.assign(48, 0);
      if (sec.kind == BodyKind::Pair && sec.body.empty()) sec.body.assign(8, 0);
      if (sec.kind == BodyKind::Value && sec.body.empty()) sec.body.assign(4, 0);
      // An edit rule without statements still gets a full body, encoded from the fresh values set
      // when the section was opened.
      if (sec.kind == BodyKind::EditRule && sec.body.empty()) sec.body = EncodeEditRule(editRule_);
      if (sec.kind == BodyKind::SeparatorPage && sec.body.empty()) sec.body.assign(kSeparatorRecordSize, 0);
      // Puts the texts in order of their record offset, whatever order the source gave them in;
      // offsets are unique here because repeats were refused.
      if (sec.kind == BodyKind::SeparatorPage)
        std::sort(sec.narrowFields.begin(), sec.narrowFields.end());
      defaultKey_.reset();
    }
    sectionOpen_ = false;
  }

  // ---- compact files
  void Compact(const std::vector<Token>& toks) {
    const std::string& w = toks[0].quoted ? std::string() : toks[0].text;
    auto& secs = out_->compact.sections;
    if (w == "section") {
      Expect(toks.size() == 3, "section NAME keytext|commands|endcommand|encryption");
      CompactSection s;
      s.name = NarrowArg(toks[1]);
      Expect(!s.name.empty() && s.name.size() < 32, "a section name has 1 to 31 characters");
      const std::string& k = toks[2].text;
      auto kind = CompactKindFromName(k);
      if (!kind) Fail("unknown compact section kind '" + k + "'");
      s.kind = *kind;
      // The compact headers carry no kind: the reader tells the bound kinds by the section
      // name, so the name and the kind must agree.
      const char* bound = CompactKindSection(s.kind);
      auto boundKind = CompactKindBoundTo(s.name);
      // Three cases: neither name nor kind is bound, and the section passes; both are bound to
      // each other, and it passes; otherwise it fails. In the message bound is used only when
      // boundKind is empty, and then it cannot be null.
      if (bound || boundKind)
        Expect(boundKind && *boundKind == s.kind,
               "section '" + s.name + "' cannot be of kind " + k + " (section " +
                   (boundKind ? CompactKindSection(*boundKind) : bound) + " and kind " +
                   CompactKindName(boundKind ? *boundKind : s.kind) + " go together)");
      for (const auto& other : secs)
        if (strcasecmp(other.name.c_str(), s.name.c_str()) == 0)
          Fail("section '" + s.name + "' is defined twice");
      secs.push_back(std::move(s));
      sectionOpen_ = true;
      return;
    }
    Expect(!secs.empty(), "entries must follow a section statement");
    CompactSection& s = secs.back();
    switch (s.kind) {
      case CompactKind::KeyText: {
        Expect(toks.size() == 2 && toks[1].quoted, "KEY \"TEXT\"");
        s.nodes.emplace_back(NarrowArg(toks[0]), DecodeWide(toks[1].text));
        return;
      }
      case CompactKind::Encryption: {
        Expect(toks.size() == 2 && toks[1].quoted, "KEY \"VALUE\"");
        std::string k = NarrowArg(toks[0]), v = DecodeNarrow(toks[1].text);
        Expect(k.size() < 32 && v.size() < 32, "keys and values hold 31 characters");
        s.pairs.emplace_back(k, v);
        return;
      }
      case CompactKind::Commands:
      case CompactKind::EndCommand: {
        // The end-command groups are read into arrays that an empty name or key ends, with
        // texts of at most kEndCommandTextMax bytes; anything beyond would be lost unseen.
        const bool end = s.kind == CompactKind::EndCommand;
        // A row whose key is group has to be quoted, since w is empty for a quoted token.
        if (w == "group") {
          Expect(toks.size() == 2, "group NAME");
          CommandGroup g;
          g.name = NarrowArg(toks[1]);
          Expect(g.name.size() < 32, "a group name has at most 31 characters");
          Expect(!end || !g.name.empty(), "an end-command group name is not empty");
          Expect(!end || s.groups.size() < kEndCommandGroupMax, "an end-command section has at most 512 groups");
          s.groups.push_back(std::move(g));
          return;
        }
        Expect(!s.groups.empty(), "rows must follow a group statement");
        Expect(toks.size() >= 2, "KEY \"TEXT\" [\"TEXT\"...]");
        CommandRow row;
        row.key = NarrowArg(toks[0]);
        Expect(row.key.size() < 32, "a row key has at most 31 characters");
        Expect(!end || !row.key.empty(), "an end-command row key is not empty");
        for (size_t i = 1; i < toks.size(); ++i) {
          // The quoted pieces are joined with nothing between them, so "ab" "cd" gives abcd; a
          // long text can thus be spread over continued lines. The length limit applies to the
          // joined text.
          Expect(toks[i].quoted, "row texts are quoted");
          row.text += DecodeNarrow(toks[i].text);
        }
        Expect(!end || row.text.size() <= kEndCommandTextMax, "an end-command row text holds at most 1023 bytes");
        s.groups.back().rows.push_back(std::move(row));
        return;
      }
    }
  }

  // ---- rule files
  static int32_t Named(const std::string& w, const std::vector<std::pair<const char*, int32_t>>& names) {
    for (auto& n : names)
      if (w == n.first) return n.second;
    return ParseInt(w);
  }

  void Rules(const std::vector<Token>& toks) {
    const std::string& w = toks[0].text;
    RuleFile& rf = out_->rules;
    // The limit counts UTF-16 units, so a character outside the basic plane takes two of the 31.
    auto wide32 = [&](const Token& t) {
      std::u16string s = WideKeywordArg(t);
      Expect(s.size() < 32, "a rule keyword has at most 31 characters");
      return s;
    };
    if (w == "version") {
      Expect(toks.size() == 3, "version KEY \"TEXT\"");
      rf.versionKey = NarrowArg(toks[1]);
      rf.versionText = NarrowArg(toks[2]);
      Expect(rf.versionKey.size() < 64 && rf.versionText.size() < 128, "version text too long");
      return;
    }
    if (w == "rule") {
      Expect(toks.size() == 6, "rule KIND FEATURE OPTION FEATURE2 OPTION2");
      Rule r;
      r.kind = Named(toks[1].text, RuleKindNames());
      r.feature1 = wide32(toks[2]);
      r.option1 = wide32(toks[3]);
      r.feature2 = wide32(toks[4]);
      r.option2 = wide32(toks[5]);
      rf.rules.push_back(std::move(r));
      return;
    }
    // The statements below extend the rule opened last, so they depend on their place in the
    // source.
    Expect(!rf.rules.empty(), "'" + w + "' must follow a rule statement");
    Rule& r = rf.rules.back();
    if (w == "if") {
      Expect(toks.size() == 4, "if FEATURE OPTION OPERATOR");
      Expect(r.conditions.size() < 255, "a rule has at most 255 conditions");
      r.conditions.push_back({wide32(toks[1]), wide32(toks[2]), Named(toks[3].text, OperatorNames())});
    } else if (w == "expr") {
      // The word noend may stand anywhere in the statement and keeps the end token 1017 from being
      // added.
      bool noEnd = false;
      for (size_t i = 1; i < toks.size(); ++i) {
        if (toks[i].text == "noend") {
          noEnd = true;
          continue;
        }
        r.tokens.push_back(Named(toks[i].text, TokenNames()));
      }
      // Closes the expression unless it already ends in 1017: "expr and or" stores 1003, 1004,
      // 1017. A second expr adds to the same list, so "expr and" then "expr or" stores 1003, 1017,
      // 1004, 1017; noend on the first avoids the inner end token.
      if (!noEnd && (r.tokens.empty() || r.tokens.back() != 1017)) r.tokens.push_back(1017);
    } else if (w == "action") {
      Expect(toks.size() == 3, "action CODE VALUE");
      Expect(r.actions.size() < 255, "a rule has at most 255 actions");
      r.actions.emplace_back(Named(toks[1].text, ActionNames()), ParseInt(toks[2].text));
    } else {
      Fail("unknown rule statement '" + w + "'");
    }
  }

 public:
  // Public and static so that the functions at the end of the namespace can hand the same tables
  // to other code, which cannot see Parser itself. The table is built on first use and lives until
  // the program ends, so the reference stays valid.
  static const std::vector<std::pair<const char*, int32_t>>& RuleKindNames() {
    static const std::vector<std::pair<const char*, int32_t>> n = {
        {"forcing", 1022}, {"restriction", 1023}, {"hint", 1024}, {"dependent", 1025}};
    return n;
  }
  static const std::vector<std::pair<const char*, int32_t>>& OperatorNames() {
    static const std::vector<std::pair<const char*, int32_t>> n = {
        {"eq", 1005}, {"ne", 1006}, {"lt", 1009}, {"gt", 1010}, {"le", 1011}, {"ge", 1013}};
    return n;
  }
  static const std::vector<std::pair<const char*, int32_t>>& TokenNames() {
    static const std::vector<std::pair<const char*, int32_t>> n = {
        {"and", 1003}, {"or", 1004}, {"end", 1017}};
    return n;
  }
  static const std::vector<std::pair<const char*, int32_t>>& ActionNames() {
    static const std::vector<std::pair<const char*, int32_t>> n = {
        {"lock", 1028}, {"message", 1029}, {"icon", 1031}, {"evaluate", 1032}};
    return n;
  }

 private:
  // Not owned; it must outlive the parser.
  DataFile* out_;
  int line_ = 0;
  bool formatSet_ = false;
  bool sectionOpen_ = false;
  // Holds the key of a default statement until FinishSection can look for it among the finished
  // entries.
  std::optional<std::string> defaultKey_;
  EditRuleBody editRule_;
  // Working copy of the body of a range section, reset to 48 zero bytes with each new section.
  std::vector<uint8_t> range_;
};

}  // namespace

// Reads the sources in order into one file and stops at the first error. On failure out keeps what
// had been read up to then, so the caller should not use it; error may be null.
bool ParseSource(const std::vector<SourceText>& sources, DataFile* out, std::string* error) {
  *out = DataFile();
  Parser p(out);
  for (size_t i = 0; i < sources.size(); ++i) {
    try {
      p.ParseText(sources[i].text, i == 0);
    } catch (const ParseError& e) {
      if (error) *error = sources[i].path + ":" + std::to_string(p.line()) + ": " + e.message;
      return false;
    }
  }
  if (out->format == Format::Rules) {
    // The order is checked over the rules of all sources together, since they form one list. Equal
    // kinds may follow each other: 1022, 1022, 1025 passes, while 1023 after 1025 fails. Starting
    // at 0 also refuses a negative kind.
    int32_t last = 0;
    for (const Rule& r : out->rules.rules) {
      if (r.kind < last) {
        if (error) *error = "rules must be sorted by kind (1022, 1023, 1024, 1025)";
        return false;
      }
      last = r.kind;
    }
  }
  return true;
}

// Names shared with the printer.
const std::vector<std::pair<const char*, int32_t>>& RuleKindNames() { return Parser::RuleKindNames(); }
const std::vector<std::pair<const char*, int32_t>>& OperatorNames() { return Parser::OperatorNames(); }
const std::vector<std::pair<const char*, int32_t>>& TokenNames() { return Parser::TokenNames(); }
const std::vector<std::pair<const char*, int32_t>>& ActionNames() { return Parser::ActionNames(); }

}  // namespace qdt
