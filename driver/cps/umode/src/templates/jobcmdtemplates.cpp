// The job ticket generator's templates of the job-command data file: its two command sections
// and the cipher-selection numbers, read through the shared reader.
#include "jobcmdtemplates.h"

#include <cstdlib>
#include <strings.h>

namespace {

// Fills a JobCommandTemplates from the data file: two command tables through the shared section
// loader, and two numbers from the encryption section. That section is reached by a chain of file
// offsets, ending at a pair count and the offset of the pairs. Problems are noted in the damage
// list, and whatever was read before them is kept.
void LoadEncryption(DriverDataFile* file, JobCommandTemplates* out) {
  DWORD section = FindJobCommandSection(file, "PJL_Encryption");
  if (!section) return;
  DWORD pair[2] = {}, group = 0, head[2] = {};
  if (!ReadJobCommandBytes(file, section + sizeof(JobCmdSectionRecord), sizeof(pair), pair) ||
      !ReadJobCommandBytes(file, pair[1], 4, &group) || !ReadJobCommandBytes(file, group, sizeof(head), head)) {
    out->damage.push_back("PJL_Encryption: header outside the file");
    return;
  }
  for (DWORD i = 0; i < head[0] && i < 64; ++i) {
    JobCmdPairRecord p{};
    if (!ReadJobCommandBytes(file, head[1] + i * sizeof(p), sizeof(p), &p)) {
      out->damage.push_back("PJL_Encryption: pairs end after " + std::to_string(i));
      break;
    }
    // The file need not end these texts with a zero, which strcasecmp and atoi rely on.
    p.key[31] = 0;
    p.value[31] = 0;
    if (strcasecmp(p.key, "EncKeyID") == 0) out->encKeyId = std::atoi(p.value);
    else if (strcasecmp(p.key, "ModelID") == 0) out->modelId = std::atoi(p.value);
  }
}

}  // namespace

void LoadJobCommandTemplatesFrom(DriverDataFile* file, JobCommandTemplates* out) {
  // Only the damage list is reset; the table pointers are overwritten, so tables from an earlier
  // load must be freed first.
  out->damage.clear();
  out->beginPage = LoadJobCommandSection(file, "BeginPage", JOBCMD_BEGINPAGE_TEXT_CHARS, &out->damage);
  out->start = LoadJobCommandSection(file, "PJL_StartCommand", JOBCMD_START_TEXT_CHARS, &out->damage);
  LoadEncryption(file, out);
}

void FreeJobCommandTemplatesOf(JobCommandTemplates* templates) {
  FreeJobCommandTable(templates->start);
  FreeJobCommandTable(templates->beginPage);
  templates->start = nullptr;
  templates->beginPage = nullptr;
}
