// Linux only: a message loop whose wait fails reports it, rather than returning as if the program
// had finished. poll() refuses more descriptors than the process may open (EINVAL), which makes
// the failure happen on demand.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/sysutils.h"
#include "platform/waitable.h"

namespace {

// Waits on a descriptor that never turns readable.
class Idle : public platform::Waitable {
 public:
  explicit Idle(Handle handle) : handle_(handle) {}
  Handle WaitHandle() const override { return handle_; }
  void Signalled() override {}

 private:
  Handle handle_;
};

TEST(MessageLoopTest, AFailedWaitThrowsInsteadOfEndingTheLoop) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The window system's connection is opened while there is room for it, as in the program.
  platform::backend::PrimaryScreenBounds();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Room enough for the descriptors the process opens meanwhile (the sanitizers' runtime opens
  // some to check memory), too little for all that the loop waits on.
  rlimit tight = before;
  tight.rlim_cur = std::min<rlim_t>(before.rlim_cur, 64);
  std::vector<std::unique_ptr<Idle>> waits;
  for (rlim_t i = 0; i < tight.rlim_cur + 8; ++i) waits.push_back(std::make_unique<Idle>(pipeEnds[0]));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

  bool threw = false;
  try {
    platform::backend::RunMessageLoop([] { return false; });
  } catch (const platform::Exception& error) {
    threw = true;
    EXPECT_EQ(error.Message(), "Cannot wait for messages");
  }
  setrlimit(RLIMIT_NOFILE, &before);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_TRUE(threw) << "the loop returned without its `done` answering true";
}

}  // namespace
