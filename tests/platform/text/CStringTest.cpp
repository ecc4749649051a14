#include <afx.h>

#include <gtest/gtest.h>

#include <functional>

TEST(CString, ConstructsFromWideAndAnsiText) {
    EXPECT_EQ(CString(L"abc"), L"abc");
    EXPECT_TRUE(CString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
    // The ANSI code page of the C locale is UTF-8.
    EXPECT_EQ(CString("\xE4\xB8\xAD\xE6\x96\x87"), L"中文");
    EXPECT_EQ(CString("abcdef", 3), L"abc");
    EXPECT_EQ(CString(L'x', 3), L"xxx");
    CString s;
    s = "ok";
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, ConcatenatesAndCompares) {
    CString a(L"C:\\dir");
    CString b = a + L"\\" + CString(L"file") + L'.';
    b += L"txt";
    EXPECT_STREQ(static_cast<LPCWSTR>(b), L"C:\\dir\\file.txt");
    EXPECT_TRUE(L"abc" == CString(L"abc"));
    EXPECT_TRUE(CString(L"abc") != L"abd");
    EXPECT_TRUE(CString(L"abc") < CString(L"abd"));
    EXPECT_TRUE(CString(L"B") < L"a");  // ordinal
    EXPECT_EQ(CString(L"Hello").CompareNoCase(L"hELLO"), 0);
    EXPECT_LT(CString(L"a").Compare(L"b"), 0);
}

TEST(CString, ExtractsPieces) {
    CString s(L"C:\\Program Files\\X\\bin\\tovik.exe");
    EXPECT_EQ(s.Left(2), L"C:");
    EXPECT_EQ(s.Right(9), L"tovik.exe");
    EXPECT_EQ(s.Mid(3, 7), L"Program");
    EXPECT_EQ(s.Mid(s.ReverseFind(L'\\') + 1), L"tovik.exe");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Mid(100), L"");
    EXPECT_EQ(s.Right(-3), L"");
    EXPECT_EQ(s.GetAt(0), L'C');
    EXPECT_EQ(s[1], L':');
}

// Positions outside the text are the framework's invalid-argument exception.
TEST(CString, PositionsOutOfRangeThrow) {
    CString s(L"abc");
    EXPECT_EQ(s.GetAt(3), L'\0') << "the terminator's position is in range";
    auto throws = [](const std::function<void()>& call) {
        try {
            call();
        } catch (CInvalidArgException* e) {
            e->Delete();
            return true;
        }
        return false;
    };
    EXPECT_TRUE(throws([&] { s.GetAt(4); }));
    EXPECT_TRUE(throws([&] { s.GetAt(-1); }));
    EXPECT_TRUE(throws([&] { (void)s[4]; }));
    EXPECT_TRUE(throws([&] { s.SetAt(3, L'x'); }));
    EXPECT_TRUE(throws([&] { s.SetAt(-1, L'x'); }));
    EXPECT_EQ(s, L"abc");
    s.SetAt(2, L'x');
    EXPECT_EQ(s, L"abx");
}

TEST(CString, Finds) {
    CString s(L"a.b.c");
    EXPECT_EQ(s.Find(L'.'), 1);
    EXPECT_EQ(s.Find(L'.', 2), 3);
    EXPECT_EQ(s.Find(L'.', 4), -1);
    EXPECT_EQ(s.Find(L"b.c"), 2);
    EXPECT_EQ(s.Find(L"b", 3), -1);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.Find(L"", 2), 2);
    EXPECT_EQ(s.Find(L"", 6), -1);
    EXPECT_EQ(s.Find(L'a', 99), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 3);
    EXPECT_EQ(s.ReverseFind(L'x'), -1);
}

TEST(CString, EditsInPlace) {
    CString s(L"a/b/c");
    EXPECT_EQ(s.Replace(L'/', L'\\'), 2);
    EXPECT_EQ(s, L"a\\b\\c");
    EXPECT_EQ(s.Replace(L"\\", L"::"), 2);
    EXPECT_EQ(s, L"a::b::c");
    EXPECT_EQ(s.Remove(L':'), 4);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(s.Insert(1, L"XY"), 5);
    EXPECT_EQ(s.Insert(99, L'!'), 6);
    EXPECT_EQ(s, L"aXYbc!");
    EXPECT_EQ(s.Delete(1, 2), 4);
    EXPECT_EQ(s.Delete(3, 10), 3);
    EXPECT_EQ(s, L"abc");
    s.SetAt(0, L'z');
    EXPECT_EQ(s.MakeUpper(), L"ZBC");
    EXPECT_EQ(s.MakeLower(), L"zbc");
    CString t(L" \t value \r\n");
    EXPECT_EQ(t.Trim(), L"value");
    EXPECT_EQ(CString(L"xxvxx").TrimLeft(L'x'), L"vxx");
    EXPECT_EQ(CString(L"xyvyx").TrimRight(L"xy"), L"xyv");
    EXPECT_EQ(CString(L"  v ").TrimRight(), L"  v");
}

TEST(CString, Tokenizes) {
    CString s(L"  one, two,,three ");
    int pos = 0;
    std::vector<std::wstring> tokens;
    for (CString t = s.Tokenize(L", ", pos); pos != -1; t = s.Tokenize(L", ", pos))
        tokens.push_back(t.GetString());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"one", L"two", L"three"}));
}

TEST(CString, BufferAccessFixesLengthOnRelease) {
    CString s(L"old");
    wchar_t* p = s.GetBuffer(10);
    EXPECT_STREQ(p, L"old");
    wcscpy(p, L"new text");
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"new text");
    EXPECT_EQ(s.GetLength(), 8);

    p = s.GetBufferSetLength(3);
    p[0] = L'a';
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, L"ae");

    CString unchanged(L"keep");
    unchanged.GetBuffer(MAX_PATH);
    unchanged.ReleaseBuffer();
    EXPECT_EQ(unchanged, L"keep");
}
