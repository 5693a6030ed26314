// Portable only. The registry of waitables that the message loops read.
#include "platform/waitable.h"

#include <algorithm>

namespace platform {
namespace {

std::vector<Waitable*>& All() {
  static std::vector<Waitable*> all;
  return all;
}

}  // namespace

// Each waitable joins the registry on construction and leaves it on destruction, so the list holds
// only live objects, in registration order.
Waitable::Waitable() { All().push_back(this); }

Waitable::~Waitable() {
  auto& all = All();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Asks each waitable for its handle anew on every call, so a waitable that now answers NoHandle
// simply drops out of the wait.
std::vector<Waitable::Handle> WaitHandles() {
  std::vector<Waitable::Handle> handles;
  for (const Waitable* waitable : All()) {
    const Waitable::Handle handle = waitable->WaitHandle();
    if (handle != Waitable::NoHandle) handles.push_back(handle);
  }
  return handles;
}

// Only the first waitable whose current handle matches is told; when none matches, nothing
// happens.
void Signal(Waitable::Handle handle) {
  for (Waitable* waitable : All()) {
    if (waitable->WaitHandle() == handle) {
      waitable->Signalled();
      return;
    }
  }
}

}  // namespace platform
