// The objects behind HPROFILE and HTRANSFORM, and the checks that a handle is one of them.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "icm.h"

namespace qxvcolor {

// One open profile: its bytes (files are read whole at open, memory buffers copied) and the
// LittleCMS view of them.
struct ProfileObject {
  std::vector<uint8_t> bytes;
  cmsHPROFILE lcms = nullptr;
  cmsColorSpaceSignature space{};  // the device side
  cmsColorSpaceSignature pcs{};
  cmsProfileClassSignature deviceClass{};
};

// One transform: its own copies of the chain's profiles (the caller may close its handles),
// the intents and flags, and the LittleCMS transforms made for each pair of channel counts.
struct TransformObject {
  std::vector<cmsHPROFILE> chain;
  std::vector<cmsUInt32Number> intents;
  cmsUInt32Number lcmsFlags = 0;
  cmsColorSpaceSignature inputSpace{};
  cmsColorSpaceSignature outputSpace{};
  // The transform between the chain's own channel counts, made with the object and never changed
  // after: single colours of the chain's spaces reach it without taking the lock.
  int primaryIn = 0, primaryOut = 0;
  cmsHTRANSFORM primary = nullptr;  // also held in byChannels, which deletes it
  std::mutex lock;
  std::map<std::pair<int, int>, cmsHTRANSFORM> byChannels;
  // 8-bit transforms between LittleCMS pixel formats, for bitmaps LittleCMS reads itself.
  std::map<std::pair<cmsUInt32Number, cmsUInt32Number>, cmsHTRANSFORM> byFormats;
};

// The live objects: a handle that is not one of them is ERROR_INVALID_HANDLE.
ProfileObject* LookUpProfile(HPROFILE handle);
TransformObject* LookUpTransform(HTRANSFORM handle);
void RegisterTransform(TransformObject* t);
bool UnregisterTransform(TransformObject* t);

// The 16-bit LittleCMS transform of `t` from inChannels to outChannels (made on first use);
// null with the last error set when it cannot be made.
cmsHTRANSFORM TransformFor(TransformObject* t, int inChannels, int outChannels);

// The 8-bit LittleCMS transform of `t` between two pixel formats (made on first use); null with
// the last error set when it cannot be made.
cmsHTRANSFORM TransformForFormats(TransformObject* t, cmsUInt32Number in, cmsUInt32Number out);

// The number of channels of a colour space; 0 when unknown.
int ChannelsOf(cmsColorSpaceSignature space);

// The host folder of the colour folder, made and stocked with the system profiles.
std::string ColorFolderHost();

}  // namespace qxvcolor
