// A small overlay form file writer of the tests' own, laid out from the format byte by byte (the
// header) and through minizip's own writer (the archive), not through the form library: it can
// also write what the form library never would (lying sizes and CRCs, hostile names).
#pragma once

#include <minizip/zip.h>
#include <zlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace formwriter {

struct Entry {
  std::string name;
  std::string data;
  // Written as a raw deflate stream with this declared size and CRC (lies included).
  bool raw = false;
  uLong declaredSize = 0;
  uLong declaredCrc = 0;
};

inline std::string Deflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uLong Crc(const std::string& data) { return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())); }

// The 224-byte header: "QFM3", version 2, size 224, paper in tenths of a millimetre at 80 and 84,
// 2 at 88, orientation at 90.
inline std::string Header(int32_t width, int32_t length, uint16_t orientation, const char* magic = "QFM3", uint16_t version = 2) {
  std::string h(224, '\0');
  std::memcpy(&h[0], magic, 4);
  h[4] = static_cast<char>(version & 0xFF);
  h[5] = static_cast<char>(version >> 8);
  h[6] = static_cast<char>(224);
  std::memcpy(&h[80], &width, 4);
  std::memcpy(&h[84], &length, 4);
  h[88] = 2;
  h[90] = static_cast<char>(orientation);
  std::memcpy(&h[16], "Letterhead", 10);
  return h;
}

inline void WriteForm(const std::string& path, const std::string& header, const std::vector<Entry>& entries) {
  std::string zipPath = path + ".zip";
  zipFile z = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(nullptr, z);
  for (const auto& e : entries) {
    zip_fileinfo info{};
    if (e.raw) {
      ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip2(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                             Z_DEFAULT_COMPRESSION, 1));
      std::string packed = Deflate(e.data);
      zipWriteInFileInZip(z, packed.data(), static_cast<unsigned>(packed.size()));
      zipCloseFileInZipRaw(z, e.declaredSize, e.declaredCrc);
    } else {
      ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                            Z_DEFAULT_COMPRESSION));
      if (!e.data.empty()) zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size()));
      zipCloseFileInZip(z);
    }
  }
  zipClose(z, nullptr);
  std::ifstream zin(zipPath, std::ios::binary);
  std::string archive((std::istreambuf_iterator<char>(zin)), std::istreambuf_iterator<char>());
  std::remove(zipPath.c_str());
  std::ofstream out(path, std::ios::binary);
  out << header << archive;
}

}  // namespace formwriter
