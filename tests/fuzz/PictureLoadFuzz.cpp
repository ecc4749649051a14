// The picture control's loader over arbitrary bytes, held in a global block of exactly their
// size so that any read past the data is caught. Beyond memory safety the GIF block walker
// must split the data as the format's grammar does, worked out here on its own:
//   after the header, the logical screen and the global table, a frame is any application
//   or comment extensions, then either a graphic control extension (8 bytes), further
//   blocks up to an image or plain-text block, and that block, or such a block alone;
//   sub-block chains run to a size byte of 0; a block cut by the end of the data, a
//   trailer or an unknown block ends the walk.
// The count of frames, every extracted frame (placement, delay, disposal and bytes: the
// header and table, the frame's span, a trailer) and the outcome of a load (it fails when no
// frame exists; a GIF that loads sizes the control to its logical screen) must agree with that.
#include <windows.h>

#include "FuzzWorld.h"
#include "PictureEx.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Frame {
    size_t start = 0, end = 0;
    DWORD delay = CPictureEx::kNoDelay;
    int disposal = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
};

struct Grammar {
    const uint8_t* d;
    size_t n;

    int At(size_t i) const { return i < n ? d[i] : -1; }
    unsigned U16(size_t i) const { return unsigned(d[i]) | (unsigned(d[i + 1]) << 8); }
    // End of the sub-block chain starting at i, or 0 when the data ends first.
    size_t Chain(size_t i) const {
        for (;;) {
            int size = At(i);
            if (size < 0) return 0;
            i += size_t(size) + 1;
            if (size == 0) return i <= n ? i : 0;
        }
    }
    enum Kind { Unknown, App, Comment, Control, Text, Image, Trailer };
    Kind KindAt(size_t i) const {
        int b = At(i);
        if (b == 0x2C) return Image;
        if (b == 0x3B) return Trailer;
        if (b != 0x21) return Unknown;
        switch (At(i + 1)) {
            case 0xFF:
                return App;
            case 0xFE:
                return Comment;
            case 0xF9:
                return Control;
            case 0x01:
                return Text;
            default:
                return Unknown;
        }
    }
    // End of the block at i, or 0 when it is unknown or cut.
    size_t End(size_t i) const {
        switch (KindAt(i)) {
            case App:
                return i + 14 <= n ? Chain(i + 14) : 0;
            case Comment:
                return Chain(i + 2);
            case Control:
                return i + 8 <= n ? i + 8 : 0;
            case Text:
                return i + 15 <= n ? Chain(i + 15) : 0;
            case Image: {
                if (i + 10 > n) return 0;
                size_t table = (d[i + 9] & 0x80) ? 3u << ((d[i + 9] & 7) + 1) : 0;
                return i + 11 + table <= n ? Chain(i + 11 + table) : 0;
            }
            case Trailer:
                return i + 1;
            default:
                return 0;
        }
    }

    std::vector<Frame> Frames(size_t pos, LONG screenX, LONG screenY) const {
        std::vector<Frame> frames;
        for (;;) {
            while (KindAt(pos) == App || KindAt(pos) == Comment) {
                size_t e = End(pos);
                if (!e) return frames;
                pos = e;
            }
            Kind k = KindAt(pos);
            if ((k != Control && k != Image && k != Text) || !End(pos)) return frames;
            Frame f;
            f.start = pos;
            if (k == Control) {
                f.delay = U16(pos + 4);
                f.disposal = (d[pos + 3] >> 2) & 7;
                pos = End(pos);
                for (k = KindAt(pos); k != Image && k != Text; k = KindAt(pos)) {
                    if (k == Trailer || k == Unknown || !End(pos)) return frames;
                    pos = End(pos);
                }
            }
            if (!End(pos)) return frames;
            if (k == Image) {
                f.x = LONG(U16(pos + 1));
                f.y = LONG(U16(pos + 3));
                f.cx = LONG(U16(pos + 5));
                f.cy = LONG(U16(pos + 7));
            } else {
                f.cx = screenX;
                f.cy = screenY;
            }
            f.end = pos = End(pos);
            frames.push_back(f);
        }
    }
};

