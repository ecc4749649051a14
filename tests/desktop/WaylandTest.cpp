// The client on a Wayland desktop: weston (its headless backend) with Xwayland, and the Qt
// toolkit's Wayland backend installed, as on many desktops. Where an X display is there the
// client runs on it, so its windows are X windows other programs read; with Wayland alone it
// says so in one line and runs on.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>

#include "Fixture.h"

namespace e2e {
namespace {

constexpr char kWaylandNote[] = "stand-in user: Wayland without X11";

// weston on a private runtime folder, with Xwayland on the display it chose.
class Weston {
public:
    Weston() : m_runtime("weston-runtime") {
        chmod(m_runtime.path().c_str(), 0700);
        std::vector<std::string> env = {
            "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
            "XDG_RUNTIME_DIR=" + m_runtime.path(), "HOME=" + m_runtime.path()};
        m_log = m_runtime / "weston.log";
        support::Command weston{{"weston", "--backend=headless-backend.so", "--xwayland",
                                 "--socket=wayland-e2e", "--width=1280", "--height=1024", "--idle-time=0",
                                 "--log=" + m_log}};
        weston.environment = env;
        weston.output = m_runtime / "weston.out";
        m_pid = support::StartProgram(weston);
        std::smatch m;
        std::regex listening("xserver listening on display (:[0-9]+)");
        support::PollUntil(
            [&] {
                std::string log = ReadFile(m_log);
                if (!std::regex_search(log, m, listening)) return false;
                m_display = m[1];
                return true;
            },
            20s, 100ms);
    }
    ~Weston() {
        kill(m_pid, SIGTERM);
        if (support::WaitOrKill(m_pid, 10s) != 0) ADD_FAILURE() << "weston did not end on request";
    }
    const std::string& Display() const { return m_display; }
    std::string Runtime() const { return m_runtime.path(); }
    std::string Log() const { return ReadFile(m_log); }

private:
    support::TempDir m_runtime;
    std::string m_log, m_display;
    pid_t m_pid = -1;
};

class WaylandDesktop : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        if (IsSkipped()) return;
        weston = std::make_unique<Weston>();
        ASSERT_FALSE(weston->Display().empty()) << "weston started no Xwayland:\n" << weston->Log();
        // The session as a Wayland desktop gives it to its programs.
        env.push_back(std::make_unique<support::ScopedEnv>("XDG_RUNTIME_DIR", weston->Runtime()));
        env.push_back(std::make_unique<support::ScopedEnv>("WAYLAND_DISPLAY", "wayland-e2e"));
        env.push_back(std::make_unique<support::ScopedEnv>("XDG_SESSION_TYPE", "wayland"));
        env.push_back(std::make_unique<support::ScopedEnv>("QT_QPA_PLATFORM", nullptr));
        env.push_back(std::make_unique<support::ScopedEnv>("DISPLAY", weston->Display()));
    }
    void TearDown() override {
        if (world && world->VeltroRunning()) {
            kill(world->VeltroPid(), SIGTERM);
            world->WaitVeltroEnd(10s);
        }
        world.reset();
        env.clear();
        weston.reset();
    }
    std::string VeltroOut() { return ReadFile(world->Dir() + "/veltro.out"); }

    std::unique_ptr<Weston> weston;
    std::vector<std::unique_ptr<support::ScopedEnv>> env;
};

TEST_F(WaylandDesktop, WithXwaylandTheClientIsAnXWindowOthersRead) {
    StartClient();
    auto windows = Windows();
    ASSERT_FALSE(windows.empty()) << "spy finds no window of veltro.exe" << world->Diagnosis();
    const support::SpyWindow& top = windows.front();
    EXPECT_EQ(top.depth, 0);
    EXPECT_TRUE(top.visible);
    // The place the program tells is where the desktop's window manager put it (xwininfo: the
    // X server's own answer; xdotool counts a frame's offset twice).
    std::string info;
    world->Run({"xwininfo", "-id", mainWindow}, &info);
    std::smatch x, y;
    ASSERT_TRUE(std::regex_search(info, x, std::regex("Absolute upper-left X: +(-?[0-9]+)"))) << info;
    ASSERT_TRUE(std::regex_search(info, y, std::regex("Absolute upper-left Y: +(-?[0-9]+)"))) << info;
    EXPECT_EQ(top.left, std::stoi(x[1]));
    EXPECT_EQ(top.top, std::stoi(y[1]));
    EXPECT_EQ(top.right - top.left, kMainWidth);
    EXPECT_EQ(top.bottom - top.top, kMainHeight);
    const support::SpyWindow* chat = support::FindId(windows, IDC_ST_CHAT);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->text, "在线咨询：");
    EXPECT_TRUE(chat->visible);
    EXPECT_EQ(Count(VeltroOut(), kWaylandNote), 0) << VeltroOut();
}

TEST_F(WaylandDesktop, WithWaylandAloneItSaysSoOnceAndRunsOn) {
    env.push_back(std::make_unique<support::ScopedEnv>("DISPLAY", nullptr));
    world->StartService();
    world->StartVeltro();
    // The page asked of the service: the program is up, its browser included.
    ASSERT_TRUE(WaitUntil([&] { return !world->AllRequests().empty(); }, 30s)) << world->Diagnosis();
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(world->VeltroRunning()) << world->Diagnosis();
    std::string out = VeltroOut();
    EXPECT_EQ(Count(out, kWaylandNote), 1) << out;
    int lines = 0;
    for (const std::string& line : support::Lines(out))
        if (line.rfind(kWaylandNote, 0) == 0) ++lines;
    EXPECT_EQ(lines, 1) << "not a line of its own:\n" << out;
}

}  // namespace
}  // namespace e2e
