#include <afx.h>

#include <gtest/gtest.h>

#include "TempWorld.h"

TEST(CFile, WritesReadsSeeksAndKeepsContentWithNoTruncate) {
    TempWorld world;
    CString path(world.Platform("data.bin").c_str());
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        f.Write("0123456789", 10);
        EXPECT_EQ(f.GetLength(), 10u);
        EXPECT_EQ(f.GetFileName(), L"data.bin");
    }  // the destructor closes
    {
        CFile f(path,
                CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareExclusive);
        EXPECT_EQ(f.GetLength(), 10u);
        EXPECT_EQ(f.SeekToEnd(), 10u);
        f.Write("AB", 2);
        EXPECT_EQ(f.Seek(-4, CFile::end), 8u);
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 4u);
        EXPECT_STREQ(buf, "89AB");
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
        f.SeekToBegin();
        EXPECT_EQ(f.GetPosition(), 0u);
        f.Close();
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(f.GetLength(), 0u);  // modeCreate alone truncates
}

TEST(CFile, OpenReportsFailureThroughTheExceptionObject) {
    TempWorld world;
    CString path(world.Platform("held.txt").c_str());
    CFile holder(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    CFile second;
    CFileException e;
    EXPECT_FALSE(second.Open(path, CFile::modeWrite | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_SHARING_VIOLATION));
    // Reading is still allowed beside a holder that only denies writing.
    EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareDenyNone));
}

TEST(CFile, ThrowsFileExceptionsTheCatcherDeletes) {
    TempWorld world;
    CString missing(world.Platform("missing.txt").c_str());
    try {
        CFile f(missing, CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(e->m_strFileName, missing);
        wchar_t text[256];
        EXPECT_TRUE(e->GetErrorMessage(text, 256));
        EXPECT_NE(std::wstring(text).find(L"missing.txt"), std::wstring::npos);
        e->Delete();
    }
    TempWorld::Write(world.Linux("ro.txt"), "x");
    CFile f(CString(world.Platform("ro.txt").c_str()), CFile::modeRead);
    try {
        f.Write("y", 1);
        FAIL() << "wrote to a read-only handle";
    } catch (CException* e) {
        auto* fe = dynamic_cast<CFileException*>(e);
        ASSERT_NE(fe, nullptr);
        EXPECT_EQ(fe->m_cause, CFileException::accessDenied);
        e->Delete();
    }
}

TEST(CFile, GetStatusReportsSizeKindAndAbsence) {
    TempWorld world;
    TempWorld::Write(world.Linux("s.txt"), "12345");
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(world.Platform("s.txt").c_str(), st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_EQ(st.m_attribute & CFile::directory, 0);
    EXPECT_EQ(std::wstring(st.m_szFullName), world.Platform("s.txt"));
    EXPECT_GT(st.m_mtime.GetTime(), 0);
    ASSERT_TRUE(CFile::GetStatus(world.Platform("home").c_str(), st));
    EXPECT_NE(st.m_attribute & CFile::directory, 0);
    EXPECT_FALSE(CFile::GetStatus(world.Platform("none").c_str(), st));
}

TEST(CFileFind, WalksAFolderWithTheFrameworkLoop) {
    TempWorld world;
    mkdir(world.Linux("d").c_str(), 0755);
    mkdir(world.Linux("d/sub").c_str(), 0755);
    TempWorld::Write(world.Linux("d/f.txt"), "abc");
    CString folder(world.Platform("d").c_str());
    CFileFind finder;
    std::vector<std::wstring> files, dirs;
    int dots = 0;
    BOOL more = finder.FindFile(folder + L"\\*.*");
    ASSERT_TRUE(more);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) {
            ++dots;
            continue;
        }
        (finder.IsDirectory() ? dirs : files).push_back(finder.GetFilePath().GetString());
        if (!finder.IsDirectory()) EXPECT_EQ(finder.GetLength(), 3u);
    }
    finder.Close();
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(files, (std::vector<std::wstring>{(folder + L"\\f.txt").GetString()}));
    EXPECT_EQ(dirs, (std::vector<std::wstring>{(folder + L"\\sub").GetString()}));
    EXPECT_FALSE(finder.FindFile(folder + L"\\*.exe"));
    EXPECT_FALSE(finder.FindNextFile());
}
