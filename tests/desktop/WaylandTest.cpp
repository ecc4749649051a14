// The client on a Wayland desktop: a compositor's headless backend with Xwayland, and the Qt
// toolkit's Wayland backend installed, as on many desktops. Where an X display is there the
// client runs on it, so its windows are X windows other programs read, and where the desktop's
// window manager lets programs place their windows (mutter's and KWin's do, weston's does not)
// it opens centred and moves by its background; with Wayland alone it says so in one line and
// runs on.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <optional>
#include <regex>
#include <sstream>

#include "Fixture.h"
#include "Processes.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kWaylandNote[] = "stand-in user: Wayland without X11";
constexpr char kSocket[] = "wayland-e2e";

struct Desktop {
    const char* name;
    // The compositor's command line; `runtime` is its private runtime folder.
    std::vector<std::string> (*command)(const std::string& runtime);
    // Where the compositor tells its X display: a line of its log (weston starts Xwayland on
    // the first X client, so only the log has it), or else Xwayland's own command line.
    const char* logFile;
    const char* displayLine;
    bool sessionBus;  // mutter will not run without one
    // weston moves its frame of a window after mapping it and does not tell the window (xwininfo
    // then differs from the place the program was last told), so no program there knows its place.
    bool tellsMoves;
};

void PrintTo(const Desktop& row, std::ostream* out) {
    *out << row.name;
}

std::vector<std::string> WestonCommand(const std::string& runtime) {
    return {"weston",        "--backend=headless-backend.so",
            "--xwayland",    std::string("--socket=") + kSocket,
            "--width=1280",  "--height=1024",
            "--idle-time=0", "--log=" + runtime + "/weston.log"};
}

std::vector<std::string> MutterCommand(const std::string&) {
    return {"mutter",    "--wayland",         "--headless", "--virtual-monitor",
            "1280x1024", "--wayland-display", kSocket};
}

// The package gives kwin_wayland a file capability (cap_sys_resource) that a container's bounding
// set may lack, and exec then refuses it; a copy has none and runs the same.
std::vector<std::string> KWinCommand(const std::string& runtime) {
    const std::string copy = runtime + "/kwin_wayland";
    fs::copy_file("/usr/bin/kwin_wayland", copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all);
    return {copy, "--virtual", "--xwayland", "--width", "1280", "--height", "1024", "--socket", kSocket};
}

const Desktop kWeston{"weston", WestonCommand, "weston.log", "xserver listening on display (:[0-9]+)",
                      false,    false};
const Desktop kMutter{"mutter", MutterCommand, nullptr, nullptr, true, true};
const Desktop kKWin{"kwin", KWinCommand, nullptr, nullptr, false, true};

// A program of the desktop with exactly this environment, its output to `output`.
pid_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& output) {
    support::Command command{argv};
    command.environment = env;
    command.output = output;
    return support::StartProgram(command);
}

