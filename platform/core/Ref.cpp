/*
 * Hands out liveness slots and reuses the last released one first, so the generation, not the
 * index, tells a new object from a former one.
 */
#include "platform/core/Ref.h"

std::vector<LiveTable::Slot>& LiveTable::slots() {
    static std::vector<Slot> s(1);  // slot 0 is never handed out
    return s;
}
std::vector<uint32_t>& LiveTable::freeList() {
    static std::vector<uint32_t> f;
    return f;
}

uint32_t LiveTable::Acquire(void* ptr, uint32_t& genOut) {
    auto& s = slots();
    auto& f = freeList();
    uint32_t i;
    if (!f.empty()) {
        i = f.back();
        f.pop_back();
    } else {
        i = static_cast<uint32_t>(s.size());
        s.emplace_back();
        // Growth can move the storage, and Get reads only through data_.
        data_ = s.data();
    }
    s[i].ptr = ptr;
    genOut = s[i].gen;
    return i;
}

void LiveTable::Release(uint32_t slot) {
    auto& s = slots();
    s[slot].ptr = nullptr;
    // Refs made at generation 1 stop matching once the slot is at 2.
    ++s[slot].gen;
    freeList().push_back(slot);
}
