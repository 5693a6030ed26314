// Tests of TFileWatch in the real message loop: changes reach OnChange, a storm of them is
// coalesced without losing the last, and a disabled watch remembers. What is counted is changes
// and deliveries; a clock only bounds the wait for an outcome.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "os/file.h"
#include "platform/backend.h"
#include "platform/file_watch.h"
#include "platform/timer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether the new content took the file's place.
bool Replace(const std::string& text) {
  {
    const os::File file = os::CreateOrTruncate("waiting.tmp.new");
    if (!file || !file.WriteAll(text.data(), text.size())) return false;
  }
  // Windows refuses to replace a file that a reader has open: try again, as a target would.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (os::RenameOnto("waiting.tmp.new", "waiting.tmp")) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class FileWatchTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    // The loop connects to the window system, where there is one, on first use, and loads fonts
    // on a thread of its own: what it holds open comes and goes.
    checkOpenFiles_ = false;
    TempDirTest::SetUp();
    ASSERT_TRUE(Replace("start"));
    watch_ = new platform::TFileWatch(root_.get());
    watch_->Watch("waiting.tmp");
    ASSERT_TRUE(watch_->Watching());
    watch_->OnChange = [this](platform::TObject*) {
      ++changes_;
      seen_ = testsupport::ReadBytes("waiting.tmp");
    };
  }

  // Runs the message loop for `duration`, or until `until` answers true.
  void RunFor(std::chrono::milliseconds duration, const std::function<bool()>& until = [] { return false; }) {
    bool over = false;
    platform::TTimer stop(root_.get());
    stop.SetInterval(duration);
    stop.OnTimer = [&](platform::TObject*) { over = true; };
    platform::backend::RunMessageLoop([&] { return over || until(); });
  }

  // Runs the message loop until `until` answers true, giving up `Patience` after `ready` first
  // does: however long the work before that takes on a loaded machine, it is not timed, only the
  // wait for its outcome is bounded.
  void RunUntil(const std::function<bool()>& until, const std::function<bool()>& ready = [] { return true; }) {
    std::optional<Clock::time_point> giveUp;
    bool over = false;
    platform::TTimer look(root_.get());
    look.SetInterval(50ms);
    look.OnTimer = [&](platform::TObject*) {
      if (!giveUp && ready()) giveUp = Clock::now() + Patience;
      over = giveUp && Clock::now() >= *giveUp;
    };
    platform::backend::RunMessageLoop([&] { return over || until(); });
  }

  static constexpr auto Patience = 60s;

  // The watch holds the folder open; Windows removes no folder that is open.
  void TearDown() override {
    root_.reset();
    TempDirTest::TearDown();
  }

  std::unique_ptr<platform::TComponent> root_ = std::make_unique<platform::TComponent>(nullptr);
  platform::TFileWatch* watch_ = nullptr;
  int changes_ = 0;
  std::string seen_;
};

// The storm comes while the loop is busy in the first OnChange, so all of its notices wait
// together: however slowly the machine makes them, they must come as one change (two where the
// system hands them over in two reads), the last one's content.
TEST_F(FileWatchTest, AStormOfChangesIsCoalescedAndTheLastIsNotLost) {
  constexpr int StormSize = 2000;
  watch_->OnChange = [this](platform::TObject*) {
    ++changes_;
    seen_ = testsupport::ReadBytes("waiting.tmp");
    if (changes_ > 1) return;
    for (int i = 0; i < StormSize; ++i) ASSERT_TRUE(Replace("step " + std::to_string(i)));
    ASSERT_TRUE(Replace("final"));
  };
  ASSERT_TRUE(Replace("first"));
  RunUntil([&] { return seen_ == "final"; });
  EXPECT_EQ(seen_, "final");
  EXPECT_GE(changes_, 2);
  EXPECT_LE(changes_, 3) << "the first change, then " << StormSize + 1 << " more";
}

// A writer on another thread races the loop's reads: whatever it reads meanwhile, the last
// change still comes. The storm takes as long as the machine needs; only then is the wait for
// its last change bounded.
TEST_F(FileWatchTest, TheLastChangeOfAStormFromAnotherThreadIsNotLost) {
  std::atomic<bool> stormOver{false};
  std::thread storm([&] {
    for (int i = 0; i < 2000; ++i) Replace("step " + std::to_string(i));
    EXPECT_TRUE(Replace("final"));
    stormOver = true;
  });
  // "final" is written once, last: once seen, nothing of the storm is left to report.
  RunUntil([&] { return seen_ == "final"; }, [&] { return stormOver.load(); });
  storm.join();
  EXPECT_EQ(seen_, "final");
  EXPECT_GE(changes_, 1);
}

// Each OnChange here makes the next change itself, so a notice is always waiting: without the
// hold-off, the loop would deliver again at once. Load only makes the gaps longer.
TEST_F(FileWatchTest, ChangesFollowingEachOtherAreDeliveredAtMostOncePerHoldOff) {
  std::vector<Clock::time_point> deliveries;
  watch_->OnChange = [&](platform::TObject*) {
    deliveries.push_back(Clock::now());
    if (deliveries.size() < 20) Replace("change " + std::to_string(deliveries.size()));
  };
  ASSERT_TRUE(Replace("first"));
  RunUntil([&] { return deliveries.size() >= 20; });
  ASSERT_EQ(deliveries.size(), 20u);
  for (std::size_t i = 1; i < deliveries.size(); ++i)
    EXPECT_GE(deliveries[i] - deliveries[i - 1], platform::TFileWatch::HoldOff) << "between deliveries " << i - 1 << " and " << i;
}

TEST_F(FileWatchTest, ADisabledWatchRemembersAChangeAndReportsItOnceEnabled) {
  watch_->SetEnabled(false);
  ASSERT_TRUE(Replace("while disabled"));
  RunFor(300ms);
  EXPECT_EQ(changes_, 0);
  watch_->SetEnabled(true);
  EXPECT_EQ(changes_, 0) << "reported by the loop, not from inside SetEnabled";
  RunUntil([&] { return changes_ > 0; });
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(seen_, "while disabled");
}

}  // namespace
