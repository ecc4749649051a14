// Streams over global memory blocks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
std::string StreamText(IStream* s) {
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string out;
    char buf[3];
    ULONG got = 0;
    while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got) out.append(buf, got);
    return out;
}
HGLOBAL BlockWith(const std::string& text, UINT flags) {
    HGLOBAL h = GlobalAlloc(flags, text.size());
    std::memcpy(GlobalLock(h), text.data(), text.size());
    GlobalUnlock(h);
    return h;
}
}  // namespace

TEST(HGlobalStream, ReadsTheBlockAndKeepsItWithoutDeleteOnRelease) {
    for (UINT flags : {UINT(GMEM_MOVEABLE), UINT(GMEM_FIXED)}) {
        SCOPED_TRACE(flags);
        HGLOBAL h = BlockWith("picture bytes", flags);
        IStream* s = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), S_OK);
        EXPECT_EQ(StreamText(s), "picture bytes");
        STATSTG st{};
        ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(st.cbSize.QuadPart, 13u);
        HGLOBAL under = nullptr;
        EXPECT_EQ(GetHGlobalFromStream(s, &under), S_OK);
        EXPECT_EQ(under, h);
        EXPECT_EQ(s->Release(), 0u);
        EXPECT_EQ(GlobalSize(h), 13u) << "the caller still owns the block";
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

TEST(HGlobalStream, DeleteOnReleaseFreesTheBlockWithTheLastReference) {
    HGLOBAL h = BlockWith("abc", GMEM_FIXED);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), S_OK);
    IStream* clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    s->Release();
    EXPECT_EQ(GlobalSize(h), 3u) << "the clone still uses it";
    EXPECT_EQ(StreamText(clone), "abc");
    clone->Release();
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(HGlobalStream, WritingGrowsANewBlockAndSeeksFollowThePlatform) {
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ULONG put = 0;
    ASSERT_EQ(s->Write("hello", 5, &put), S_OK);
    EXPECT_EQ(put, 5u);
    LARGE_INTEGER back;
    back.QuadPart = -2;
    ULARGE_INTEGER pos{};
    ASSERT_EQ(s->Seek(back, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 3u);
    ASSERT_EQ(s->Write("p!", 2, &put), S_OK);
    EXPECT_EQ(StreamText(s), "help!");
    back.QuadPart = -10;
    EXPECT_EQ(s->Seek(back, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION) << "before the start";
    HGLOBAL h = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s, &h), S_OK);
    EXPECT_GE(GlobalSize(h), 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(h), "help!", 5), 0);
    GlobalUnlock(h);
    IStream* copy = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &copy), S_OK);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER all, read{}, written{};
    all.QuadPart = 100;
    ASSERT_EQ(s->CopyTo(copy, all, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 5u);
    EXPECT_EQ(StreamText(copy), "help!");
    copy->Release();
    s->Release();
}
