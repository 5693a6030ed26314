// Unit tests, X11 only: FriBidi found at run time, and the label's order where it cannot be.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "platform/x11/fribidi_library.h"
#include "platform/x11/visual_order.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::x11::FriBidiLibrary;
using Chars = std::vector<FcChar32>;

constexpr FcChar32 Alef = 0x05D0, Bet = 0x05D1, Gimel = 0x05D2;
constexpr FcChar32 RightToLeftOverride = 0x202E, Pop = 0x202C, RightToLeftMark = 0x200F;

TEST(FriBidiLibraryTest, LooksForTheSystemsLibraryFirstThenTheOneBesideTheProgram) {
  const std::vector<std::string> places = FriBidiLibrary::Places();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], "libfribidi.so.0");
  const std::string besideProgram = "/lib/libfribidi.so.0";
  ASSERT_GT(places[1].size(), besideProgram.size());
  EXPECT_EQ(places[1].substr(places[1].size() - besideProgram.size()), besideProgram);
  EXPECT_EQ(places[1][0], '/');
}

// A folder of places that do not load: one missing, one not a library, and libc, which loads but
// has no fribidi_log2vis.
class FriBidiPlacesTest : public testsupport::TempDirTest {
 protected:
  std::vector<std::string> Unloadable() {
    testsupport::WriteBytes("libfribidi.so.0", "not an ELF file\n");
    return {Dir() + "/missing/libfribidi.so.0", Dir() + "/libfribidi.so.0", "libc.so.6"};
  }
};

TEST_F(FriBidiPlacesTest, LoadsTheFirstPlaceThatHoldsIt) {
  // The system's library copied into a folder, as the Linux archive ships it beside the program,
  // and looked for there only.
  const auto system = FriBidiLibrary::Open({"libfribidi.so.0"});
  ASSERT_NE(system, nullptr) << "this machine has no libfribidi.so.0 to copy";
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(system->Log2vis()), &info), 0);
  testsupport::MakeDirectory("lib");
  std::filesystem::copy_file(info.dli_fname, "lib/libfribidi.so.0");
  std::vector<std::string> places = Unloadable();
  places.push_back(Dir() + "/lib/libfribidi.so.0");
  const auto beside = FriBidiLibrary::Open(places);
  ASSERT_NE(beside, nullptr);
  std::vector<std::size_t> from;
  EXPECT_EQ(platform::x11::VisualOrder({Alef, Bet}, &from, beside.get()), (Chars{Bet, Alef}));
  EXPECT_EQ(from, (std::vector<std::size_t>{1, 0}));
}

TEST_F(FriBidiPlacesTest, NothingWhereNoPlaceLoads) {
  EXPECT_EQ(FriBidiLibrary::Open(Unloadable()), nullptr);
  EXPECT_EQ(FriBidiLibrary::Open({}), nullptr);
}

struct UnreorderedCase {
  const char* name;
  Chars written;
  Chars drawn;
  std::vector<std::size_t> from;
};

void PrintTo(const UnreorderedCase& c, std::ostream* out) { *out << c.name; }

class WithoutFriBidiTest : public ::testing::TestWithParam<UnreorderedCase> {};

// Without FriBidi right-to-left text keeps its written order; the controls are still not drawn.
TEST_P(WithoutFriBidiTest, KeepsTheWrittenOrder) {
  std::vector<std::size_t> from{99};
  EXPECT_EQ(platform::x11::VisualOrder(GetParam().written, &from, nullptr), GetParam().drawn);
  EXPECT_EQ(from, GetParam().from);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WithoutFriBidiTest,
    ::testing::Values(UnreorderedCase{"Latin", {'a', 'b'}, {'a', 'b'}, {0, 1}},
                      UnreorderedCase{"Hebrew", {Alef, Bet, Gimel}, {Alef, Bet, Gimel}, {0, 1, 2}},
                      UnreorderedCase{"ControlsAreNotDrawn", {RightToLeftOverride, 'a', RightToLeftMark, Alef, Pop},
                                      {'a', Alef}, {1, 3}},
                      UnreorderedCase{"OnlyControls", {RightToLeftMark}, {}, {}}),
    [](const ::testing::TestParamInfo<UnreorderedCase>& info) { return std::string(info.param.name); });

}  // namespace
