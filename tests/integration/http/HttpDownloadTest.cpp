// CHttpDownload on a worker thread, against a real demo_service on loopback, writing a
// real file on the emulated drive C: of a private PLATFORM_ROOT.
#include "HttpDownload.h"
#include "LogRecord.h"

#include <afx.h>

#include "HttpTestSupport.h"

#include <dirent.h>

#include <memory>
#include <mutex>

using namespace httptest;

namespace {

// The target as the updater names it, in a folder of this process's own on drive C:.
std::wstring WideTag() {
    std::string tag = ProcessTag();
    return std::wstring(tag.begin(), tag.end());
}
const std::wstring kFolder = L"C:\\Veltro" + WideTag();
const std::wstring kTargetPath = kFolder + L"\\update\\orlo.exe";
const std::wstring kMissingFolderPath = kFolder + L"\\nowhere\\orlo.exe";

fs::path DriveFolder() {
    return MachineRoot() / "drive_c" / ("Veltro" + ProcessTag());
}
fs::path TargetFile() {
    return DriveFolder() / "update" / "orlo.exe";
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        MachineRoot();
        InitLog("update");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(DriveFolder(), ec);
        fs::remove_all(WorkDir(), ec);
    }
};
const auto* g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Whether this process holds a descriptor on the file.
bool ProcessHasOpen(const fs::path& file) {
    std::error_code ec;
    fs::path wanted = fs::canonical(file, ec);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target == wanted) return true;
    }
    return false;
}

// What the hooks saw. The hooks are plain functions, as the updater's are, so they
// report through this one process-wide record.
struct HookRecord {
    struct Progress {
        uint32_t total, received;
        DWORD thread;
        uintmax_t fileSize;  // of the target, as the report came
    };
    struct Finish {
        int32_t ok;
        DWORD thread;
        bool fileStillOpen;
        uintmax_t fileSize;
    };
    std::mutex lock;
    std::vector<Progress> progress;
    std::vector<Finish> finished;
};
HookRecord g_hooks;

void OnProgress(uint32_t total, uint32_t received) {
    std::error_code ec;
    uintmax_t size = fs::file_size(TargetFile(), ec);
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    g_hooks.progress.push_back({total, received, GetCurrentThreadId(), ec ? UINTMAX_MAX : size});
}

void OnFinished(int32_t ok) {
    std::error_code ec;
    bool open = ProcessHasOpen(TargetFile());
    uintmax_t size = fs::file_size(TargetFile(), ec);
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    g_hooks.finished.push_back({ok, GetCurrentThreadId(), open, size});
}

class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_package = WorkDir() / "package.bin";
        s_service = std::make_unique<DemoService>(s_package);
    }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override {
        s_service->Reset();
        s_service->SetPackageMode("mode=ok");
        WritePackage(Pattern(300 * 1024 + 17));
        fs::remove_all(DriveFolder());
        fs::create_directories(TargetFile().parent_path());
        std::lock_guard<std::mutex> guard(g_hooks.lock);
        g_hooks.progress.clear();
        g_hooks.finished.clear();
    }

    static void WritePackage(const std::string& bytes) { WriteFile(s_package, bytes); }

    // Starts one download the way the updater does: hooks, Init, texts, then a worker thread
    // at idle priority, kept after its end for its exit code; null when none could be made.
    CWinThread* StartDownload(CHttpDownload& download, const std::wstring& url, bool init = true,
                              const std::wstring& filePath = kTargetPath) {
        download.m_pfnProgress = OnProgress;
        download.m_pfnFinished = OnFinished;
        if (init) download.Init();
        download.m_strUrl = url;
        download.m_strFilePath = filePath;
        CWinThread* thread = AfxBeginThread(CHttpDownload::DownloadThreadProc, &download,
                                            THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
        EXPECT_NE(thread, nullptr);
        if (!thread) return nullptr;
        thread->m_bAutoDelete = FALSE;
        m_workerThread = thread->m_nThreadID;
        thread->ResumeThread();
        return thread;
    }

    // Waits on the thread's handle; the thread's exit code.
    static DWORD EndOf(CWinThread* thread, DWORD waitMs) {
        if (!thread) return ~0u;
        EXPECT_EQ(WaitForSingleObject(thread->m_hThread, waitMs), WAIT_OBJECT_0);
        DWORD code = ~0u;
        GetExitCodeThread(thread->m_hThread, &code);
        delete thread;
        return code;
    }

    // One whole download; the thread's exit code.
    DWORD RunDownload(CHttpDownload& download, const std::wstring& url, bool init = true,
                      const std::wstring& filePath = kTargetPath, DWORD waitMs = 60000) {
        return EndOf(StartDownload(download, url, init, filePath), waitMs);
    }

    static fs::path s_package;
    static std::unique_ptr<DemoService> s_service;
    DWORD m_workerThread = 0;
};
fs::path DownloadTest::s_package;
std::unique_ptr<DemoService> DownloadTest::s_service;

