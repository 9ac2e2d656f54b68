// A stand-in for the device-link entries of the user-interface library, for the sheets' start-up
// query: it answers two installed options and a marked tray, or fails when the file
// "device-fails" lies in the system root. It notes how many queries ran at the same time.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> g_running{0};
std::atomic<int> g_mostAtOnce{0};
std::atomic<int> g_queries{0};

bool DeviceFails() {
  const char* root = getenv("QXV_ROOT");
  struct stat st {};
  return root && stat((std::string(root) + "/device-fails").c_str(), &st) == 0;
}

// The device's answer in the 6,684-byte device-option block.
int Answer(void* devOption) {
  ++g_queries;
  const int now = ++g_running;
  for (int seen = g_mostAtOnce; now > seen && !g_mostAtOnce.compare_exchange_weak(seen, now);) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  --g_running;
  if (DeviceFails()) return 1;
  unsigned char* b = static_cast<unsigned char*>(devOption);
  const int count = 2, ids[2] = {41, 42};
  std::memcpy(b + 5852, &count, 4);
  std::memcpy(b + 5856, ids, sizeof ids);
  b[36] = 4;  // the first tray's paper
  return 0;
}

}  // namespace

STANDIN_EXPORT void* VXLKCom_Create() {
  void* record = calloc(1, 1176);
  if (record) *static_cast<unsigned int*>(record) = 1176;
  return record;
}

STANDIN_EXPORT int VXLKCom_Delete(void* record) {
  if (!record) return 0;
  free(record);
  return 1;
}

STANDIN_EXPORT int Bidi_DocumentPropertySheets_Init(void*, const char16_t*, void* link, void* devOption, void*,
                                                    void*) {
  return link ? Answer(devOption) : 1;
}

STANDIN_EXPORT int Bidi_DevicePropertySheets_Init(void*, const char16_t*, void* link, void* devOption, void*, void*,
                                                  unsigned int* rewrite, unsigned int*, unsigned int*) {
  if (!link) return 1;
  const int r = Answer(devOption);
  if (r == 0 && rewrite) *rewrite = 1;
  return r;
}

STANDIN_EXPORT int StandIn_MostQueriesAtOnce() { return g_mostAtOnce; }
STANDIN_EXPORT int StandIn_Queries() { return g_queries; }
