#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "Probe.h"
#include "TempWorld.h"

namespace {

HANDLE Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

TEST(PathMapping, MapsPlatformPathsToLinuxAndBack) {
    TempWorld world;
    const std::string root = standin::PlatformRoot();
    struct Row {
        const wchar_t* platform;
        std::string linux;
    } rows[] = {
        {L"C:\\Program Files\\X\\bin\\tovik.exe", root + "/drive_c/Program Files/X/bin/tovik.exe"},
        {L"c:\\log.txt", root + "/drive_c/log.txt"},
        {L"D:\\App\\", root + "/drive_d/App/"},
        {L"C:", root + "/drive_c"},
        // A drive path never leaves its drive, as ".." at the root stays there.
        {L"C:\\..\\..\\etc\\passwd", root + "/drive_c/etc/passwd"},
        {L"C:\\a\\.\\b\\..\\\\c\\", root + "/drive_c/a/c/"},
        {L"\\tmp\\a b\\更新.txt", "/tmp/a b/更新.txt"},
        {L"relative\\name", "relative/name"},
        {L"/already/linux", "/already/linux"},
    };
    for (const Row& r : rows) EXPECT_EQ(standin::ToLinuxPath(r.platform), r.linux) << r.linux;
    EXPECT_EQ(standin::FromLinuxPath("/home/u/.config/orlo/update.ini"),
              L"\\home\\u\\.config\\orlo\\update.ini");
    EXPECT_EQ(standin::ToLinuxPath(standin::FromLinuxPath("/x/更新/y").c_str()), "/x/更新/y");
}

TEST(PathMapping, PlatformRootComesFromTheEnvironmentWithAFixedDefault) {
    TempWorld world;
    setenv("PLATFORM_ROOT", "/some/where//", 1);
    EXPECT_EQ(standin::PlatformRoot(), "/some/where");
    unsetenv("PLATFORM_ROOT");
    EXPECT_EQ(standin::PlatformRoot(), "/var/lib/platform-standin");
}

TEST(PathMapping, DriveCExistsOnTheEmulatedMachine) {
    TempWorld world;
    HANDLE h = Open(L"C:\\log.txt", W, SRW, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    ASSERT_TRUE(WriteFile(h, "x\r\n", 3, &n, nullptr));
    CloseHandle(h);
    EXPECT_EQ(TempWorld::Read(world.Linux("root/drive_c/log.txt")), "x\r\n");
    // Other drives exist only when their folder does.
    EXPECT_EQ(Open(L"D:\\log.txt", W, SRW, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

struct DispositionRow {
    const char* name;
    bool exists;
    DWORD disposition;
    bool opens;
    DWORD error;  // last error after the call
    const char* contentAfter;
};

void PrintTo(const DispositionRow& r, std::ostream* os) {
    *os << r.name;
}

class Disposition : public ::testing::TestWithParam<DispositionRow> {};

TEST_P(Disposition, OpensCreatesOrRefusesAsThePlatform) {
    const DispositionRow& r = GetParam();
    TempWorld world;
    if (r.exists) TempWorld::Write(world.Linux("f.txt"), "old");
    SetLastError(12345);
    HANDLE h = Open(world.Platform("f.txt"), RW, 0, r.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.opens);
    EXPECT_EQ(GetLastError(), r.error);
    if (h != INVALID_HANDLE_VALUE) EXPECT_TRUE(CloseHandle(h));
    if (r.contentAfter)
        EXPECT_EQ(TempWorld::Read(world.Linux("f.txt")), r.contentAfter);
    else
        EXPECT_FALSE(TempWorld::Exists(world.Linux("f.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Disposition,
    ::testing::Values(
        DispositionRow{"create_new_fresh", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
        DispositionRow{"create_new_existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        DispositionRow{"create_always_fresh", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        DispositionRow{"create_always_existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        DispositionRow{"open_existing_missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        DispositionRow{"open_existing", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        DispositionRow{"open_always_fresh", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        DispositionRow{"open_always_existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        DispositionRow{"truncate_existing", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        DispositionRow{"truncate_missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr}),
    [](const ::testing::TestParamInfo<DispositionRow>& i) { return std::string(i.param.name); });

TEST(CreateFile, NamesTheMissingPartInItsError) {
    TempWorld world;
    EXPECT_EQ(Open(world.Platform("no/such/f.txt"), R, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Open(world.Platform("no/f.txt"), W, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Open(L"", R, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder is not a file.
    EXPECT_EQ(Open(world.Platform("home"), R, SRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(FileHandle, ReadsWritesAndMovesThePointer) {
    TempWorld world;
    HANDLE h = Open(world.Platform("f.bin"), RW, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[32] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 4u);
    LONG high = 1;  // 4 GiB + 1: beyond any 32-bit position
    EXPECT_EQ(SetFilePointer(h, 1, &high, FILE_BEGIN), 1u);
    EXPECT_EQ(high, 1);

    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), 131u);  // ERROR_NEGATIVE_SEEK
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The failed moves left the pointer alone.
    LONG zero = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &zero, FILE_CURRENT), 1u);
    EXPECT_EQ(zero, 1);

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileHandle, RefusesWhatItsAccessDoesNotAllow) {
    TempWorld world;
    TempWorld::Write(world.Linux("f.txt"), "abc");
    HANDLE r = Open(world.Platform("f.txt"), R, SRW, OPEN_EXISTING);
    HANDLE w = Open(world.Platform("f.txt"), W, SRW, OPEN_EXISTING);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    DWORD n;
    char c;
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(r);
    CloseHandle(w);
}

TEST(FileHandle, AppendOnlyWritesLandAtTheEndWhateverThePointer) {
    TempWorld world;
    TempWorld::Write(world.Linux("log.txt"), "first\r\n");
    HANDLE append = Open(world.Platform("log.txt"), FILE_APPEND_DATA, SRW, OPEN_ALWAYS);
    HANDLE other = Open(world.Platform("log.txt"), W, SRW, OPEN_EXISTING);
    ASSERT_NE(append, INVALID_HANDLE_VALUE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // Another writer makes the file longer; the append handle's pointer is still at 0.
    SetFilePointer(other, 0, nullptr, FILE_END);
    ASSERT_TRUE(WriteFile(other, "second\r\n", 8, &n, nullptr));
    SetFilePointer(append, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(append, "third\r\n", 7, &n, nullptr));
    EXPECT_EQ(n, 7u);
    char c;
    EXPECT_FALSE(ReadFile(append, &c, 1, &n, nullptr)) << "append-only is no read access";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(append);
    CloseHandle(other);
    EXPECT_EQ(TempWorld::Read(world.Linux("log.txt")), "first\r\nsecond\r\nthird\r\n");
    // An append-only handle asks for write access, so a reader that shares no writing
    // keeps it out.
    HANDLE reader = Open(world.Platform("log.txt"), R, SR, OPEN_EXISTING);
    EXPECT_EQ(Open(world.Platform("log.txt"), FILE_APPEND_DATA, SRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(reader);
}

// Sharing: an open succeeds only when it shares every access the others have and every
// other open shares the access it asks for.
struct ShareRow {
    const char* name;
    DWORD heldAccess, heldShare, access, share;
    bool opens;
};

void PrintTo(const ShareRow& r, std::ostream* os) {
    *os << r.name;
}

const ShareRow kShareRows[] = {
    {"readers_sharing_read", R, SR, R, SR, true},
    {"writer_where_only_read_is_shared", R, SR, W, SRW, false},
    {"reader_not_sharing_an_existing_write", W, SRW, R, SR, false},
    {"two_log_writers", W, SRW, W, SRW, true},
    {"reader_of_an_exclusive_file", R, 0, R, SRW, false},
    {"read_write_both_sharing_all", RW, SRW, RW, SRW, true},
    {"writer_beside_a_reader_sharing_write", R, SRW, W, SRW, true},
    {"exclusive_beside_a_reader", R, SRW, RW, 0, false},
};

class Sharing : public ::testing::TestWithParam<ShareRow> {};

TEST_P(Sharing, WithinOneProcess) {
    const ShareRow& r = GetParam();
    TempWorld world;
    std::wstring path = world.Platform("shared.txt");
    HANDLE held = Open(path, r.heldAccess, r.heldShare, OPEN_ALWAYS);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE h = Open(path, r.access, r.share, OPEN_EXISTING);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.opens);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    else
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    // Once the holder is gone anything opens.
    h = Open(path, r.access, r.share, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_P(Sharing, AgainstAnotherProcess) {
    const ShareRow& r = GetParam();
    TempWorld world;
    std::string path = world.Linux("shared.txt");
    Probe holder({"hold", path, std::to_string(r.heldAccess), std::to_string(r.heldShare),
                  std::to_string(OPEN_ALWAYS)});
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(holder.ReadLine(), "open");
    HANDLE h = Open(world.Platform("shared.txt"), r.access, r.share, OPEN_EXISTING);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.opens);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    else
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

INSTANTIATE_TEST_SUITE_P(Rows, Sharing, ::testing::ValuesIn(kShareRows),
                         [](const ::testing::TestParamInfo<ShareRow>& i) {
                             return std::string(i.param.name);
                         });

// fopen_s streams keep to the sharing of the handles already open.
struct StreamShareRow {
    const char* name;
    DWORD heldAccess, heldShare;  // a handle already open
    const char* mode;
    int result;  // of fopen_s
};

void PrintTo(const StreamShareRow& r, std::ostream* os) {
    *os << r.name;
}

const StreamShareRow kStreamShareRows[] = {
    {"reader_beside_a_reader_sharing_read", R, SR, "rb", 0},
    {"writer_beside_a_reader_sharing_read", R, SR, "wb+", EACCES},
    {"appender_beside_an_exclusive_reader", R, 0, "ab", EACCES},
    {"reader_beside_an_exclusive_writer", W, 0, "rb", EACCES},
    // The stream shares nothing but reading, so it cannot join a handle that writes.
    {"writer_beside_a_writer_sharing_all", W, SRW, "wb+", EACCES},
    {"reader_beside_a_writer_sharing_all", W, SRW, "rb", EACCES},
    {"reader_beside_a_reader_sharing_all", R, SRW, "rb", 0},
    {"writer_beside_a_reader_sharing_all", R, SRW, "wb+", EACCES},
};

class StreamSharing : public ::testing::TestWithParam<StreamShareRow> {};

TEST_P(StreamSharing, KeepsToTheSharingOfOpenHandles) {
    const StreamShareRow& r = GetParam();
    TempWorld world;
    TempWorld::Write(world.Linux("package.exe"), "keep");
    std::string ansi = standin::ToUtf8(world.Platform("package.exe"));
    HANDLE held = Open(world.Platform("package.exe"), r.heldAccess, r.heldShare, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FILE* f = nullptr;
    EXPECT_EQ(fopen_s(&f, ansi.c_str(), r.mode), r.result);
    EXPECT_EQ(f != nullptr, r.result == 0);
    if (f) fclose(f);
    if (r.result != 0)
        EXPECT_EQ(TempWorld::Read(world.Linux("package.exe")), "keep") << "a refused open leaves the content";
    CloseHandle(held);
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamSharing, ::testing::ValuesIn(kStreamShareRows),
                         [](const ::testing::TestParamInfo<StreamShareRow>& i) {
                             return std::string(i.param.name);
                         });

// While a stream is open it refuses other openers as the platform's run-time does: a reading
// stream lets others only read, a writing one lets no one in, and none lets the file be deleted.
struct StreamHeldRow {
    const char* name;
    const char* mode;                   // of the stream that holds the file
    bool reader, writer, streamReader;  // whether each newcomer gets in (a delete never does)
};

void PrintTo(const StreamHeldRow& r, std::ostream* os) {
    *os << r.name;
}

const StreamHeldRow kStreamHeldRows[] = {
    {"reading", "rb", true, false, true},
    {"reading_and_writing", "r+b", false, false, false},
    {"writing_a_new_file", "wb+", false, false, false},
    {"appending", "ab", false, false, false},
};

class StreamHeld : public ::testing::TestWithParam<StreamHeldRow> {};

TEST_P(StreamHeld, RefusesOtherOpenersUntilItIsClosed) {
    const StreamHeldRow& r = GetParam();
    TempWorld world;
    TempWorld::Write(world.Linux("package.exe"), "keep");
    std::wstring path = world.Platform("package.exe");
    std::string ansi = standin::ToUtf8(path);
    FILE* held = nullptr;
    ASSERT_EQ(fopen_s(&held, ansi.c_str(), r.mode), 0);

    // Every newcomer shares all it can, so only the stream's own refusal keeps it out.
    HANDLE h = Open(path, R, SRW | FILE_SHARE_DELETE, OPEN_EXISTING);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.reader) << "a reader";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = Open(path, W, SRW | FILE_SHARE_DELETE, OPEN_EXISTING);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.writer) << "a writer";
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    else
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    FILE* other = nullptr;
    EXPECT_EQ(fopen_s(&other, ansi.c_str(), "rb"), r.streamReader ? 0 : EACCES) << "a reading stream";
    if (other) fclose(other);
    EXPECT_FALSE(DeleteFileW(path.c_str())) << "a delete";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(TempWorld::Exists(world.Linux("package.exe")));

    fclose(held);
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "a closed stream holds nothing";
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamHeld, ::testing::ValuesIn(kStreamHeldRows),
                         [](const ::testing::TestParamInfo<StreamHeldRow>& i) {
                             return std::string(i.param.name);
                         });

TEST(SharingAcrossProcesses, ARefusedCreateAlwaysLeavesTheContent) {
    TempWorld world;
    TempWorld::Write(world.Linux("keep.txt"), "precious");
    Probe holder({"hold", world.Linux("keep.txt"), std::to_string(R), std::to_string(SR),
                  std::to_string(OPEN_EXISTING)});
    ASSERT_EQ(holder.ReadLine(), "open");
    EXPECT_EQ(Open(world.Platform("keep.txt"), W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(TempWorld::Read(world.Linux("keep.txt")), "precious");
}

TEST(SharingAcrossProcesses, AKilledHolderReleasesTheFile) {
    TempWorld world;
    Probe holder({"hold", world.Linux("x.txt"), std::to_string(RW), "0", std::to_string(CREATE_ALWAYS)});
    ASSERT_EQ(holder.ReadLine(), "open");
    EXPECT_EQ(Open(world.Platform("x.txt"), R, SRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    holder.Kill();
    HANDLE h = Open(world.Platform("x.txt"), R, SRW, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST(SharingAcrossProcesses, TheSecondProcessSeesOurHandle) {
    TempWorld world;
    HANDLE h = Open(world.Platform("mine.txt"), W, SR, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Probe other({"hold", world.Linux("mine.txt"), std::to_string(W), std::to_string(SRW),
                 std::to_string(OPEN_EXISTING)});
    EXPECT_EQ(other.ReadLine(), "error 32");
    CloseHandle(h);
}

TEST(SharingAcrossProcesses, DeleteNeedsTheDeleteShare) {
    TempWorld world;
    {
        Probe holder({"hold", world.Linux("d.txt"), std::to_string(R), std::to_string(SRW),
                      std::to_string(CREATE_ALWAYS)});
        ASSERT_EQ(holder.ReadLine(), "open");
        EXPECT_FALSE(DeleteFileW(world.Platform("d.txt").c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_TRUE(TempWorld::Exists(world.Linux("d.txt")));
    }
    Probe holder({"hold", world.Linux("d.txt"), std::to_string(R), std::to_string(SRW | FILE_SHARE_DELETE),
                  std::to_string(OPEN_EXISTING)});
    ASSERT_EQ(holder.ReadLine(), "open");
    EXPECT_TRUE(DeleteFileW(world.Platform("d.txt").c_str()));
    EXPECT_FALSE(TempWorld::Exists(world.Linux("d.txt")));
}

TEST(ModuleFileName, IsTheProgramInThePlatformForm) {
    char link[4096];
    ssize_t n = readlink("/proc/self/exe", link, sizeof link);
    ASSERT_GT(n, 0);
    std::wstring expected = standin::FromLinuxPath(std::string(link, static_cast<size_t>(n)));
    wchar_t buf[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, MAX_PATH), expected.size());
    EXPECT_EQ(std::wstring(buf), expected);
    EXPECT_EQ(expected.find(L'/'), std::wstring::npos);

    // Too small: cut to size-1 plus terminator, the size returned, the error set.
    wchar_t small[5];
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small), expected.substr(0, 4));
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

namespace {
// A private copy of the probe program, for tests that replace or overwrite it.
std::string CopyOfProbe(const TempWorld& world) {
    std::string copy = world.Linux("probe-copy.exe");
    TempWorld::Write(copy, TempWorld::Read(PROBE_PATH));
    chmod(copy.c_str(), 0755);
    return copy;
}
}  // namespace

TEST(ModuleFileName, SurvivesTheProgramFileBeingDeleted) {
    // An updated program keeps running from a deleted file; it must still name its path.
    TempWorld world;
    std::string copy = CopyOfProbe(world);
    Probe running({"module"}, {}, copy);
    ASSERT_EQ(running.ReadLine(), "ready");
    unlink(copy.c_str());
    running.WriteLine("");
    std::string expected;
    for (wchar_t c : standin::FromLinuxPath(copy)) expected += c < 0x80 ? static_cast<char>(c) : '?';
    EXPECT_EQ(running.ReadLine(), expected);
}

TEST(CopyFile, RefusesToOverwriteARunningProgram) {
    TempWorld world;
    std::string copy = CopyOfProbe(world);
    TempWorld::Write(world.Linux("other.exe"), "replacement");
    Probe running({"module"}, {}, copy);
    ASSERT_EQ(running.ReadLine(), "ready");
    EXPECT_FALSE(
        CopyFileW(world.Platform("other.exe").c_str(), world.Platform("probe-copy.exe").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    running.WriteLine("");
    running.Finish();
    EXPECT_TRUE(
        CopyFileW(world.Platform("other.exe").c_str(), world.Platform("probe-copy.exe").c_str(), FALSE));
}

TEST(SharingAcrossProcesses, ExclusiveOpensSerialiseRacingProcesses) {
    // Read-add-write cycles under exclusive handles lose no update only if no two
    // processes ever hold the file at once.
    TempWorld world;
    const int kProcesses = 6, kTimes = 1000;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < kProcesses; ++i)
        probes.push_back(std::make_unique<Probe>(
            std::vector<std::string>{"increment", world.Linux("counter"), std::to_string(kTimes)}));
    int refused = 0;
    for (auto& p : probes) {
        std::string line = p->ReadLine();
        ASSERT_EQ(line.rfind("done ", 0), 0u) << line;
        refused += std::stoi(line.substr(5));
    }
    EXPECT_EQ(TempWorld::Read(world.Linux("counter")), std::to_string(kProcesses * kTimes));
    EXPECT_GT(refused, 0) << "the processes never met";
}

// A writing stream starts from an empty file marked as just modified, whether the file was
// missing, empty or full; an empty one is not truncated again, which must not show.
struct StreamTruncateRow {
    const char* name;
    const char* before;  // null: no file
};

void PrintTo(const StreamTruncateRow& r, std::ostream* os) {
    *os << r.name;
}

class StreamTruncate : public ::testing::TestWithParam<StreamTruncateRow> {};

TEST_P(StreamTruncate, WritingStreamEmptiesAndMarksTheFileModified) {
    const StreamTruncateRow& r = GetParam();
    TempWorld world;
    std::string path = world.Linux("package.exe");
    const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
    if (r.before) {
        TempWorld::Write(path, r.before);
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    }
    FILE* f = nullptr;
    ASSERT_EQ(fopen_s(&f, standin::ToUtf8(world.Platform("package.exe")).c_str(), "wb+"), 0);
    struct stat st;
    ASSERT_EQ(fstat(fileno(f), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_GT(st.st_mtim.tv_sec, old[1].tv_sec);
    EXPECT_GT(st.st_ctim.tv_sec, old[1].tv_sec);
    if (r.before) EXPECT_EQ(st.st_atim.tv_sec, old[0].tv_sec) << "reading time left alone";
    ASSERT_EQ(fwrite("new", 1, 3, f), 3u);
    fclose(f);
    EXPECT_EQ(TempWorld::Read(path), "new");
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamTruncate,
                         ::testing::Values(StreamTruncateRow{"missing", nullptr},
                                           StreamTruncateRow{"empty", ""},
                                           StreamTruncateRow{"full", "old package"}),
                         [](const ::testing::TestParamInfo<StreamTruncateRow>& i) {
                             return std::string(i.param.name);
                         });
