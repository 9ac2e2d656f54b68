// In-memory model of a driver data file as the compiler and dumper see it: the three file
// formats (sectioned, compact, rule file), their sections and entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qdt {

// Body kinds of a sectioned file. The file does not record them: a reader knows the kind of a
// section from its name or from the structure of its body.
enum class BodyKind : uint32_t {
  KeyText = 1,      // key/text node chain
  Options = 2,      // 148-byte option records
  Range = 3,        // one 48-byte range record at header + 64
  Pair = 4,         // {minimum, maximum} at header + 64
  Value = 5,        // one int32 reached through the first entry offset ("Country")
  Paper = 6,        // 1,136-byte paper-size records
  OutPaper = 7,     // 324-byte output paper-size records
  ExtOption = 8,    // 156-byte extended option records
  Resolution = 9,   // 36-byte resolution records
  TabPaper = 10,    // 28-byte tab-paper records
  Settings = 11,    // setting block of 64-byte {key[32], value[32]} records
  LongSettings = 12,  // setting block of 288-byte {key[32], value[256]} records
  Block = 13,       // one raw block reached through the first entry offset ("Purvex")
  EditRule = 14,    // edit-field rule body at header + 64
  Machines = 15,    // machine list: 40-byte machine records, each with its 160-byte items
  SeparatorPage = 16,  // one 128-byte record reached through the descriptor's default word
  Watermark = 17,   // 80-byte watermark records (key, title, text and font are text offsets)
  Raw = 18,         // a body no reader takes: header words and the bytes at header + 64, as they are
  ColorCommands = 19,  // colour-setting commands: 40-byte group records, each with its 64-byte pairs
};
constexpr uint32_t kLastBodyKind = 19;

// One entry of a key/text, option or record section, or one record of a setting block.
struct Entry {
  std::string key;                      // narrow bytes
  std::optional<std::u16string> name;   // display name (wide); absent: offset 0
  std::vector<uint8_t> record;          // the fixed-size record, string-offset fields zero
  // Wide strings referenced by offset fields inside the record other than the name (+8).
  std::vector<std::pair<uint32_t, std::u16string>> wideFields;
  std::string value;                    // setting records: the value text
  // Machine lists: the machine's {key, value} items (the key is the machine name).
  std::vector<std::pair<std::string, std::string>> items;
};

struct Section {
  std::string name;
  BodyKind kind = BodyKind::KeyText;
  uint32_t flags = 0;
  int defaultIndex = -1;      // entry that the descriptor names as default
  std::vector<Entry> entries;
  std::vector<uint8_t> body;  // Range, Pair, Value, Block, EditRule and SeparatorPage bodies
  // SeparatorPage: narrow texts referenced by offset words of the record, by record offset.
  std::vector<std::pair<uint32_t, std::string>> narrowFields;
  // Raw: the first-node word and the three descriptor words as the file holds them.
  std::vector<uint32_t> rawWords;
};

struct SectionedFile {
  std::vector<Section> sections;
};

// Compact variant (the job-command template file). Its section headers have no room for a
// kind: key/text sections are told by their first-node word, the bound kinds by the section
// name (see CompactKindSection), and every other section holds command groups.
enum class CompactKind {
  KeyText,     // key/text node chain ("Version")
  Commands,    // command groups of 44-byte rows ("PJL_StartCommand", "BeginPage")
  Encryption,  // one group of 64-byte {key, value} pairs
  EndCommand,  // command groups mapping standard ticket options to the private keywords
};
// Source name of a compact kind ("keytext", ...); null for an unknown kind.
const char* CompactKindName(CompactKind kind);
std::optional<CompactKind> CompactKindFromName(const std::string& name);
// The one section a bound kind belongs to ("PJL_Encryption", "PJL_EndCommand"); null for the
// kinds any section may have.
const char* CompactKindSection(CompactKind kind);
// The bound kind of a section name (compared without regard to case), if it has one.
std::optional<CompactKind> CompactKindBoundTo(const std::string& sectionName);
// End-command limits: the reader takes at most 512 groups and 1,023 bytes of a row text.
constexpr size_t kEndCommandGroupMax = 512;
constexpr size_t kEndCommandTextMax = 1023;

struct CommandRow {
  std::string key;
  std::string text;  // narrow, code-page text
};
struct CommandGroup {
  std::string name;
  std::vector<CommandRow> rows;
};
struct CompactSection {
  std::string name;
  CompactKind kind = CompactKind::KeyText;
  std::vector<std::pair<std::string, std::u16string>> nodes;   // KeyText
  std::vector<CommandGroup> groups;                            // Commands
  std::vector<std::pair<std::string, std::string>> pairs;      // Encryption
};
struct CompactFile {
  std::vector<CompactSection> sections;
};

// The rule file: a flat image behind a 240-byte header.
struct RuleCondition {
  std::u16string feature;
  std::u16string option;
  int32_t op = 0;
};
struct Rule {
  int32_t kind = 0;
  std::u16string feature1, option1, feature2, option2;
  std::vector<RuleCondition> conditions;
  std::vector<int32_t> tokens;  // postfix expression, ending with 1017
  std::vector<std::pair<int32_t, int32_t>> actions;
};
struct RuleFile {
  std::string versionKey;   // "Ver_Cst"
  std::string versionText;  // narrow
  std::vector<Rule> rules;
};

enum class Format { Sectioned, Compact, Rules };

struct DataFile {
  Format format = Format::Sectioned;
  SectionedFile sectioned;
  CompactFile compact;
  RuleFile rules;
};

// Record sizes of the fixed-record kinds (0 for kinds without entry records).
uint32_t RecordSize(BodyKind kind);
// Kind name as written in the source ("keytext", "options", ...); null for an unknown kind.
const char* BodyKindName(BodyKind kind);
std::optional<BodyKind> BodyKindFromName(const std::string& name);

// The size of the one block of a block section, by section name ("Purvex": 20 bytes); 0 for a
// name that has no block.
uint32_t BlockSize(const std::string& sectionName);

}  // namespace qdt
