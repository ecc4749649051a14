// The handle table: kernel objects behind their handles, and which of them children inherit.
#include "kernel/standin.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace standin {

DWORD KernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

// A handle names a slot and the slot's generation: (generation << 24 | slot) << 2, so the
// handles of a slot's first generation are the small multiples of 4 the platform hands out.
// A closed handle's slot is used again only with the next generation, so a stale handle is
// reported as invalid instead of naming a new object; a slot whose generations run out is
// never used again. Every call on a handle finds its slot by the handle's bits alone and
// holds it with one atomic step, without the table's lock: a log line makes three such calls.
struct HandleSlot {
    // The slot's generation (high 32 bits), whether its handle is open (bit 31) and how many
    // calls hold its object now (the low 31 bits). The object goes when the handle is closed
    // and no call holds it, whichever comes last.
    std::atomic<uint64_t> state{0};
    KernelObject* object = nullptr;
    std::shared_ptr<KernelObject> owner;  // changed only under the table's lock
    uint32_t nextFree = 0;
};

namespace {

constexpr unsigned kSlotBits = 24;
constexpr uint32_t kSlots = 1u << kSlotBits;
constexpr unsigned kChunkBits = 10;
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint64_t kOpen = 1ull << 31;
constexpr uint64_t kHolds = kOpen - 1;
constexpr uint64_t kLastGeneration = 0xFFFFFFFFull;

uint64_t GenerationOf(uint64_t state) {
    return state >> 32;
}

// Slots come in chunks that stay while the process lives, so a slot found by a handle is
// always memory of the table, whatever the handle's state. Zero before any code runs and
// never destroyed, so a call needs no check that the table is set up.
std::atomic<HandleSlot*> g_chunks[kSlots / kChunkSlots];

struct HandleTable {
    std::mutex lock;    // for opening and for the end of a slot's generation, not for use
    uint32_t used = 1;  // slot 0 would give the null handle
    uint32_t freeHead = 0;
};
HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // outlives static destructors of other areas
    return *table;
}

// The slot a handle's bits name and the generation they carry, or null for bits no handle has.
inline HandleSlot* SlotOf(HANDLE handle, uint64_t* generation) {
    uint64_t value = reinterpret_cast<uintptr_t>(handle);
    if (value & 3) return nullptr;
    value >>= 2;
    uint32_t index = static_cast<uint32_t>(value & (kSlots - 1));
    *generation = value >> kSlotBits;
    if (index == 0 || *generation > kLastGeneration) return nullptr;
    HandleSlot* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk ? &chunk[index & (kChunkSlots - 1)] : nullptr;
}

// Called by whoever leaves a slot closed and unheld: the object goes, and the slot waits
// for its next generation.
void EndGeneration(HandleSlot* slot, uint32_t index) {
    std::shared_ptr<KernelObject> doomed;  // destroyed outside the table's lock
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    doomed = std::move(slot->owner);
    slot->object = nullptr;
    uint64_t generation = GenerationOf(slot->state.load(std::memory_order_relaxed));
    if (generation == kLastGeneration) return;
    slot->state.store((generation + 1) << 32, std::memory_order_relaxed);
    slot->nextFree = t.freeHead;
    t.freeHead = index;
}

uint32_t IndexOf(HANDLE handle) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(handle) >> 2) & (kSlots - 1));
}

void Unhold(HandleSlot* slot, uint32_t index) {
    uint64_t before = slot->state.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & (kOpen | kHolds)) == 1) EndGeneration(slot, index);
}

}  // namespace

HandleHold::HandleHold(HANDLE handle) {
    uint64_t generation = 0;
    HandleSlot* slot = SlotOf(handle, &generation);
    if (slot) {
        uint64_t state = slot->state.load(std::memory_order_relaxed);
        while (GenerationOf(state) == generation && (state & kOpen) && (state & kHolds) != kHolds) {
            if (slot->state.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed)) {
                slot_ = slot;
                index_ = IndexOf(handle);
                object_ = slot->object;
                return;
            }
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
}

HandleHold::~HandleHold() {
    if (slot_) Unhold(slot_, index_);
}

std::shared_ptr<KernelObject> HandleHold::Shared() const {
    return slot_ ? slot_->owner : nullptr;
}

HANDLE NewHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    uint32_t index = t.freeHead;
    HandleSlot* slot;
    if (index != 0) {
        HandleSlot* chunk = g_chunks[index >> kChunkBits].load(std::memory_order_relaxed);
        slot = &chunk[index & (kChunkSlots - 1)];
        t.freeHead = slot->nextFree;
    } else {
        if (t.used == kSlots) throw std::bad_alloc();  // sixteen million handles open at once
        index = t.used++;
        std::atomic<HandleSlot*>& chunk = g_chunks[index >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed))
            chunk.store(new HandleSlot[kChunkSlots], std::memory_order_release);
        slot = &chunk.load(std::memory_order_relaxed)[index & (kChunkSlots - 1)];
    }
    slot->object = object.get();
    slot->owner = std::move(object);
    uint64_t generation = GenerationOf(slot->state.load(std::memory_order_relaxed));
    slot->state.store(generation << 32 | kOpen, std::memory_order_release);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((generation << kSlotBits | index) << 2));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    return HandleHold(handle).Shared();
}

std::vector<int> InheritableDescriptors() {
    std::vector<int> fds;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    for (uint32_t index = 1; index < t.used; ++index) {
        HandleSlot& slot =
            g_chunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kChunkSlots - 1)];
        if (!(slot.state.load(std::memory_order_acquire) & kOpen) || !slot.owner) continue;
        int fd = slot.owner->InheritableDescriptor();
        if (fd >= 0) fds.push_back(fd);
    }
    return fds;
}

bool ForgetHandle(HANDLE handle) {
    uint64_t generation = 0;
    HandleSlot* slot = SlotOf(handle, &generation);
    if (!slot) return false;
    uint64_t state = slot->state.load(std::memory_order_relaxed);
    do {
        if (GenerationOf(state) != generation || !(state & kOpen)) return false;
    } while (!slot->state.compare_exchange_weak(state, state & ~kOpen, std::memory_order_acq_rel,
                                                std::memory_order_relaxed));
    if ((state & kHolds) == 0) EndGeneration(slot, IndexOf(handle));
    return true;
}

}  // namespace standin
