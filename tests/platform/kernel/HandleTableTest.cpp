#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

HANDLE NewEvent() {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
}

// Every call on a handle that names nothing fails the same way: a closed one, one whose slot
// now holds another object, and values no handle ever had.
TEST(HandleTable, HandlesThatNameNothingAreInvalid) {
    HANDLE closed = NewEvent();
    ASSERT_TRUE(CloseHandle(closed));
    HANDLE successor = NewEvent();  // may take the closed handle's place in the table
    std::vector<HANDLE> bad = {
        closed,
        nullptr,
        INVALID_HANDLE_VALUE,
        reinterpret_cast<HANDLE>(uintptr_t{2}),
        reinterpret_cast<HANDLE>(uintptr_t{0x7ffffff0}),
        reinterpret_cast<HANDLE>(~uintptr_t{0} << 3),
        reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(successor) + (uintptr_t{1} << 40))};
    for (HANDLE h : bad) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(SetEvent(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        DWORD written = 7;
        SetLastError(0);
        EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(written, 0u);
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_TRUE(SetEvent(successor));
    EXPECT_EQ(WaitForSingleObject(successor, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(successor));
}

// Handles opened and closed by the thousand, across the table's chunks and its reuse of
// places, are never handed out twice, and each names its own object until it is closed.
TEST(HandleTable, AHandleValueIsNeverHandedOutTwice) {
    std::set<HANDLE> seen;
    std::vector<HANDLE> open;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 1500; ++i) {
            HANDLE h = NewEvent();
            ASSERT_TRUE(seen.insert(h).second) << "handed out twice: " << h;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(h) % 4, 0u);
            open.push_back(h);
        }
        // Every other one is signalled, then every handle tells its own state.
        for (size_t i = 0; i < open.size(); i += 2) ASSERT_TRUE(SetEvent(open[i]));
        for (size_t i = 0; i < open.size(); ++i)
            ASSERT_EQ(WaitForSingleObject(open[i], 0), i % 2 == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << i;
        for (HANDLE h : open) ASSERT_TRUE(CloseHandle(h));
        for (HANDLE h : open) ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        open.clear();
    }
}

// A wait holds its object: closing the handle on another thread meanwhile neither ends the
// wait early nor frees what it waits on.
TEST(HandleTable, AWaitOutlastsTheClosingOfItsHandle) {
    HANDLE h = NewEvent();
    std::atomic<bool> waiting{false};
    DWORD result = 0;
    auto took = std::chrono::milliseconds(0);
    std::thread waiter([&] {
        auto start = std::chrono::steady_clock::now();
        waiting = true;
        result = WaitForSingleObject(h, 300);
        took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(CloseHandle(h));
    waiter.join();
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(took.count(), 290);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

// Threads using handles while another closes them and opens new ones: each call either works
// or fails as invalid, and none touches freed memory (the sanitizer builds check that).
TEST(HandleTable, UseAndCloseOnManyThreadsAtOnce) {
    constexpr int kHandles = 64;
    std::vector<std::atomic<HANDLE>> handles(kHandles);
    for (auto& h : handles) h = NewEvent();
    std::atomic<bool> stop{false};
    std::atomic<long> wrongResults{0}, worked{0};
    std::vector<std::thread> users;
    for (int u = 0; u < 3; ++u) {
        users.emplace_back([&, u] {
            for (unsigned i = u; !stop; ++i) {
                HANDLE h = handles[i % kHandles].load();
                // A fresh event is unsignalled; only this call signals it, then resets it.
                DWORD r = WaitForSingleObject(h, 0);
                if (r == WAIT_FAILED) {
                    if (GetLastError() != ERROR_INVALID_HANDLE) ++wrongResults;
                } else if (r != WAIT_TIMEOUT && r != WAIT_OBJECT_0) {
                    ++wrongResults;
                } else {
                    ++worked;
                }
                if (!SetEvent(h) && GetLastError() != ERROR_INVALID_HANDLE) ++wrongResults;
                if (!ResetEvent(h) && GetLastError() != ERROR_INVALID_HANDLE) ++wrongResults;
            }
        });
    }
    std::thread closer([&] {
        for (int i = 0; i < 100000; ++i) {
            HANDLE fresh = NewEvent();
            HANDLE old = handles[i % kHandles].exchange(fresh);
            if (!CloseHandle(old)) ++wrongResults;
        }
        stop = true;
    });
    closer.join();
    for (auto& t : users) t.join();
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_GT(worked.load(), 0);
    for (auto& h : handles) EXPECT_TRUE(CloseHandle(h.load()));
}

}  // namespace
