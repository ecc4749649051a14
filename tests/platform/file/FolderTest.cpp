#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "TempWorld.h"

TEST(Attributes, TellFoldersFilesAndMissingPaths) {
    TempWorld world;
    TempWorld::Write(world.Linux("f.txt"), "x");
    TempWorld::Write(world.Linux("ro.txt"), "x");
    chmod(world.Linux("ro.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(world.Platform("home").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(world.Platform("f.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(world.Platform("ro.txt").c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(world.Platform("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(world.Platform("no/thing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Folders, CreateDirectoryMakesOneLevel) {
    TempWorld world;
    EXPECT_TRUE(CreateDirectoryW(world.Platform("a").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(world.Platform("a").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(world.Platform("b/c").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Folders, DeleteFileRemovesFilesOnly) {
    TempWorld world;
    TempWorld::Write(world.Linux("f"), "x");
    EXPECT_TRUE(DeleteFileW(world.Platform("f").c_str()));
    EXPECT_FALSE(TempWorld::Exists(world.Linux("f")));
    EXPECT_FALSE(DeleteFileW(world.Platform("f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(world.Platform("home").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(Folders, CopyFileHonoursFailIfExistsAndKeepsModeAndTime) {
    TempWorld world;
    TempWorld::Write(world.Linux("prog.exe"), "new program");
    chmod(world.Linux("prog.exe").c_str(), 0750);
    struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    utimensat(AT_FDCWD, world.Linux("prog.exe").c_str(), times, 0);
    TempWorld::Write(world.Linux("old.exe"), "old");

    EXPECT_FALSE(CopyFileW(world.Platform("prog.exe").c_str(), world.Platform("old.exe").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(TempWorld::Read(world.Linux("old.exe")), "old");

    EXPECT_TRUE(CopyFileW(world.Platform("prog.exe").c_str(), world.Platform("old.exe").c_str(), FALSE));
    EXPECT_EQ(TempWorld::Read(world.Linux("old.exe")), "new program");
    EXPECT_TRUE(CopyFileW(world.Platform("prog.exe").c_str(), world.Platform("backup.exe").c_str(), TRUE));
    struct stat st;
    ASSERT_EQ(stat(world.Linux("backup.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);

    EXPECT_FALSE(CopyFileW(world.Platform("none").c_str(), world.Platform("x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CopyFileW(world.Platform("prog.exe").c_str(), world.Platform("no/x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

namespace {
std::vector<std::wstring> List(const std::wstring& pattern, DWORD* error = nullptr) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return names;
    }
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    if (error) *error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return names;
}
}  // namespace

TEST(Find, ListsDotsFirstThenMatchingNames) {
    TempWorld world;
    mkdir(world.Linux("d").c_str(), 0755);
    mkdir(world.Linux("d/sub").c_str(), 0755);
    TempWorld::Write(world.Linux("d/b.txt"), "12345");
    TempWorld::Write(world.Linux("d/a.log"), "");
    TempWorld::Write(world.Linux("d/noext"), "");
    std::wstring d = world.Platform("d") + L"\\";
    DWORD error = 0;
    EXPECT_EQ(List(d + L"*", &error),
              (std::vector<std::wstring>{L".", L"..", L"a.log", L"b.txt", L"noext", L"sub"}));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(List(d + L"*.*").size(), 6u);
    EXPECT_EQ(List(d + L"*.txt"), (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_EQ(List(d + L"?.log"), (std::vector<std::wstring>{L"a.log"}));
    EXPECT_EQ(List(d + L"*t*"), (std::vector<std::wstring>{L"b.txt", L"noext"}));
    EXPECT_EQ(List(d + L"b.txt"), (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_EQ(List(d + L"B.TXT"), (std::vector<std::wstring>{}));  // names are case-sensitive here

    EXPECT_TRUE(List(d + L"*.exe", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(List(world.Platform("missing") + L"\\*", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((d + L"b.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);
    h = FindFirstFileW((d + L"sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);
    EXPECT_FALSE(FindClose(h));
}
