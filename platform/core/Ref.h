#pragma once
// Weak references to engine objects. Every GameObject and Component owns a slot in one process-wide
// liveness table; a Ref remembers the slot and its generation, so once the object is destroyed the Ref reads
// as empty instead of dangling. Static `instance` fields of managers are Refs, so they clear themselves.
#include <cstdint>
#include <vector>

class LiveTable {
public:
    struct Slot {
        void* ptr = nullptr;
        uint32_t gen = 1;
    };
    static uint32_t Acquire(void* ptr, uint32_t& genOut);
    static void Release(uint32_t slot);
    // Inline and without the table's lazy construction: every Ref read in the game comes here. A Ref
    // that holds a pointer was made from a live Object, so the table exists by then.
    static void* Get(uint32_t slot, uint32_t gen) {
        const Slot& s = data_[slot];
        return s.gen == gen ? s.ptr : nullptr;
    }

private:
    static std::vector<Slot>& slots();
    static std::vector<uint32_t>& freeList();
    // slots().data(), kept up to date by Acquire (the only place the table grows). Constant-initialised,
    // so objects made by static initialisers in any order find it valid once they exist.
    static inline constinit Slot* data_ = nullptr;
};

// Base of everything a Ref can point to.
class Object {
public:
    Object() { slot_ = LiveTable::Acquire(this, gen_); }
    virtual ~Object() { LiveTable::Release(slot_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }

private:
    uint32_t slot_;
    uint32_t gen_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    Ref& operator=(T* p) { Reset(p); return *this; }
    Ref& operator=(std::nullptr_t) { Reset(nullptr); return *this; }

    T* get() const {
        if (!ptr_ || !LiveTable::Get(slot_, gen_)) return nullptr;
        return ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    void Reset(T* p) {
        ptr_ = p;
        if (p) {
            const Object* o = p;
            slot_ = o->slot();
            gen_ = o->generation();
        } else {
            slot_ = 0;
            gen_ = 0;
        }
    }
    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};