enum class FileHolds { Package, ErrorPage, HalfPackage, Nothing, NoFile };

struct OutcomeCase {
    const char* name;
    const char* mode;    // how the service serves the package
    bool unreachable;    // use a port that refuses connections
    bool missingFolder;  // a target in a folder that does not exist
    DWORD result;
    int hook;                      // -1: no completion hook
    std::vector<std::string> log;  // the worker thread's log messages
    FileHolds file;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

const OutcomeCase kOutcomes[] = {
    {"Success", "mode=ok", false, false, 1, 1, {"下载安装包中...", "下载安装包成功"}, FileHolds::Package},
    {"NotFoundWritesThePage",
     "mode=404",
     false,
     false,
     0,
     0,
     {"下载安装包中...", "下载安装包失败"},
     FileHolds::ErrorPage},
    {"NoLengthStillSucceeds",
     "mode=nolength",
     false,
     false,
     1,
     1,
     {"下载安装包中...", "下载安装包成功"},
     FileHolds::Package},
    {"UnreachableLeavesEmptyFile",
     "mode=ok",
     true,
     false,
     0,
     -1,
     {"下载安装包中...", "Failed to get '<url>"},
     FileHolds::Nothing},
    {"CutBodyKeepsWhatArrived",
     "mode=cut",
     false,
     false,
     0,
     -1,
     {"下载安装包中...", "Failed to get '<url>"},
     FileHolds::HalfPackage},
    {"MissingFolderStartsNoTransfer", "mode=ok", false, true, 0, -1, {"打开文件失败"}, FileHolds::NoFile},
};

class DownloadOutcomeTest : public DownloadTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DownloadOutcomeTest, ResultHooksLogAndFile) {
    const OutcomeCase& c = GetParam();
    s_service->SetPackageMode(c.mode);
    ClosedPort closed;
    std::wstring url =
        c.unreachable ? closed.WideUrl("/vlt/apps/veltro.exe") : s_service->WideUrl("/vlt/apps/veltro.exe");
    LogWatch log("update");
    CHttpDownload download;
    DWORD code = RunDownload(download, url, true, c.missingFolder ? kMissingFolderPath : kTargetPath);
    DWORD worker = m_workerThread;

    EXPECT_EQ(code, c.result);
    std::vector<std::string> expectedLog;
    for (std::string line : c.log) {
        size_t at = line.find("<url>");
        if (at != std::string::npos) line.replace(at, 5, std::string(url.begin(), url.end()));
        expectedLog.push_back(line);
    }
    EXPECT_EQ(log.MessagesOf(worker), expectedLog);

