// Tests of taking a large buffer's memory ahead of writing it: the whole pages of the range are
// resident afterwards, the pages it only touches are not, and what the buffer held is unchanged.
// Linux only: Windows has no such call, and its version does nothing.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "os/memory.h"

namespace {

constexpr std::size_t Pages = 64;

class PrepareForWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, Pages * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    base_ = static_cast<unsigned char*>(mapped);
  }
  void TearDown() override {
    if (base_) munmap(base_, Pages * page_);
  }

  // Which of the mapping's pages are in memory.
  std::vector<bool> Resident() const {
    std::vector<unsigned char> flags(Pages);
    EXPECT_EQ(mincore(base_, Pages * page_, flags.data()), 0);
    std::vector<bool> resident;
    for (unsigned char f : flags) resident.push_back((f & 1) != 0);
    return resident;
  }

  // Whether this kernel takes the advice at all (Linux 5.14 and later).
  bool KernelPopulates() {
    void* probe = mmap(nullptr, page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool takes = madvise(probe, page_, 23 /* MADV_POPULATE_WRITE */) == 0;
    munmap(probe, page_);
    return takes;
  }

  std::size_t page_ = 0;
  unsigned char* base_ = nullptr;
};

TEST_F(PrepareForWritingTest, TakesTheWholePagesInsideTheRangeOnly) {
  if (!KernelPopulates()) GTEST_SKIP() << "the kernel has no MADV_POPULATE_WRITE";
  // From the middle of page 2 to the middle of page 40: pages 3 to 39 are wholly inside.
  os::PrepareForWriting(base_ + 2 * page_ + page_ / 2, 38 * page_);
  const std::vector<bool> resident = Resident();
  for (std::size_t i = 0; i < Pages; ++i)
    EXPECT_EQ(resident[i], i >= 3 && i < 40) << "page " << i;
}

TEST_F(PrepareForWritingTest, LeavesWhatTheBufferHoldsAsItWas) {
  // Every other page written before: the advice must neither clear them nor the ones between.
  for (std::size_t i = 0; i < Pages; i += 2) std::memset(base_ + i * page_, static_cast<int>(i + 1), page_);
  os::PrepareForWriting(base_ + 1, Pages * page_ - 2);
  for (std::size_t i = 0; i < Pages; ++i) {
    const unsigned char expected = i % 2 == 0 ? static_cast<unsigned char>(i + 1) : 0;
    EXPECT_EQ(base_[i * page_], expected) << "page " << i;
    EXPECT_EQ(base_[i * page_ + page_ - 1], expected) << "page " << i;
  }
}

}  // namespace