// The walker as LoadFromMemory drives it, reached through the class's face for derived
// classes; the control also loads through its public face on a window of its own.
class Probe : public CPictureEx {
public:
    int Count(LPBYTE data, DWORD size, DWORD start) {
        Begin(data, size, start);
        int n = 0;
        while (SkipGraphicBlock()) ++n;
        m_pData = nullptr;
        return n;
    }
    std::vector<std::pair<Frame, std::string>> Extract(LPBYTE data, DWORD size, DWORD start, DWORD table,
                                                       LONG cx, LONG cy) {
        Begin(data, size, start);
        m_cbGlobalTable = table;
        m_cx = cx;
        m_cy = cy;
        std::vector<std::pair<Frame, std::string>> out;
        DWORD bytes, delay;
        SIZE frameSize;
        POINT framePos;
        int disposal;
        while (HGLOBAL h = ExtractFrame(bytes, delay, frameSize, framePos, disposal)) {
            Frame f;
            f.end = m_nParsePos;
            f.delay = delay;
            f.disposal = disposal;
            f.x = framePos.x;
            f.y = framePos.y;
            f.cx = frameSize.cx;
            f.cy = frameSize.cy;
            out.emplace_back(f, std::string(static_cast<const char*>(GlobalLock(h)), bytes));
            GlobalUnlock(h);
            GlobalFree(h);
        }
        m_pData = nullptr;
        m_cbGlobalTable = 0;
        m_cx = m_cy = 0;
        return out;
    }

private:
    void Begin(LPBYTE data, DWORD size, DWORD start) {
        m_pData = data;
        m_cbData = size;
        m_nParsePos = start;
    }
};

Probe* g_probe;

std::string Where(size_t i) {
    return "frame " + std::to_string(i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzworld::UsePrivateMachine(fuzzworld::MakeTempFolder("fuzz_picture_load"));
    HWND hWnd =
        CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!hWnd) fuzzworld::Broken("the fixture makes a window for the control");
    g_probe = new Probe;
    if (!g_probe->SubclassWindow(hWnd)) fuzzworld::Broken("the fixture subclasses its window");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!hGlobal) fuzzworld::Broken("the fixture gets a global block");
    LPBYTE block = static_cast<LPBYTE>(GlobalLock(hGlobal));
    if (size) memcpy(block, data, size);

    Grammar g{data, size};
    bool gif = size >= 3 && memcmp(data, "GIF", 3) == 0;
    std::vector<Frame> expected;
    size_t start = 0, table = 0;
    if (gif && size >= 13) {
        table = (data[10] & 0x80) ? 3u << ((data[10] & 7) + 1) : 0;
        start = 13 + table;
        if (start <= size) expected = g.Frames(start, LONG(g.U16(6)), LONG(g.U16(8)));
    }
    if (gif && size >= 13 && start <= size) {
        int count = g_probe->Count(block, DWORD(size), DWORD(start));
        FUZZ_CHECK(count == int(expected.size()),
                   "counted " + std::to_string(count) + " frames, not " + std::to_string(expected.size()));
        auto frames =
            g_probe->Extract(block, DWORD(size), DWORD(start), DWORD(table), LONG(g.U16(6)), LONG(g.U16(8)));
        FUZZ_CHECK(frames.size() == expected.size(), "extracted " + std::to_string(frames.size()) +
                                                         " frames, not " + std::to_string(expected.size()));
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& got = frames[i].first;
            const Frame& want = expected[i];
            FUZZ_CHECK(got.end == want.end, Where(i) + " ends elsewhere");
            FUZZ_CHECK(got.delay == want.delay && got.disposal == want.disposal,
                       Where(i) + " has other timing");
            FUZZ_CHECK(got.x == want.x && got.y == want.y && got.cx == want.cx && got.cy == want.cy,
                       Where(i) + " has another place");
            std::string bytes(reinterpret_cast<const char*>(data), start);
            bytes.append(reinterpret_cast<const char*>(data) + want.start, want.end - want.start);
            bytes.push_back('\x3B');
            FUZZ_CHECK(frames[i].second == bytes, Where(i) + " has other bytes");
        }
    }
    GlobalUnlock(hGlobal);

    BOOL loaded = g_probe->LoadFromMemory(hGlobal, DWORD(size));
    if (gif) {
        FUZZ_CHECK(!loaded || !expected.empty(), "a GIF without frames loaded");
        if (loaded) {
            RECT rc{};
            ::GetClientRect(g_probe->m_hWnd, &rc);
            FUZZ_CHECK(rc.right == LONG(g.U16(6)) && rc.bottom == LONG(g.U16(8)),
                       "the control is not the logical screen's size");
        }
    }
    g_probe->Unload();
    GlobalFree(hGlobal);
    return 0;
}
