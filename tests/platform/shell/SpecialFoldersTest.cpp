// The shell's special folders and its folder creation.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "TempWorld.h"

TEST(Folders, ShCreateDirectoryExMakesEveryLevel) {
    TempWorld world;
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\Program Files\\X\\log\\", nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(TempWorld::Exists(world.Linux("root/drive_c/Program Files/X/log")));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"C:\\Program Files\\X\\log", nullptr), ERROR_ALREADY_EXISTS);
    TempWorld::Write(world.Linux("file"), "");
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, world.Platform("file").c_str(), nullptr), ERROR_FILE_EXISTS);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, world.Platform("file/below").c_str(), nullptr),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"relative\\dir", nullptr), ERROR_BAD_PATHNAME);
}

TEST(SpecialFolder, AppDataIsTheXdgConfigFolder) {
    TempWorld world;
    wchar_t path[MAX_PATH];
    // Missing and not to be created: the shell cannot report it.
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::wstring(path), world.Platform("home/.config"));
    EXPECT_TRUE(TempWorld::Exists(world.Linux("home/.config")));

    mkdir(world.Linux("xdg").c_str(), 0755);
    setenv("XDG_CONFIG_HOME", world.Linux("xdg").c_str(), 1);
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
    EXPECT_EQ(std::wstring(path), world.Platform("xdg"));
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
    EXPECT_EQ(std::wstring(path), world.Platform("home/.config"));
    unsetenv("XDG_CONFIG_HOME");

    // The path maps back to the folder for the file calls.
    std::wstring manifest = std::wstring(path) + L"\\orlo";
    EXPECT_TRUE(CreateDirectoryW(manifest.c_str(), nullptr));
    EXPECT_TRUE(TempWorld::Exists(world.Linux("home/.config/orlo")));
}
