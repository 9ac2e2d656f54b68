// Test support: the host's network adapters as the kernel lists them in /sys/class/net, read
// without sockets, to check what the NetBIOS layer answers. Test programs only.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// Interface index -> hardware address as twelve upper-case hexadecimal digits, for the
// interfaces that are up, not the loopback, with a non-zero six-byte address and an index that
// fits a LANA number (at most 254).
inline std::map<int, std::string> HostAdapters() {
  std::map<int, std::string> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error)) {
    auto read = [&](const char* file) {
      std::ifstream in(entry.path() / file);
      std::string text;
      std::getline(in, text);
      return text;
    };
    const std::string flagsText = read("flags"), address = read("address"), indexText = read("ifindex");
    if (flagsText.empty() || indexText.empty()) continue;
    const unsigned long flags = std::stoul(flagsText, nullptr, 16);
    const int index = std::stoi(indexText);
    if (!(flags & 0x1) || (flags & 0x8) || address.size() != 17 || address == "00:00:00:00:00:00" || index > 254)
      continue;
    std::string hex;
    for (char c : address)
      if (c != ':') hex += (char)std::toupper((unsigned char)c);
    out[index] = hex;
  }
  return out;
}
