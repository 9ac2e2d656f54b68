// qdtc: compiles readable sources into driver data files (.QDT) and dumps them back.
//
//   qdtc compile SRC... -o OUT.QDT   sections of all sources, in the order given
//   qdtc dump FILE.QDT [-o OUT.txt]  prints the file as source; compiling it gives the same bytes
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "qdt_binary.h"
#include "qdt_source.h"

namespace {

// Returns 2, so a wrong command line can be told apart from the 1 that Compile and Dump return
// when the work itself fails.
int Usage() {
  std::cerr << "usage: qdtc compile SRC... -o OUT.QDT\n"
               "       qdtc dump FILE.QDT [-o OUT.txt]\n";
  return 2;
}

bool ReadFile(const std::string& path, std::string* out) {
  // Binary mode keeps every byte as stored; the same function loads source texts and .QDT images,
  // and line-end translation would shift the offsets in an image.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  // Written beside the target and renamed, so a failed run never leaves half a file.
  std::string tmp = path + ".tmp";
  {
    // The stream lives only in this inner block, so the file is closed before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int Compile(const std::vector<std::string>& inputs, const std::string& output) {
  std::vector<qdt::SourceText> sources;
  for (const auto& in : inputs) {
    qdt::SourceText s{in, {}};
    if (!ReadFile(in, &s.text)) {
      std::cerr << "qdtc: cannot read " << in << "\n";
      return 1;
    }
    // All sources are loaded before parsing starts, so an unreadable one ends the run with the
    // output untouched.
    sources.push_back(std::move(s));
  }
  qdt::DataFile file;
  std::string error;
  std::vector<uint8_t> image;
  // The || stops at the first failing stage, so error holds that stage's message and no image is
  // built from a model that did not parse.
  if (!qdt::ParseSource(sources, &file, &error) || !qdt::WriteDataFile(file, &image, &error)) {
    std::cerr << "qdtc: " << error << "\n";
    return 1;
  }
  if (!WriteFile(output, image.data(), image.size())) {
    std::cerr << "qdtc: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

int Dump(const std::string& input, const std::string& output) {
  std::string bytes;
  if (!ReadFile(input, &bytes)) {
    std::cerr << "qdtc: cannot read " << input << "\n";
    return 1;
  }
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  qdt::DataFile file;
  std::string error;
  if (!qdt::ReadDataFile(image, &file, &error)) {
    std::cerr << "qdtc: " << input << ": " << error << "\n";
    return 1;
  }
  std::string text = qdt::PrintSource(file);
  // An empty output means no -o was given. The stream state is tested after printing, so a failed
  // write to standard output also gives exit code 1.
  if (output.empty()) {
    std::cout << text;
    return std::cout ? 0 : 1;
  }
  if (!WriteFile(output, text.data(), text.size())) {
    std::cerr << "qdtc: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  std::vector<std::string> inputs;
  std::string output;
  for (int i = 2; i < argc; ++i) {
    // The option may stand anywhere after the command, and the last one wins: "compile a.txt -o
    // x.QDT b.txt" yields the inputs a.txt and b.txt.
    if (std::strcmp(argv[i], "-o") == 0) {
      if (++i >= argc) return Usage();
      output = argv[i];
    } else {
      inputs.push_back(argv[i]);
    }
  }
  if (cmd == "compile") {
    if (inputs.empty() || output.empty()) return Usage();
    return Compile(inputs, output);
  }
  if (cmd == "dump") {
    if (inputs.size() != 1) return Usage();
    return Dump(inputs[0], output);
  }
  return Usage();
}
