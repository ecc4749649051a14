// Runs the tests in private network, process and mount namespaces: port 80 on 127.0.0.1 and
// the process list the client's single-copy check walks belong to this test program alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "ClientWorld.h"

int main(int argc, char** argv) {
    if (getenv("VELTRO_E2E_NAMESPACES") == nullptr && geteuid() == 0) {
        setenv("VELTRO_E2E_NAMESPACES", "1", 1);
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
        unsetenv("VELTRO_E2E_NAMESPACES");  // no unshare: the tests skip
    }
    if (e2e::InPrivateNamespaces() && std::system("ip link set lo up") != 0) return 2;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
