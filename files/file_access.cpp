// Portable only, over os/. The one test of whether a file is there.
#include "files/file_access.h"

#include "os/file.h"

namespace files {

bool CanOpenForUpdate(const std::string& name) { return ProbeForUpdate(name) == ProbeAnswer::OpensForUpdate; }

ProbeAnswer ProbeForUpdate(const std::string& name) {
  const os::UpdateOpen probe = os::TryOpenForUpdate(name);
  if (probe.Opened) return ProbeAnswer::OpensForUpdate;
  return probe.Failure == os::OpenFailure::NotThere ? ProbeAnswer::Gone : ProbeAnswer::CouldNotTell;
}

}  // namespace files
