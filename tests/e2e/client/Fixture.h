// What every client test starts from: a fresh world named after the test, and the places of
// the windows' controls as a user finds them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "ClientWorld.h"
#include "Spy.h"
#include "client/res/resource.h"

namespace e2e {

constexpr int kMainWidth = 1013, kMainHeight = 756;
constexpr int kLoginWidth = 274, kLoginHeight = 188;
constexpr int kRegWidth = 255, kRegHeight = 355;
constexpr char kDemoDigest[] = "E10ADC3949BA59ABBE56E057F20F883E";  // of "123456"

// Centres of controls, relative to their window.
struct Spot {
    int x, y;
};
constexpr Spot kLoginLogout{831, 34}, kRegister{901, 34}, kClose{991, 34}, kUserPicture{662, 35},
    kBackground{60, 600};
constexpr Spot kAccountField{157, 61}, kPasswordField{157, 93}, kLoginButton{86, 131},
    kCancelButton{191, 131}, kLoginClose{248, 18};

template <class Base>
class ClientFixture : public DesktopTest<ClientWorld, Base> {
protected:
    using DesktopTest<ClientWorld, Base>::world;

    // The service, then veltro.exe until its main window shows the first page (with the
    // service) or has given up on it; later requests are what the test itself causes.
    void StartClient(bool service = true) {
        if (service) world->StartService();
        world->StartVeltro();
        ASSERT_TRUE(world->WaitWindowOfSize(kMainWidth, kMainHeight, mainWindow)) << world->Diagnosis();
        main = world->Geometry(mainWindow);
        if (service)
            ASSERT_TRUE(WaitUntil([&] { return !world->AllRequests().empty(); }, 20s)) << world->Diagnosis();
        ASSERT_TRUE(WaitPageShown()) << world->Diagnosis();
        std::this_thread::sleep_for(500ms);  // its first paint
        world->MarkRequests();
    }
    // The loading picture has gone and the browser shows again.
    bool WaitPageShown(std::chrono::milliseconds limit = 20s) {
        return WaitUntil([&] { return !VisibleOf(IDC_PIC_LOADING) && BrowserVisible(); }, limit);
    }
    bool BrowserVisible() {
        auto windows = Windows();
        for (const auto& w : windows)
            if (w.className == "#32770" && w.parent != 0 && w.visible) return true;
        return false;
    }
    void ClickMain(Spot s) { world->Click(main.x + s.x, main.y + s.y); }
    void ClickLogin(Spot s) { world->Click(login.x + s.x, login.y + s.y); }

    void OpenLogin() {
        ClickMain(kLoginLogout);
        ASSERT_TRUE(world->WaitWindowOfSize(kLoginWidth, kLoginHeight, loginWindow)) << world->Diagnosis();
        login = world->Geometry(loginWindow);
        std::this_thread::sleep_for(300ms);
    }
    bool LoginShown() { return world->WindowOfSizeShown(kLoginWidth, kLoginHeight); }
    // Replaces a field's text with what a user types.
    // Typed text that is not a single key (Chinese characters) goes through keyboard remapping,
    // which a loaded X server can drop a character of; the account field's text can be read back,
    // so it is typed again until it holds what the user meant. The password field cannot be read.
    void TypeInto(Spot field, const std::string& text) {
        const bool readable = field.x == kAccountField.x && field.y == kAccountField.y;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ClickLogin(field);
            world->Key("ctrl+a");
            world->Key("BackSpace");
            if (!text.empty()) world->Type(text);
            if (!readable || TextOf(IDC_EDIT_ACCOUNT) == text) return;
        }
    }

    // The program's windows as another process reads them.
    std::vector<support::SpyWindow> Windows() {
        return support::Spy({"--pid", std::to_string(world->VeltroPid())});
    }
    std::string TextOf(int id) {
        auto windows = Windows();
        const support::SpyWindow* w = support::FindId(windows, id);
        return w ? w->text : "<no control " + std::to_string(id) + ">";
    }
    bool VisibleOf(int id) {
        auto windows = Windows();
        const support::SpyWindow* w = support::FindId(windows, id);
        return w && w->visible;
    }

    std::string mainWindow, loginWindow;
    Box main, login;
};

using ClientTest = ClientFixture<testing::Test>;
template <class Row>
using ClientTableTest = ClientFixture<testing::TestWithParam<Row>>;

}  // namespace e2e
