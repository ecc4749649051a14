// The desktop world every end-to-end test stands in, which the client's and the updater's
// worlds extend: a private machine in a folder of its own, the programs started in it (ended
// with it), the demo web service on 127.0.0.1:80 and what it recorded, a user's mouse and
// keyboard on the X display, and pictures of the screen; and the fixture that makes one
// world for each test.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Programs.h"
#include "Support.h"

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Box = support::WindowBox;
using support::Count;
using support::Exists;
using support::Exit;
using support::InPrivateNamespaces;
using support::ReadFile;
using support::TestName;

// Polls until `ready` is true or the time is up; returns the last answer. Every poll of a
// world runs programs (xdotool, spy), so the step is coarse.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
                      std::chrono::milliseconds step = 100ms) {
    return support::PollUntil(ready, limit, step);
}

// The ids of every process this program can see.
std::vector<pid_t> VisibleProcesses();

// Reaps the zombies of processes that no world started: as the first process of its
// namespaces a test program inherits every orphan (the product's programs, the service), and
// their zombies would linger in the process list. What a world started it waits for itself.
void ReapOrphans();

// A picture file, read as RGB pixels when first asked; a picture that cannot be read fails
// the test.
class Shot {
public:
    Shot() = default;
    explicit Shot(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }
    // 0xRRGGBB; 0 outside.
    unsigned At(int x, int y) const;

private:
    void Load() const;

    std::string m_path;
    mutable bool m_loaded = false;
    mutable int m_width = 0, m_height = 0;
    mutable std::vector<unsigned char> m_rgb;
};

class DesktopWorld {
public:
    // A fresh folder /tmp/<kind>-<name>-XXXXXX that every user may enter: not in the build
    // tree, since a desktop user other than the test's runs programs from it and the checkout
    // may lie where that user cannot enter. Pictures of the screen go to the folder `pictures`.
    // The folder is removed with the world, and kept (and named on standard error) when the
    // test failed.
    DesktopWorld(const std::string& kind, const std::string& name, std::string pictures);
    virtual ~DesktopWorld();
    DesktopWorld(const DesktopWorld&) = delete;
    DesktopWorld& operator=(const DesktopWorld&) = delete;

    std::string Dir() const { return m_dir; }
    // The name it was made with (the test's).
    const std::string& Name() const { return m_name; }

    // Runs a command in the world's environment and waits for its end; no helper may hold a
    // test up for good, so after 30 s it is ended and counts as failed. Returns its status
    // (WaitOrKill's) and what it wrote to its standard output and error.
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr);
    // Runs a program of the world (for example a second copy of the program under test) and
    // waits at most `limit` for its end; one that runs on is ended with the world.
    // closedStderr: standard error is a pipe whose reader has gone.
    Exit RunFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                bool closedStderr = false);
    // Starts a program of the world in the background; ended with the world.
    pid_t StartProgram(const std::vector<std::string>& argv);

    // The demo web service: stopped (SIGTERM) and waited for.
    void StopService();
    // "GET <target>" lines the service recorded, in order, since the last MarkRequests (all
    // when there was none), those starting with `prefix` only; a browser's own icon requests
    // are left out.
    std::vector<std::string> Requests(const std::string& prefix = "") const;
    // Every line it recorded, the icon requests left out.
    std::vector<std::string> AllRequests() const;
    void MarkRequests();
    // How many of the lines since the mark are `line`.
    int RequestCount(const std::string& line) const;

    // The X display: a window's place, the screen's size, and a user's input. Input goes to
    // the display as real events (xdotool).
    Box Geometry(const std::string& window);
    Box Screen();
    // Moves the pointer there and gives it 150 ms.
    void MoveTo(int x, int y);
    // Moves the pointer there and clicks; returns at once, for tests that time what follows.
    void ClickAt(int x, int y, int button = 1);
    // A left click there, then 200 ms for the program to take it.
    void Click(int x, int y);
    // Presses the left button at one point, moves to the other in five steps and lets go there.
    void Drag(int fromX, int fromY, int toX, int toY);
    // A key or chord by its xdotool name ("Return", "ctrl+a") to the window that has the
    // focus, then 300 ms for the program to take it.
    void Key(const std::string& keys);
    // Focuses `window` and sends it the key; returns at once, for tests that time what
    // follows. There is no window manager to activate windows, so the focus is set directly.
    void KeyTo(const std::string& window, const std::string& keys);
    // Types the text as keys (60 ms apart) to the window that has the focus, then 200 ms.
    void Type(const std::string& utf8);
    // Saves a picture of the screen as <pictures>/<world's name>.<name>.png.
    Shot Screenshot(const std::string& name);

    // What a failed wait needs to be understood.
    virtual std::string Diagnosis() = 0;

protected:
    // The world's environment: the test's, with the machine's folders (PLATFORM_ROOT, HOME,
    // XDG_CONFIG_HOME), the world's tools/ first on PATH, UTF-8 text, the test's locale
    // (CTest runs some tests again under others), and no desktop session's bus.
    virtual std::map<std::string, std::string> Environment() const;
    // Starts a program of the world with its output appended to `output`; ended with the world.
    pid_t Start(const std::vector<std::string>& argv, const std::string& output, bool closedStderr = false);
    // Waits at most `limit` for the end of a program the world started; an ended one is reaped
    // and no longer the world's to end.
    Exit WaitEnd(pid_t pid, std::chrono::milliseconds limit);
    // A program the test started itself (with support::StartProgram), ended with the world.
    void Adopt(pid_t pid);
    // Leaves an ended program of the world (reaped by the caller) out of what the world ends.
    void Forget(pid_t pid);
    // Ends what the world started, by id, the latest first.
    void EndStarted();
    const std::vector<pid_t>& Started() const { return m_started; }
    // demo_service on 127.0.0.1:80 recording the requests, with these options.
    void StartDemoService(const std::vector<std::string>& options);
    // Asks the demo service's test address /_testbed/<target>; throws when it refuses.
    void TellService(const std::string& target);

private:
    std::string m_dir, m_name, m_pictures;
    std::vector<pid_t> m_started;
    pid_t m_service = -1;
    size_t m_requestMark = 0;
};

// The fixture of a test in a desktop world: a fresh world named after the test. The tests
// skip outside the private namespaces (they need root for them).
template <class TheWorld, class Base = testing::Test>
class DesktopTest : public Base {
protected:
    void SetUp() override {
        if (!InPrivateNamespaces())
            GTEST_SKIP() << "needs root: every test program runs in its own network and process namespaces";
        world = std::make_unique<TheWorld>(TestName());
    }
    std::unique_ptr<TheWorld> world;
};

}  // namespace e2e
