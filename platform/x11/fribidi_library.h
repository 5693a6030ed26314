// X11 only. FriBidi, the right-to-left reordering the label uses, loaded when first needed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::x11 {

// FriBidi is not linked into the program: it is under the LGPL, and a user must be able to put
// another build of it in its place. It is loaded the first time a label holds right-to-left text,
// which also keeps it off the start-up path. Its types are declared here as its ABI has them
// (FriBidiChar uint32_t, FriBidiStrIndex int, FriBidiParType uint32_t, FriBidiLevel signed char).
class FriBidiLibrary {
 public:
  using Char = std::uint32_t;
  using StrIndex = int;
  using ParType = std::uint32_t;
  using Level = signed char;
  // A paragraph that takes the direction of its first strong character (FRIBIDI_PAR_ON).
  static constexpr ParType ParagraphOfFirstStrong = 0x40;
  // fribidi_log2vis: reorders one paragraph; 0 on failure, else the highest embedding level + 1.
  using Log2Vis = Level (*)(const Char* logical, StrIndex length, ParType* direction, Char* visual,
                            StrIndex* logicalToVisual, StrIndex* visualToLogical, Level* levels);

  // The first of `places` that dlopen loads and that has every function used; a name without a
  // slash is looked up as the dynamic loader looks up libraries. Null when none does.
  static std::unique_ptr<FriBidiLibrary> Open(const std::vector<std::string>& places);
  // Where the program looks: the system's libfribidi.so.0 first, then lib/libfribidi.so.0 in the
  // folder that holds the program (the Linux archive ships one there).
  static std::vector<std::string> Places();
  // The program's FriBidi, opened from Places() by the first call and kept until exit; null when
  // none loads, and then right-to-left text keeps its written order.
  static const FriBidiLibrary* Shared();

  FriBidiLibrary(const FriBidiLibrary&) = delete;
  FriBidiLibrary& operator=(const FriBidiLibrary&) = delete;
  ~FriBidiLibrary();

  Log2Vis Log2vis() const { return log2vis_; }

 private:
  FriBidiLibrary(void* handle, Log2Vis log2vis) : handle_(handle), log2vis_(log2vis) {}

  void* handle_;
  Log2Vis log2vis_;
};

}  // namespace platform::x11