std::vector<std::string> CommandLine(pid_t pid) {
    std::vector<std::string> args;
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

// The parent of a process, from /proc (0 when it is gone).
pid_t ParentOf(pid_t pid) {
    std::string parent = proctest::StatField(pid, 4);
    return parent.empty() ? 0 : pid_t(std::stol(parent));
}

// The compositor on a private runtime folder, with Xwayland on the display it chose.
class Compositor {
public:
    explicit Compositor(const Desktop& desktop) : m_runtime("wayland-runtime") {
        chmod(m_runtime.path().c_str(), 0700);
        std::vector<std::string> env = {
            "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
            "XDG_RUNTIME_DIR=" + m_runtime.path(), "HOME=" + m_runtime.path()};
        if (desktop.sessionBus) {
            const std::string bus = m_runtime / "bus";
            m_bus = Launch({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus}, env,
                           m_runtime / "bus.out");
            support::PollUntil([&] { return fs::exists(bus); }, 10s, 20ms);
            env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus);
        }
        m_out = m_runtime / "compositor.out";
        m_log = desktop.logFile ? m_runtime / desktop.logFile : m_out;
        // The compositor picks its Xwayland's display number itself, by scanning: from this test's
        // process namespace every other test's server looks stale to it, and it would take over
        // that server's socket file. It gets a /tmp of its own (its runtime folder bound back in);
        // the test's programs, in its network namespace, reach its Xwayland by the abstract socket.
        std::vector<std::string> command = {
            "unshare",
            "--mount",
            "--propagation",
            "private",
            "--",
            "sh",
            "-c",
            "cd \"$0\" && mount -t tmpfs tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix && mkdir -p \"$0\" && "
            "mount --no-canonicalize --bind . \"$0\" && cd \"$0\" && exec \"$@\"",
            m_runtime.path()};
        for (const std::string& arg : desktop.command(m_runtime.path())) command.push_back(arg);
        m_pid = Launch(command, env, m_out);
        support::PollUntil(
            [&] { return desktop.displayLine ? FromLog(desktop.displayLine) : FromXwayland(); }, 20s, 100ms);
    }
    ~Compositor() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // KWin ends with the signal's number for its code.
            const int end = support::WaitOrKill(m_pid, 10s);
            if (end != 0 && end != SIGTERM) ADD_FAILURE() << "the compositor did not end on request: " << end;
        }
        if (m_bus > 0) {
            kill(m_bus, SIGTERM);
            support::WaitOrKill(m_bus, 5s);
        }
    }
    const std::string& Display() const { return m_display; }
    const std::string& Authority() const { return m_authority; }
    std::string Runtime() const { return m_runtime.path(); }
    std::string Log() const { return ReadFile(m_out) + (m_log != m_out ? ReadFile(m_log) : ""); }

private:
    bool FromLog(const char* line) {
        std::smatch m;
        std::string log = ReadFile(m_log);
        if (!std::regex_search(log, m, std::regex(line))) return false;
        m_display = m[1];
        return true;
    }
    // The Xwayland the compositor started: its display and the authority file it checks.
    bool FromXwayland() {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            if (ParentOf(pid) != m_pid) continue;
            std::vector<std::string> args = CommandLine(pid);
            if (args.empty() || fs::path(args[0]).filename() != "Xwayland") continue;
            for (size_t i = 1; i < args.size(); ++i) {
                if (args[i].rfind(':', 0) == 0) m_display = args[i];
                if (args[i] == "-auth" && i + 1 < args.size()) m_authority = args[i + 1];
            }
            return !m_display.empty();
        }
        return false;
    }

    support::TempDir m_runtime;
    std::string m_out, m_log, m_display, m_authority;
    pid_t m_pid = -1, m_bus = -1;
};

class WaylandDesktop : public ClientTableTest<Desktop> {
protected:
    void SetUp() override {
        ClientTableTest<Desktop>::SetUp();
        if (IsSkipped()) return;
        compositor = std::make_unique<Compositor>(GetParam());
        ASSERT_FALSE(compositor->Display().empty()) << "no Xwayland came up:\n" << compositor->Log();
        // The session as a Wayland desktop gives it to its programs.
        SetEnv("XDG_RUNTIME_DIR", compositor->Runtime());
        SetEnv("WAYLAND_DISPLAY", kSocket);
        SetEnv("XDG_SESSION_TYPE", "wayland");
        SetEnv("QT_QPA_PLATFORM", nullptr);
        SetEnv("DISPLAY", compositor->Display());
        SetEnv("XAUTHORITY", compositor->Authority().empty() ? nullptr : compositor->Authority().c_str());
    }
    void TearDown() override {
        if (world && world->VeltroRunning()) {
            kill(world->VeltroPid(), SIGTERM);
            world->WaitVeltroEnd(10s);
        }
        world.reset();
        while (!env.empty()) env.pop_back();  // the latest first, so each restores what it found
        compositor.reset();
    }
    void SetEnv(const char* name, const std::string& value) { SetEnv(name, value.c_str()); }
    void SetEnv(const char* name, const char* value) {
        env.push_back(std::make_unique<support::ScopedEnv>(name, value));
    }
    std::string VeltroOut() { return ReadFile(world->Dir() + "/veltro.out"); }

