// Memory blocks for whole files, handed out one by one and given back only
// all together.
#pragma once

#include <cstdint>

namespace pixolo {

// Where the pool's blocks come from. The default is the C allocator; tests
// put a recording allocator in its place.
class BlockAllocator {
 public:
  virtual ~BlockAllocator() = default;
  // Returns nullptr when the memory cannot be had.
  virtual void* Allocate(uint32_t byteCount) = 0;
  virtual void Free(void* block) = 0;
};

BlockAllocator& SystemBlockAllocator();

class ScratchPool {
 public:
  static constexpr int kSlots = 256;

  explicit ScratchPool(BlockAllocator& allocator = SystemBlockAllocator());
  ~ScratchPool();
  ScratchPool(const ScratchPool&) = delete;
  ScratchPool& operator=(const ScratchPool&) = delete;

  // byteCount != 0: takes a block of that many bytes (contents not
  // initialised) into the next slot and returns it. A refused allocation still
  // uses its slot, which then holds nothing, and returns nullptr; so does a
  // request when all slots are in use, which takes no slot.
  // byteCount == 0: releases the whole pool, last block first, and returns
  // nullptr.
  void* operator()(uint32_t byteCount);

  void Release() { (*this)(0); }
  // Slots in use since the last release.
  int count() const { return count_; }

 private:
  BlockAllocator& allocator_;
  void* slots_[kSlots] = {};
  int count_ = 0;
};

}  // namespace pixolo
