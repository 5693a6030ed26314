// Unit tests, X11 only: the start's first questions asked on a connection of their own give what
// the display's own connection would, once, and only for the screen they were asked about.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/x11/early_questions.h"
#include "platform/x11/screens.h"

namespace platform::x11 {
namespace {

const char* const Names[] = {"WM_PROTOCOLS", "_NET_WM_STATE_ABOVE", "_LUMIVEL_EARLY_TEST_ATOM"};
constexpr std::size_t Count = sizeof(Names) / sizeof(Names[0]);

class EarlyQuestionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "no X display";
    root_ = DefaultRootWindow(display_);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  Display* display_ = nullptr;
  Window root_ = None;
};

TEST_F(EarlyQuestionsTest, AnswersAsTheDisplaysOwnConnectionWouldOnceEach) {
  EarlyQuestions questions;
  ASSERT_TRUE(questions.Ask(Names, Count));
  EXPECT_TRUE(questions.Ask(Names, Count)) << "asked once, whoever asks again";
  const auto atoms = questions.TakeAtoms(root_);
  ASSERT_TRUE(atoms.has_value());
  ASSERT_EQ(atoms->size(), Count);
  for (std::size_t i = 0; i < Count; ++i) EXPECT_EQ((*atoms)[i], XInternAtom(display_, Names[i], False)) << Names[i];
  const int screen = DefaultScreen(display_);
  const TRect whole{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  const auto primary = questions.TakePrimaryScreen(root_);
  ASSERT_TRUE(primary.has_value());
  const TRect asked = PrimaryScreenBoundsOn(XGetXCBConnection(display_), root_, whole);
  EXPECT_EQ(primary->Left, asked.Left);
  EXPECT_EQ(primary->Top, asked.Top);
  EXPECT_EQ(primary->Width, asked.Width);
  EXPECT_EQ(primary->Height, asked.Height);
  EXPECT_FALSE(questions.TakeAtoms(root_).has_value()) << "taken once";
  EXPECT_FALSE(questions.TakePrimaryScreen(root_).has_value()) << "the monitors are asked anew later";
}

TEST_F(EarlyQuestionsTest, NothingIsAnsweredForAnotherScreenUnaskedOrWithoutAServer) {
  EarlyQuestions unasked;
  EXPECT_FALSE(unasked.TakeAtoms(root_).has_value());

  EarlyQuestions elsewhere;
  ASSERT_TRUE(elsewhere.Ask(Names, Count));
  EXPECT_FALSE(elsewhere.TakeAtoms(root_ + 1).has_value());

  // DISPLAY is read as the connection opens, on the questions' own thread, which the first take
  // waits for.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", ":59999", 1);
  EarlyQuestions nowhere;
  ASSERT_TRUE(nowhere.Ask(Names, Count));
  const bool answered = nowhere.TakeAtoms(root_).has_value();
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_FALSE(answered);
  EXPECT_FALSE(nowhere.TakePrimaryScreen(root_).has_value());
}

}  // namespace
}  // namespace platform::x11
