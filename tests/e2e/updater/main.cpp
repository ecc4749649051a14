// Runs the tests in private network, process and mount namespaces: port 80 on this
// machine's 127.0.0.1, the process list the updater's single-copy test walks, and /proc
// then belong to one test program at a time, so the tests may run in parallel.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "World.h"

int main(int argc, char** argv) {
    if (support::EnterPrivateNamespaces(argc, argv, "TOVIK_E2E_NAMESPACES")) {
        std::thread([] {
            for (;;) {
                e2e::ReapOrphans();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }).detach();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
