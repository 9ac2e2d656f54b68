// Opening and closing profiles, and the colour folder with its system profiles.
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <string>

#include "colorobjects.h"
#include "systemprofiles.h"
#include "wstr.h"

namespace qxvcolor {
namespace {

constexpr char16_t kColorFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\color";
// A profile file or buffer above this size is not taken for one (ICC profiles of real devices
// stay well below a few MiB).
constexpr size_t kMaxProfileBytes = size_t(64) << 20;

std::mutex g_lock;
std::set<ProfileObject*> g_profiles;
std::set<TransformObject*> g_transforms;
// Counts the transforms deleted so far (changed under g_lock). A thread remembers the last
// transform it found registered and the count it read before looking: while no transform has
// been deleted since, that handle is still live and is answered without the lock and the set.
std::atomic<uint64_t> g_deletions{0};
struct LastTransformFound {
  TransformObject* transform = nullptr;
  uint64_t deletions = 0;
};
thread_local LastTransformFound t_lastTransform;

std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&OpenColorProfileW), &info) || !info.dli_fname) return std::string();
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Copies each system profile the folder lacks from this library's folder (where the build puts
// them). A copy is written under a temporary name and renamed, so a reader never sees half a file.
void StockSystemProfiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::path source = OwnFolder();
  for (const char* name : kSystemProfileNames) {
    std::error_code ec;
    if (fs::exists(folder / name, ec)) continue;
    fs::path tmp = folder / (std::string(".") + name + ".tmp");
    if (fs::copy_file(source / name, tmp, fs::copy_options::overwrite_existing, ec))
      fs::rename(tmp, folder / name, ec);
    if (ec) fs::remove(tmp, ec);
  }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<unsigned long long>(size) > kMaxProfileBytes) return false;
  in.seekg(0);
  out.resize(static_cast<size_t>(size));
  return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

bool HasFolder(const std::u16string& name) {
  return name.find(u'\\') != std::u16string::npos || name.find(u'/') != std::u16string::npos;
}

}  // namespace

std::string ColorFolderHost() {
  std::string host = QxvHostPath(kColorFolder);
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  StockSystemProfiles(host);
  return host;
}

ProfileObject* LookUpProfile(HPROFILE handle) {
  std::lock_guard<std::mutex> g(g_lock);
  auto* p = static_cast<ProfileObject*>(handle);
  return g_profiles.count(p) ? p : nullptr;
}

TransformObject* LookUpTransform(HTRANSFORM handle) {
  auto* t = static_cast<TransformObject*>(handle);
  // Read before the set is looked at: a deletion after it changes the count, and the next
  // look-up goes to the set again.
  const uint64_t deletions = g_deletions.load(std::memory_order_acquire);
  LastTransformFound& last = t_lastTransform;
  if (t && t == last.transform && deletions == last.deletions) return t;
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_transforms.count(t)) return nullptr;
  last = {t, deletions};
  return t;
}

void RegisterTransform(TransformObject* t) {
  std::lock_guard<std::mutex> g(g_lock);
  g_transforms.insert(t);
}

bool UnregisterTransform(TransformObject* t) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_transforms.erase(t) != 1) return false;
  g_deletions.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

int ChannelsOf(cmsColorSpaceSignature space) {
  cmsInt32Number n = cmsChannelsOfColorSpace(space);
  return n > 0 ? n : 0;
}

}  // namespace qxvcolor

using namespace qxvcolor;

HPROFILE WINAPI OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD, DWORD) {
  if (!profile || !profile->pProfileData || profile->cbDataSize == 0 ||
      (desiredAccess != PROFILE_READ && desiredAccess != PROFILE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<ProfileObject>();
  if (profile->dwType == PROFILE_FILENAME) {
    const auto* text = static_cast<const char16_t*>(profile->pProfileData);
    std::u16string name(text, profile->cbDataSize / sizeof(char16_t));
    name.resize(std::char_traits<char16_t>::length(name.c_str()));  // a terminator inside ends it
    if (name.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::string host;
    if (HasFolder(name)) {
      host = QxvHostPath(name.c_str());
    } else {
      ColorFolderHost();
      host = QxvHostPath((std::u16string(kColorFolder) + u"\\" + name).c_str());
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host, ec)) {
      SetLastError(ERROR_PROFILE_NOT_FOUND);
      return nullptr;
    }
    if (!ReadWholeFile(host, object->bytes)) {
      SetLastError(ERROR_INVALID_PROFILE);
      return nullptr;
    }
  } else if (profile->dwType == PROFILE_MEMBUFFER) {
    if (profile->cbDataSize > kMaxProfileBytes) {
      SetLastError(ERROR_INVALID_PROFILE);
      return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(profile->pProfileData);
    object->bytes.assign(bytes, bytes + profile->cbDataSize);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  object->lcms = cmsOpenProfileFromMem(object->bytes.data(), static_cast<cmsUInt32Number>(object->bytes.size()));
  if (!object->lcms) {
    SetLastError(ERROR_INVALID_PROFILE);
    return nullptr;
  }
  object->space = cmsGetColorSpace(object->lcms);
  object->pcs = cmsGetPCS(object->lcms);
  object->deviceClass = cmsGetDeviceClass(object->lcms);
  ProfileObject* p = object.release();
  std::lock_guard<std::mutex> g(g_lock);
  g_profiles.insert(p);
  return p;
}

BOOL WINAPI CloseColorProfile(HPROFILE handle) {
  auto* p = static_cast<ProfileObject*>(handle);
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!p || g_profiles.erase(p) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  cmsCloseProfile(p->lcms);
  delete p;
  return TRUE;
}

BOOL WINAPI GetColorDirectoryW(PCWSTR machineName, PWSTR buffer, PDWORD size) {
  if (!size || (machineName && machineName[0])) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ColorFolderHost();
  const DWORD needed = static_cast<DWORD>(sizeof(kColorFolder));
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::char_traits<char16_t>::copy(buffer, kColorFolder, sizeof(kColorFolder) / sizeof(char16_t));
  *size = needed;
  return TRUE;
}

namespace {
// The family answers for the system library's name.
[[maybe_unused]] const bool g_registered = [] {
  QxvRegisterSystemModule(u"mscms.dll", reinterpret_cast<const void*>(&OpenColorProfileW));
  return true;
}();
}  // namespace
