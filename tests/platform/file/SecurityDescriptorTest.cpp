// A security descriptor given to CreateFileW decides the access of a file the call creates,
// and of no file that exists already.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <windows.h>

#include "TempWorld.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A DACL of allowed entries for the well-known SIDs given, in the caller's buffers.
struct Dacl {
    DWORD buffer[64];
    SECURITY_DESCRIPTOR sd;
    SECURITY_ATTRIBUTES sa;
    explicit Dacl(std::initializer_list<std::pair<WELL_KNOWN_SID_TYPE, DWORD>> entries,
                  bool nullDacl = false) {
        PACL acl = reinterpret_cast<PACL>(buffer);
        EXPECT_TRUE(InitializeAcl(acl, sizeof(buffer), ACL_REVISION));
        for (const auto& [kind, mask] : entries) {
            DWORD sid[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
            DWORD size = sizeof(sid);
            EXPECT_TRUE(CreateWellKnownSid(kind, nullptr, sid, &size));
            EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, mask, sid));
        }
        EXPECT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
        EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullDacl ? nullptr : acl, FALSE));
        sa = {sizeof(sa), &sd, FALSE};
    }
};

TEST(SecurityDescriptor, SetsTheModeOfANewFile) {
    const struct {
        const char* name;
        Dacl dacl;
        mode_t mode;
    } rows[] = {
        {"owner read and write", Dacl({{WinCreatorOwnerRightsSid, FILE_GENERIC_READ | FILE_GENERIC_WRITE}}),
         0600},
        {"owner all, everyone read",
         Dacl({{WinCreatorOwnerRightsSid, FILE_ALL_ACCESS}, {WinWorldSid, FILE_GENERIC_READ}}), 0744},
        {"owner read only", Dacl({{WinCreatorOwnerRightsSid, GENERIC_READ}}), 0400},
        {"empty DACL", Dacl({}), 0},
        {"null DACL", Dacl({}, true), 0666},
    };
    TempWorld world;
    mode_t mask = umask(0);
    umask(mask);
    int n = 0;
    for (const auto& row : rows) {
        std::string name = "f" + std::to_string(n++);
        HANDLE h = CreateFileW(world.Platform(name).c_str(), GENERIC_WRITE, 0,
                               const_cast<SECURITY_ATTRIBUTES*>(&row.dacl.sa), CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << row.name;
        CloseHandle(h);
        EXPECT_EQ(ModeOf(world.Linux(name)), row.mode & ~mask) << row.name;
    }
}

TEST(SecurityDescriptor, LeavesAnExistingFileAsItIs) {
    TempWorld world;
    TempWorld::Write(world.Linux("kept"), "text");
    chmod(world.Linux("kept").c_str(), 0640);
    Dacl ownerOnly({{WinCreatorOwnerRightsSid, FILE_ALL_ACCESS}});
    HANDLE h = CreateFileW(world.Platform("kept").c_str(), GENERIC_WRITE, 0, &ownerOnly.sa, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(ModeOf(world.Linux("kept")), 0640u);
    EXPECT_EQ(CreateFileW(world.Platform("kept").c_str(), GENERIC_WRITE, 0, &ownerOnly.sa, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
}

TEST(SecurityDescriptor, AnEntryItCannotMapFailsTheCreation) {
    TempWorld world;
    Dacl dacl({{WinCreatorOwnerRightsSid, FILE_ALL_ACCESS}});
    // An allowed entry for a SID of some user (S-1-5-21-1-2-3-1001) has no mode bits here.
    DWORD sid[5] = {0, 0, 21, 1, 2};
    SID* user = reinterpret_cast<SID*>(sid);
    user->Revision = 1;
    user->SubAuthorityCount = 3;
    user->IdentifierAuthority = {{0, 0, 0, 0, 0, 5}};
    user->SubAuthority[0] = 21;
    ASSERT_TRUE(
        AddAccessAllowedAce(reinterpret_cast<PACL>(dacl.buffer), ACL_REVISION, FILE_ALL_ACCESS, user));
    EXPECT_EQ(CreateFileW(world.Platform("f").c_str(), GENERIC_WRITE, 0, &dacl.sa, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ModeOf(world.Linux("f")), 0u) << "no file is made";
}

}  // namespace
