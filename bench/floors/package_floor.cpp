// qxv_package_floor IN.xps OUT.xps: the package layer alone reading a package and writing it
// again (every part read and added, the documents and the sequence rewritten), the floor of the
// benchmarks that run whole packages through the filter chain.
#include <cstdio>
#include <exception>

#include "packagefloor.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qxv_package_floor IN.xps OUT.xps\n");
    return 2;
  }
  try {
    std::printf("%zu pages\n", RewritePackage(argv[1], argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxv_package_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
