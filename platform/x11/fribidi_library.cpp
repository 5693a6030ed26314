// X11 only. FriBidi, the right-to-left reordering the label uses, loaded when first needed.
#include "platform/x11/fribidi_library.h"

#include <dlfcn.h>

#include "os/path.h"

namespace platform::x11 {

std::unique_ptr<FriBidiLibrary> FriBidiLibrary::Open(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    // RTLD_NOW: a library that lacks a symbol it needs fails here, not in the middle of a paint.
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    // dlsym answers a void*; POSIX guarantees it converts to a function pointer.
    auto log2vis = reinterpret_cast<Log2Vis>(dlsym(handle, "fribidi_log2vis"));
    if (log2vis) return std::unique_ptr<FriBidiLibrary>(new FriBidiLibrary(handle, log2vis));
    dlclose(handle);
  }
  return nullptr;
}

std::vector<std::string> FriBidiLibrary::Places() {
  std::vector<std::string> places{"libfribidi.so.0"};
  // Without the program's own path there is no folder to look in; guessing one could load a
  // stranger's library.
  const std::string program = os::ExecutablePath();
  if (!program.empty()) places.push_back(os::ExtractFilePath(program) + "lib/libfribidi.so.0");
  return places;
}

const FriBidiLibrary* FriBidiLibrary::Shared() {
  // Loaded once and never closed: labels reorder text until the process ends.
  static const FriBidiLibrary* const shared = Open(Places()).release();
  return shared;
}

FriBidiLibrary::~FriBidiLibrary() { dlclose(handle_); }

}  // namespace platform::x11
