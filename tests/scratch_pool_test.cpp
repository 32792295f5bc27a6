#include "files/scratch_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::RecordingAllocator;

TEST(ScratchPool, ReleasingAnEmptyPoolDoesNothing) {
  RecordingAllocator allocator;
  ScratchPool pool(allocator);
  EXPECT_EQ(pool(0), nullptr);
  EXPECT_EQ(pool.count(), 0);
  EXPECT_TRUE(allocator.freed.empty());
}

TEST(ScratchPool, GivesBlocksBackLastFirst) {
  RecordingAllocator allocator;
  ScratchPool pool(allocator);
  void* a = pool(10);
  void* b = pool(20);
  void* c = pool(30);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(pool.count(), 3);
  pool(0);
  EXPECT_EQ(pool.count(), 0);
  EXPECT_EQ(allocator.freed, (std::vector<void*>{c, b, a}));
}

TEST(ScratchPool, RefusedBlockStillUsesASlotThatReleaseSkips) {
  RecordingAllocator allocator;
  allocator.refuse = {99};
  ScratchPool pool(allocator);
  void* a = pool(10);
  EXPECT_EQ(pool(99), nullptr);
  EXPECT_EQ(pool.count(), 2);
  void* c = pool(30);
  EXPECT_EQ(pool.count(), 3);
  pool.Release();
  EXPECT_EQ(allocator.freed, (std::vector<void*>{c, a}));
}

TEST(ScratchPool, FullTableRefusesWithoutWritingPastIt) {
  RecordingAllocator allocator;
  ScratchPool pool(allocator);
  for (int i = 0; i < ScratchPool::kSlots; ++i) ASSERT_NE(pool(1), nullptr);
  EXPECT_EQ(pool(1), nullptr);
  EXPECT_EQ(pool.count(), ScratchPool::kSlots);
  EXPECT_EQ(allocator.taken.size(), static_cast<std::size_t>(ScratchPool::kSlots));
  pool.Release();
  EXPECT_EQ(allocator.freed.size(), static_cast<std::size_t>(ScratchPool::kSlots));
}

TEST(ScratchPool, DestructionGivesEverythingBack) {
  RecordingAllocator allocator;
  {
    ScratchPool pool(allocator);
    pool(5);
    pool(6);
  }
  EXPECT_EQ(allocator.freed.size(), 2u);
}

}  // namespace
}  // namespace pixolo