    // The window's place as the X server tells it (xwininfo; xdotool counts the offset of a
    // window manager's frame twice).
    Box Place(const std::string& window) {
        std::string info;
        world->Run({"xwininfo", "-id", window}, &info);
        std::smatch x, y;
        Box box;
        box.x = box.y = -100000;
        if (std::regex_search(info, x, std::regex("Absolute upper-left X: +(-?[0-9]+)")) &&
            std::regex_search(info, y, std::regex("Absolute upper-left Y: +(-?[0-9]+)"))) {
            box.x = std::stoi(x[1]);
            box.y = std::stoi(y[1]);
        }
        return box;
    }
    // What spy reads of the main window: at `where` (when given), the main window's size, shown,
    // its chat label's text read too.
    void ExpectSpyReadsTheMainWindowAt(std::optional<Box> where) {
        auto windows = Windows();
        ASSERT_FALSE(windows.empty()) << "spy finds no window of veltro.exe" << world->Diagnosis();
        const support::SpyWindow& top = windows.front();
        EXPECT_EQ(top.depth, 0);
        EXPECT_TRUE(top.visible);
        if (where) {
            EXPECT_EQ(top.left, where->x);
            EXPECT_EQ(top.top, where->y);
        }
        EXPECT_EQ(top.right - top.left, kMainWidth);
        EXPECT_EQ(top.bottom - top.top, kMainHeight);
        const support::SpyWindow* chat = support::FindId(windows, IDC_ST_CHAT);
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->text, "在线咨询：");
        EXPECT_TRUE(chat->visible);
    }

    std::unique_ptr<Compositor> compositor;
    std::vector<std::unique_ptr<support::ScopedEnv>> env;
};

// Every desktop: others read the window; where the desktop tells its moves, the place the program
// tells is where the window manager put it.
TEST_P(WaylandDesktop, WithXwaylandTheClientIsAnXWindowOthersRead) {
    StartClient();
    ExpectSpyReadsTheMainWindowAt(GetParam().tellsMoves ? std::optional<Box>(Place(mainWindow))
                                                        : std::nullopt);
    EXPECT_EQ(Count(VeltroOut(), kWaylandNote), 0) << VeltroOut();
}

TEST_P(WaylandDesktop, WithWaylandAloneItSaysSoOnceAndRunsOn) {
    SetEnv("DISPLAY", nullptr);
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

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktop, testing::Values(kWeston, kMutter, kKWin),
                         [](const auto& info) { return std::string(info.param.name); });

// Desktops whose window manager lets a program place its windows, as the platform's do.
class PlacingDesktop : public WaylandDesktop {};

TEST_P(PlacingDesktop, TheWindowOpensCentredAndMovesByADragOfItsBackground) {
    StartClient();
    const Box screen = world->Screen();
    EXPECT_EQ(screen.width, 1280);  // the compositor's one output
    EXPECT_EQ(screen.height, 1024);
    const Box centred{(screen.width - kMainWidth) / 2, (screen.height - kMainHeight) / 2};
    Box at = Place(mainWindow);
    EXPECT_EQ(at.x, centred.x);
    EXPECT_EQ(at.y, centred.y);
    ExpectSpyReadsTheMainWindowAt(centred);

    // The title band, away from every control, as a user drags it.
    const Spot band{400, 8};
    world->Drag(at.x + band.x, at.y + band.y, at.x + band.x - 90, at.y + band.y + 70);
    const Box moved{at.x - 90, at.y + 70};
    EXPECT_TRUE(WaitUntil(
        [&] {
            Box now = Place(mainWindow);
            return now.x == moved.x && now.y == moved.y;
        },
        3s))
        << "window at " << Place(mainWindow).x << "," << Place(mainWindow).y;
    ExpectSpyReadsTheMainWindowAt(moved);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlacingDesktop, testing::Values(kMutter, kKWin),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
