#include "files/scratch_pool.h"

#include <cstdlib>

namespace pixolo {

namespace {

class MallocAllocator final : public BlockAllocator {
 public:
  void* Allocate(uint32_t byteCount) override { return std::malloc(byteCount); }
  void Free(void* block) override { std::free(block); }
};

}  // namespace

BlockAllocator& SystemBlockAllocator() {
  static MallocAllocator allocator;
  return allocator;
}

ScratchPool::ScratchPool(BlockAllocator& allocator) : allocator_(allocator) {}

ScratchPool::~ScratchPool() { Release(); }

void* ScratchPool::operator()(uint32_t byteCount) {
  if (byteCount == 0) {
    while (count_ > 0) {
      --count_;
      if (slots_[count_] != nullptr) {
        allocator_.Free(slots_[count_]);
        slots_[count_] = nullptr;
      }
    }
    return nullptr;
  }
  if (count_ == kSlots) {
    return nullptr;
  }
  void* block = allocator_.Allocate(byteCount);
  slots_[count_++] = block;
  return block;
}

}  // namespace pixolo
