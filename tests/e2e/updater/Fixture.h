// The fixture every updater test starts from: a fresh world named after the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "World.h"

namespace e2e {

constexpr char kWindowTitle[] = "Orlo通迅录管理器升级程序";
constexpr char kPackageGet[] = "GET /vlt/apps/veltro.exe";
constexpr char kReportGet[] = "GET /";
constexpr unsigned kDesktopUid = 65534;

inline std::string TestName() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

class UpdaterTest : public testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNamespaces())
            GTEST_SKIP() << "needs root: every test runs in its own network and process namespaces";
        world = std::make_unique<World>(TestName());
    }
    std::unique_ptr<World> world;
};

template <class Row>
class UpdaterTableTest : public testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        if (!InPrivateNamespaces())
            GTEST_SKIP() << "needs root: every test runs in its own network and process namespaces";
        world = std::make_unique<World>(TestName());
    }
    std::unique_ptr<World> world;
};

}  // namespace e2e
