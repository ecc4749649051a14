// Runs the tests in private network, process and mount namespaces, as the client's end-to-end
// tests run: port 80 on 127.0.0.1 and the process list belong to this test program alone.
#include <gtest/gtest.h>

#include "ClientWorld.h"

int main(int argc, char** argv) {
    support::EnterPrivateNamespaces(argc, argv, "VELTRO_E2E_NAMESPACES");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
