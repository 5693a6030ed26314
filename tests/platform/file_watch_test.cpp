// Tests of TFileWatch in the real message loop: changes reach OnChange, a storm of them is
// coalesced without losing the last, and a disabled watch remembers.
#include <chrono>
#include <cstdio>
#include <memory>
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

TEST_F(FileWatchTest, AStormOfChangesIsCoalescedAndTheLastIsNotLost) {
  const auto begin = Clock::now();
  std::thread storm([&] {
    for (int i = 0; i < 2000; ++i) Replace("step " + std::to_string(i));
    EXPECT_TRUE(Replace("final"));
  });
  // "final" is written once, last: once seen, nothing of the storm is left to report.
  RunFor(10s, [&] { return seen_ == "final"; });
  storm.join();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
  EXPECT_EQ(seen_, "final");
  EXPECT_GE(changes_, 1);
  // At most one OnChange per millisecond of the storm, however many notices it raised.
  EXPECT_LE(changes_, elapsed + 1) << "over " << elapsed << " ms";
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
  RunFor(10s, [&] { return deliveries.size() >= 20; });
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
  RunFor(2s, [&] { return changes_ > 0; });
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(seen_, "while disabled");
}

}  // namespace
