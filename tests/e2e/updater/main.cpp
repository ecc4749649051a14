// Runs the tests in private network, process and mount namespaces: port 80 on this
// machine's 127.0.0.1, the process list the updater's single-copy test walks, and /proc
// then belong to one test program at a time, so the tests may run in parallel.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "World.h"

int main(int argc, char** argv) {
    if (getenv("TOVIK_E2E_NAMESPACES") == nullptr && geteuid() == 0) {
        setenv("TOVIK_E2E_NAMESPACES", "1", 1);
        std::vector<char*> args = {const_cast<char*>("unshare"),
                                   const_cast<char*>("--net"),
                                   const_cast<char*>("--pid"),
                                   const_cast<char*>("--fork"),
                                   const_cast<char*>("--mount-proc"),
                                   const_cast<char*>("--kill-child"),
                                   const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        unsetenv("TOVIK_E2E_NAMESPACES");  // no unshare: the tests skip
    }
    if (e2e::InPrivateNamespaces()) {
        if (std::system("ip link set lo up") != 0) return 2;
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
