// Unit tests, X11 only: the order in which the label draws mixed-direction text.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/visual_order.h"

namespace {

using Chars = std::vector<FcChar32>;

struct OrderCase {
  const char* name;
  Chars written;
  Chars drawn;
  std::vector<std::size_t> from;  // which written character each drawn one is
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class VisualOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VisualOrderTest, DrawsLeftToRightAsTheScriptsRead) {
  std::vector<std::size_t> from;
  EXPECT_EQ(platform::x11::VisualOrder(GetParam().written, &from), GetParam().drawn);
  EXPECT_EQ(from, GetParam().from);
}

constexpr FcChar32 kAlef = 0x05D0, kBet = 0x05D1, kGimel = 0x05D2;
constexpr FcChar32 kLeftToRightOverride = 0x202D, kPop = 0x202C, kRightToLeftMark = 0x200F;

INSTANTIATE_TEST_SUITE_P(
    Texts, VisualOrderTest,
    ::testing::Values(
        OrderCase{"LatinStaysAsItIs", {'a', 'b', 'c'}, {'a', 'b', 'c'}, {0, 1, 2}},
        OrderCase{"EmptyStaysEmpty", {}, {}, {}},
        OrderCase{"CjkStaysAsItIs", {0x4E2D, 0x6587}, {0x4E2D, 0x6587}, {0, 1}},
        OrderCase{"HebrewIsReversed", {kAlef, kBet, kGimel}, {kGimel, kBet, kAlef}, {2, 1, 0}},
        // A Hebrew paragraph: the number keeps its own order, at the left of the word before it.
        OrderCase{"NumbersInHebrewKeepTheirOrder", {kAlef, ' ', '1', '2'}, {'1', '2', ' ', kAlef}, {2, 3, 1, 0}},
        // A Latin paragraph: the Hebrew word alone is reversed, in place.
        OrderCase{"HebrewInLatinIsReversedInPlace", {'a', ' ', kAlef, kBet, ' ', 'b'},
                  {'a', ' ', kBet, kAlef, ' ', 'b'}, {0, 1, 3, 2, 4, 5}},
        OrderCase{"AnOverrideKeepsTheWrittenOrderAndIsNotDrawn", {kLeftToRightOverride, kAlef, kBet, kPop},
                  {kAlef, kBet}, {1, 2}},
        OrderCase{"AMarkIsNotDrawn", {'a', kRightToLeftMark, 'b'}, {'a', 'b'}, {0, 2}},
        // Beh then teh join: initial beh at the right, final teh at the left.
        OrderCase{"ArabicJoinsIntoPresentationForms", {0x0628, 0x062A}, {0xFE96, 0xFE91}, {1, 0}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