    std::lock_guard<std::mutex> guard(g_hooks.lock);
    if (c.hook < 0) {
        EXPECT_TRUE(g_hooks.finished.empty());
    } else {
        ASSERT_EQ(g_hooks.finished.size(), 1u);
        const auto& f = g_hooks.finished[0];
        EXPECT_EQ(f.ok, c.hook);
        EXPECT_EQ(f.thread, worker);
        // Closed before the hook runs, and complete on disk by then.
        EXPECT_FALSE(f.fileStillOpen);
        EXPECT_EQ(f.fileSize, fs::file_size(TargetFile()));
    }
    for (const auto& p : g_hooks.progress) EXPECT_EQ(p.thread, worker);

    std::string package = ReadFile(s_package);
    switch (c.file) {
        case FileHolds::Package:
            EXPECT_TRUE(ReadFile(TargetFile()) == package);
            break;
        case FileHolds::ErrorPage:
            EXPECT_NE(ReadFile(TargetFile()).find("Not Found"), std::string::npos);
            break;
        case FileHolds::HalfPackage:
            EXPECT_TRUE(ReadFile(TargetFile()) == package.substr(0, package.size() / 2));
            break;
        case FileHolds::Nothing:
            EXPECT_TRUE(fs::exists(TargetFile()));
            EXPECT_EQ(fs::file_size(TargetFile()), 0u);
            break;
        case FileHolds::NoFile:
            EXPECT_FALSE(fs::exists(DriveFolder() / "nowhere"));
            EXPECT_TRUE(g_hooks.progress.empty());
            EXPECT_TRUE(s_service->Requests().empty());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DownloadOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// With a length the total is announced and the last report is complete; without one the
// total stays 0 throughout. The received count only grows.
struct ProgressCase {
    const char* name;
    const char* mode;
    bool lengthKnown;
};
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

const ProgressCase kProgressCases[] = {{"WithLength", "mode=ok", true},
                                       {"WithoutLength", "mode=nolength", false}};

class DownloadProgressTest : public DownloadTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(DownloadProgressTest, TotalsAndReceivedCounts) {
    const ProgressCase& c = GetParam();
    const uint32_t size = 2 * 1024 * 1024 + 5;
    WritePackage(Pattern(size));
    s_service->SetPackageMode(c.mode);
    CHttpDownload download;
    ASSERT_EQ(RunDownload(download, s_service->WideUrl("/vlt/apps/veltro.exe")), 1u);

    std::lock_guard<std::mutex> guard(g_hooks.lock);
    ASSERT_GT(g_hooks.progress.size(), 1u);
    uint32_t last = 0;
    for (const auto& p : g_hooks.progress) {
        EXPECT_GE(p.received, last);
        last = p.received;
        if (!c.lengthKnown) EXPECT_EQ(p.total, 0u);
        if (c.lengthKnown) EXPECT_TRUE(p.total == 0 || p.total == size) << p.total;
    }
    EXPECT_EQ(g_hooks.progress.back().received, size);
    EXPECT_EQ(g_hooks.progress.back().total, c.lengthKnown ? size : 0u);
    // Whatever the writes look like, the file holds everything reported as received, at
    // every report, and in the end exactly the body.
    for (const auto& p : g_hooks.progress) ASSERT_EQ(p.fileSize, p.received);
    EXPECT_TRUE(ReadFile(TargetFile()) == ReadFile(s_package));
}

INSTANTIATE_TEST_SUITE_P(Progress, DownloadProgressTest, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's percentage lives on these reports: they keep coming while the body pauses,
// not only when data arrives.
TEST_F(DownloadTest, ProgressKeepsComingWhileTheBodyPauses) {
    const uint32_t piece = 4096;
    WritePackage(Pattern(2 * piece));
    s_service->SetPackageMode("mode=slow&piece=4096&delay=2500");
    CHttpDownload download;
    ASSERT_EQ(RunDownload(download, s_service->WideUrl("/vlt/apps/veltro.exe")), 1u);
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    size_t duringPause = 0;
    for (const auto& p : g_hooks.progress) duringPause += p.received == piece ? 1 : 0;
    EXPECT_GE(duringPause, 2u);
}

// A body that stops coming: after 60 s without a byte the download gives up like any transfer
// error, without its completion hook, so the updater counts it as not complete.
TEST_F(DownloadTest, BodyThatStopsComingGivesUpAfterSixtySeconds) {
    StalledPeer peer(StalledPeer::StopsAfterPart);
    CHttpDownload download;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunDownload(download, peer.WideUrl(), true, kTargetPath, 80000), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(59));
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    EXPECT_TRUE(g_hooks.finished.empty());
    ASSERT_FALSE(g_hooks.progress.empty());
    EXPECT_EQ(g_hooks.progress.back().received, 10u);
    EXPECT_EQ(g_hooks.progress.back().total, 1000u);
}

// A length near 2^63 is beyond what a signed 64-bit count holds once it comes as a double;
// the figures are still computed (this program's copy of the download stops at a conversion
// out of range), and the received count is right.
TEST_F(DownloadTest, HugeAnnouncedLengthKeepsTheFiguresInRange) {
    StalledPeer peer(StalledPeer::AnnouncesHugeLength);
    CHttpDownload download;
    EXPECT_EQ(RunDownload(download, peer.WideUrl()), 0u);
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    ASSERT_FALSE(g_hooks.progress.empty());
    EXPECT_EQ(g_hooks.progress.back().received, 10u);
    EXPECT_TRUE(g_hooks.finished.empty());
}

// The updater's close question ends a running download before it deletes the package: the
// cancel ends the transfer within about a second although nothing arrives, closes the file
// without the completion hook, and keeps a later download from truncating the file again.
TEST_F(DownloadTest, CancelEndsAStalledTransferAndClosesTheFile) {
    StalledPeer peer(StalledPeer::StopsAfterPart);
    CHttpDownload download;
    CWinThread* thread = StartDownload(download, peer.WideUrl());
    ASSERT_NE(thread, nullptr);
    auto partArrived = [] {
        std::lock_guard<std::mutex> guard(g_hooks.lock);
        return !g_hooks.progress.empty() && g_hooks.progress.back().received == 10;
    };
    for (int i = 0; i < 1000 && !partArrived(); ++i) Sleep(10);
    // No early return while the thread still uses the object: the cancel below ends it anyway.
    EXPECT_TRUE(partArrived());
    EXPECT_TRUE(ProcessHasOpen(TargetFile()));

    auto cancelled = std::chrono::steady_clock::now();
    download.Cancel();
    EXPECT_EQ(EndOf(thread, 5000), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(3));
    EXPECT_FALSE(ProcessHasOpen(TargetFile()));
    EXPECT_EQ(ReadFile(TargetFile()).size(), 10u) << "what arrived stays until the caller deletes it";
    {
        std::lock_guard<std::mutex> guard(g_hooks.lock);
        EXPECT_TRUE(g_hooks.finished.empty());
    }

    // Once cancelled, the object starts no transfer and leaves the file alone.
    download.Init();
    download.m_strUrl = s_service->WideUrl("/vlt/apps/veltro.exe");
    EXPECT_EQ(download.Download(), 0);
    EXPECT_EQ(ReadFile(TargetFile()).size(), 10u);
    EXPECT_TRUE(s_service->Requests().empty());
    EXPECT_TRUE(DeleteFileW(kTargetPath.c_str()));
}

TEST_F(DownloadTest, SecondDownloadTruncatesTheFile) {
    CHttpDownload download;
    ASSERT_EQ(RunDownload(download, s_service->WideUrl("/vlt/apps/veltro.exe")), 1u);
    ASSERT_EQ(fs::file_size(TargetFile()), 300u * 1024 + 17);

    std::string smaller = Pattern(1000).substr(500);
    WritePackage(smaller);
    // The same object again, as the updater's retry does: hooks, Init, texts, new thread.
    ASSERT_EQ(RunDownload(download, s_service->WideUrl("/vlt/apps/veltro.exe")), 1u);
    EXPECT_TRUE(ReadFile(TargetFile()) == smaller);
    EXPECT_EQ(s_service->Requests().size(), 2u);
}

TEST_F(DownloadTest, WithoutHandleDoesNothing) {
    LogWatch log("update");
    CHttpDownload download;  // no Init
    EXPECT_EQ(RunDownload(download, s_service->WideUrl("/vlt/apps/veltro.exe"), false), 0u);
    EXPECT_TRUE(log.MessagesOf(m_workerThread).empty());
    EXPECT_FALSE(fs::exists(TargetFile()));
    EXPECT_TRUE(s_service->Requests().empty());
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    EXPECT_TRUE(g_hooks.progress.empty());
    EXPECT_TRUE(g_hooks.finished.empty());
}

}  // namespace

namespace {

TEST_F(DownloadTest, HooksLeftNullAreSkipped) {
    CHttpDownload download;
    download.Init();
    download.m_strUrl = s_service->WideUrl("/vlt/apps/veltro.exe");
    download.m_strFilePath = kTargetPath;
    EXPECT_EQ(download.Download(), 1);
    EXPECT_TRUE(ReadFile(TargetFile()) == ReadFile(s_package));
}

// The updater's silent retry: the completion hook of one download starts the next one on
// the same object (Init again, a new worker thread) while the finishing thread returns.
CHttpDownload* g_retryObject = nullptr;
CWinThread* g_retryThread = nullptr;
std::wstring g_retryUrl;
int g_retryFinishes = 0;

void OnFinishedRetry(int32_t ok) {
    OnFinished(ok);
    if (++g_retryFinishes > 1) return;
    g_retryObject->m_pfnProgress = OnProgress;
    g_retryObject->m_pfnFinished = OnFinishedRetry;
    g_retryObject->Init();
    g_retryObject->m_strUrl = g_retryUrl;
    g_retryObject->m_strFilePath = kTargetPath;
    g_retryThread = AfxBeginThread(CHttpDownload::DownloadThreadProc, g_retryObject, THREAD_PRIORITY_IDLE, 0,
                                   CREATE_SUSPENDED);
    if (!g_retryThread) return;
    g_retryThread->m_bAutoDelete = FALSE;
    g_retryThread->ResumeThread();
}

TEST_F(DownloadTest, CompletionHookStartsTheNextDownload) {
    CHttpDownload download;
    g_retryObject = &download;
    g_retryUrl = s_service->WideUrl("/vlt/apps/veltro.exe");
    download.m_pfnProgress = OnProgress;
    download.m_pfnFinished = OnFinishedRetry;
    download.Init();
    // The first fetch fails with an error page, the retry fetches the package.
    download.m_strUrl = s_service->WideUrl("/test/404");
    download.m_strFilePath = kTargetPath;
    CWinThread* first = AfxBeginThread(CHttpDownload::DownloadThreadProc, &download, THREAD_PRIORITY_IDLE, 0,
                                       CREATE_SUSPENDED);
    ASSERT_NE(first, nullptr);
    first->m_bAutoDelete = FALSE;
    first->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(first->m_hThread, 60000), WAIT_OBJECT_0);
    delete first;
    ASSERT_NE(g_retryThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(g_retryThread->m_hThread, 60000), WAIT_OBJECT_0);
    DWORD code = ~0u;
    GetExitCodeThread(g_retryThread->m_hThread, &code);
    delete g_retryThread;

    EXPECT_EQ(code, 1u);
    std::lock_guard<std::mutex> guard(g_hooks.lock);
    ASSERT_EQ(g_hooks.finished.size(), 2u);
    EXPECT_EQ(g_hooks.finished[0].ok, 0);
    EXPECT_EQ(g_hooks.finished[1].ok, 1);
    EXPECT_NE(g_hooks.finished[0].thread, g_hooks.finished[1].thread);
    EXPECT_TRUE(ReadFile(TargetFile()) == ReadFile(s_package));
}

}  // namespace
