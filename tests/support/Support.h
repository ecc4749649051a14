// What every test group shares: private folders and machines, whole files, polling,
// counting, and the running test's name.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUPPORT_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define SUPPORT_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SUPPORT_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define SUPPORT_THREAD_SANITIZER 1
#endif

namespace support {

using namespace std::chrono_literals;

// The sanitizer this build of the tests runs under, if any (tools/sanitize).
#ifdef SUPPORT_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#ifdef SUPPORT_THREAD_SANITIZER
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

// A fresh folder, removed with everything in it when the object goes. It lies in the system's
// temporary folder, never under the checkout, and every user may enter it (mode 0755), so
// the programs that tests start as another user can run from there whatever the checkout's
// folder is.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }
    // Leaves the folder in place when the object goes, for a person to look at.
    void Keep() { m_keep = true; }

private:
    std::string m_path;
    bool m_keep = false;
};

// Sets an environment variable (unsets it for a null value) until the object goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// A private emulated machine: a TempDir whose root/ is PLATFORM_ROOT and whose home/ (made
// here) is HOME, with XDG_CONFIG_HOME unset and, when a locale is named, LC_ALL set to it.
// The variables come back when the machine goes.
class PrivateMachine : public TempDir {
public:
    explicit PrivateMachine(const std::string& prefix = "machine", const char* locale = nullptr);
    ~PrivateMachine();

    std::string root() const { return *this / "root"; }
    std::string home() const { return *this / "home"; }

private:
    ScopedEnv m_root, m_home, m_xdg;
    std::unique_ptr<ScopedEnv> m_locale;
};

// The whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's bytes, making its missing folders; false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Asks `done` every `step` until it says yes or `limit` has passed, then once more; returns its
// last answer.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s,
               std::chrono::milliseconds step = 10ms);

// How often `needle` occurs in `text`, occurrences not overlapping.
int Count(const std::string& text, const std::string& needle);

// The running test's name as "Suite.Name", a parameterised name's slashes made "_", for the
// files and folders of a test that runs beside others of its program; "no-test" outside one.
std::string TestName();

}  // namespace support
