#include "PictureEx.h"

#include <climits>
#include <cstring>

namespace {

const DWORD kHeaderSize = 13;  // signature, version and logical screen descriptor

WORD Read16(const BYTE* p) {
    return WORD(p[0] | (p[1] << 8));
}

// Holds the canvas lock for one scope.
class CCanvasLock {
public:
    explicit CCanvasLock(HANDLE hLock) : m_hLock(hLock) { WaitForSingleObject(m_hLock, INFINITE); }
    ~CCanvasLock() { ReleaseMutex(m_hLock); }

private:
    HANDLE m_hLock;
};

// A memory context with its own bitmap selected into it: the old bitmap goes back in before the
// context and the bitmap are deleted, and all three handles are cleared.
void FreeMemoryBitmap(HDC& hdc, HBITMAP& hBitmap, HBITMAP& hOldBitmap) {
    if (hdc) {
        SelectObject(hdc, hOldBitmap);
        DeleteDC(hdc);
    }
    if (hBitmap) DeleteObject(hBitmap);
    hdc = nullptr;
    hBitmap = nullptr;
    hOldBitmap = nullptr;
}
}  // namespace

BEGIN_MESSAGE_MAP(CPictureEx, CStatic)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPictureEx::CPictureEx()
    : m_cx(0),
      m_cy(0),
      m_crBackground(RGB(255, 255, 255)),
      m_nFrameIndex(0),
      m_cbData(0),
      m_nParsePos(0),
      m_cbGlobalTable(0),
      m_bGif(FALSE),
      m_bStopRequested(FALSE),
      m_bReady(FALSE),
      m_hCanvasDC(nullptr),
      m_hBehindDC(nullptr),
      m_hBehindBitmap(nullptr),
      m_hBehindOldBitmap(nullptr),
      m_hCanvasBitmap(nullptr),
      m_hCanvasOldBitmap(nullptr),
      m_hAnimThread(nullptr),
      m_hStopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hCanvasLock(CreateMutex(nullptr, FALSE, nullptr)),
      m_pStillPicture(nullptr),
      m_rcStill{0, 0, 0, 0},
      m_pData(nullptr) {}

CPictureEx::~CPictureEx() {
    Unload();
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    if (m_hCanvasLock) CloseHandle(m_hCanvasLock);
    std::vector<GifFrame>().swap(m_frames);
}

BOOL CPictureEx::LoadFromResource(LPCTSTR pszName, LPCTSTR pszType) {
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = FindResource(hInst, pszName, pszType);
    if (!hRes) return FALSE;
    HGLOBAL hResData = LoadResource(hInst, hRes);
    if (!hResData) return FALSE;
    LPVOID pResData = LockResource(hResData);
    if (!pResData) return FALSE;
    DWORD dwSize = SizeofResource(hInst, hRes);
    HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE, dwSize);
    if (!hGlobal) return FALSE;
    LPVOID pData = GlobalLock(hGlobal);
    if (!pData) {
        GlobalFree(hGlobal);
        return FALSE;
    }
    memcpy(pData, pResData, dwSize);
    GlobalUnlock(hGlobal);
    BOOL bResult = LoadFromMemory(hGlobal, dwSize);
    GlobalFree(hGlobal);
    return bResult;
}

BOOL CPictureEx::LoadFromMemory(HGLOBAL hGlobal, DWORD dwSize) {
    Unload();
    m_pData = static_cast<LPBYTE>(GlobalLock(hGlobal));
    if (!m_pData) return FALSE;
    // The walker trusts no size beyond the block's own.
    SIZE_T cbBlock = GlobalSize(hGlobal);
    m_cbData = cbBlock < dwSize ? DWORD(cbBlock) : dwSize;

    BOOL bLoaded = FALSE;
    if (m_cbData >= 3 && memcmp(m_pData, "GIF", 3) == 0) {
        m_bGif = TRUE;
        int nGraphicBlocks = 0;
        if (m_cbData >= kHeaderSize) {
            BYTE packed = m_pData[10];
            if (packed & 0x80) m_cbGlobalTable = 3 * (1u << ((packed & 7) + 1));
            m_cx = Read16(m_pData + 6);
            m_cy = Read16(m_pData + 8);
            // A header cut before its colour table leaves nothing to walk.
            if (m_cbData >= kHeaderSize + m_cbGlobalTable) {
                m_nParsePos = kHeaderSize + m_cbGlobalTable;
                while (SkipGraphicBlock()) ++nGraphicBlocks;
            }
        }
        if (nGraphicBlocks == 1) {
            m_rcStill = {0, 0, m_cx, m_cy};
            m_nParsePos = kHeaderSize + m_cbGlobalTable;
            GifBlockKind kind;
            if (SkipToGraphicBlock(kind) && (kind != BLOCK_CONTROLEXT || SkipToRenderingBlock(kind)) &&
                kind == BLOCK_IMAGE && BlockLength() > 0) {
                const BYTE* p = m_pData + m_nParsePos;
                m_rcStill = {Read16(p + 1), Read16(p + 3), Read16(p + 1) + Read16(p + 5),
                             Read16(p + 3) + Read16(p + 7)};
            }
            m_pData = nullptr;
            GlobalUnlock(hGlobal);
            LPSTREAM pStream = nullptr;
            if (SUCCEEDED(CreateStreamOnHGlobal(hGlobal, FALSE, &pStream))) {
                HRESULT hr = OleLoadPicture(pStream, LONG(m_cbData), FALSE, IID_IPicture,
                                            reinterpret_cast<LPVOID*>(&m_pStillPicture));
                pStream->Release();
                bLoaded = SUCCEEDED(hr) && m_pStillPicture;
            }
        } else if (nGraphicBlocks > 1) {
            m_nParsePos = kHeaderSize + m_cbGlobalTable;
            DWORD dwFrameSize, dwDelay;
            SIZE frameSize;
            POINT framePos;
            int nDisposal;
            while (HGLOBAL hFrame = ExtractFrame(dwFrameSize, dwDelay, frameSize, framePos, nDisposal)) {
                LPSTREAM pStream = nullptr;
                if (FAILED(CreateStreamOnHGlobal(hFrame, TRUE, &pStream))) {
                    GlobalFree(hFrame);
                    continue;
                }
                IPicture* pPicture = nullptr;
                HRESULT hr = OleLoadPicture(pStream, LONG(dwFrameSize), FALSE, IID_IPicture,
                                            reinterpret_cast<LPVOID*>(&pPicture));
                pStream->Release();
                if (SUCCEEDED(hr) && pPicture) {
                    GifFrame frame = {pPicture,   frameSize.cx, frameSize.cy, framePos.x,
                                      framePos.y, dwDelay,      nDisposal};
                    m_frames.push_back(frame);
                }
            }
            m_pData = nullptr;
            GlobalUnlock(hGlobal);
            bLoaded = !m_frames.empty();
        } else {
            m_pData = nullptr;
            GlobalUnlock(hGlobal);
        }
    } else {
        m_pData = nullptr;
        GlobalUnlock(hGlobal);
        LPSTREAM pStream = nullptr;
        if (SUCCEEDED(CreateStreamOnHGlobal(hGlobal, FALSE, &pStream))) {
            HRESULT hr = OleLoadPicture(pStream, LONG(m_cbData), FALSE, IID_IPicture,
                                        reinterpret_cast<LPVOID*>(&m_pStillPicture));
            pStream->Release();
            if (SUCCEEDED(hr) && m_pStillPicture) {
                OLE_XSIZE_HIMETRIC hmWidth = 0;
                OLE_YSIZE_HIMETRIC hmHeight = 0;
                m_pStillPicture->get_Width(&hmWidth);
                m_pStillPicture->get_Height(&hmHeight);
                HDC hdc = ::GetDC(m_hWnd);
                m_cx = MulDiv(hmWidth, GetDeviceCaps(hdc, LOGPIXELSX), 2540);
                m_cy = MulDiv(hmHeight, GetDeviceCaps(hdc, LOGPIXELSY), 2540);
                m_rcStill = {0, 0, m_cx, m_cy};
                ::ReleaseDC(m_hWnd, hdc);
                bLoaded = TRUE;
            }
        }
    }
    // A failed load leaves nothing behind: no frames, no picture, no canvas.
    if (!bLoaded || !PrepareCanvas(m_cx, m_cy)) {
        Unload();
        return FALSE;
    }
    return TRUE;
}

BOOL CPictureEx::PrepareCanvas(int cx, int cy) {
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc) return FALSE;
    m_hCanvasDC = CreateCompatibleDC(hdc);
    m_hCanvasBitmap = m_hCanvasDC ? CreateCompatibleBitmap(hdc, cx, cy) : nullptr;
    if (!m_hCanvasDC || !m_hCanvasBitmap) {
        if (m_hCanvasDC) DeleteDC(m_hCanvasDC);
        m_hCanvasDC = nullptr;
        m_hCanvasBitmap = nullptr;
        ::ReleaseDC(m_hWnd, hdc);
        return FALSE;
    }
    m_hCanvasOldBitmap = static_cast<HBITMAP>(SelectObject(m_hCanvasDC, m_hCanvasBitmap));
    m_crBackground = GetSysColor(COLOR_BTNFACE);
    // The menu colour's brush, which matches the button face the loops start from.
    RECT rc = {0, 0, cx, cy};
    FillRect(m_hCanvasDC, &rc, reinterpret_cast<HBRUSH>(UINT_PTR(COLOR_MENU + 1)));
    ::ReleaseDC(m_hWnd, hdc);
    m_bReady = TRUE;
    return TRUE;
}

CPictureEx::GifBlockKind CPictureEx::BlockKind() const {
    if (!m_pData || m_nParsePos >= m_cbData) return BLOCK_UNKNOWN;
    BYTE b = m_pData[m_nParsePos];
    if (b == 0x2C) return BLOCK_IMAGE;
    if (b == 0x3B) return BLOCK_TRAILER;
    if (b != 0x21 || m_nParsePos + 1 >= m_cbData) return BLOCK_UNKNOWN;
    switch (m_pData[m_nParsePos + 1]) {
        case 0xFF:
            return BLOCK_APPEXT;
        case 0xFE:
            return BLOCK_COMMEXT;
        case 0xF9:
            return BLOCK_CONTROLEXT;
        case 0x01:
            return BLOCK_PLAINTEXT;
        default:
            return BLOCK_UNKNOWN;
    }
}

int CPictureEx::BlockLength() const {
    ULONGLONG cbHead;
    switch (BlockKind()) {
        case BLOCK_APPEXT:
            cbHead = 14;
            break;
        case BLOCK_COMMEXT:
            cbHead = 2;
            break;
        case BLOCK_CONTROLEXT:
            return ULONGLONG(m_nParsePos) + 8 <= m_cbData ? 8 : -1;
        case BLOCK_PLAINTEXT:
            cbHead = 15;
            break;
        case BLOCK_IMAGE: {
            // The packed byte (the tenth) says whether a local colour table follows.
            if (ULONGLONG(m_nParsePos) + 10 > m_cbData) return -1;
            BYTE packed = m_pData[m_nParsePos + 9];
            cbHead = 11 + ((packed & 0x80) ? 3 * (1u << ((packed & 7) + 1)) : 0);
            break;
        }
        case BLOCK_TRAILER:
            return 1;
        default:
            return -1;
    }
    // The data sub-blocks: size byte, that many bytes, up to a size byte of 0.
    ULONGLONG pos = ULONGLONG(m_nParsePos) + cbHead;
    for (;;) {
        if (pos >= m_cbData) return -1;
        BYTE cb = m_pData[pos];
        pos += ULONGLONG(cb) + 1;
        if (cb == 0) break;
    }
    ULONGLONG cbBlock = pos - m_nParsePos;
    return cbBlock <= ULONGLONG(INT_MAX) ? int(cbBlock) : -1;
}

BOOL CPictureEx::SkipBlock() {
    if (!m_pData) return FALSE;
    int cbBlock = BlockLength();
    if (cbBlock <= 0 || ULONGLONG(m_nParsePos) + ULONGLONG(cbBlock) > m_cbData) return FALSE;
    m_nParsePos += DWORD(cbBlock);
    return TRUE;
}

BOOL CPictureEx::SkipToGraphicBlock(GifBlockKind& kind) {
    for (;;) {
        kind = BlockKind();
        if (kind != BLOCK_APPEXT && kind != BLOCK_COMMEXT) break;
        if (!SkipBlock()) return FALSE;
    }
    if (kind == BLOCK_TRAILER || kind == BLOCK_UNKNOWN) return FALSE;
    return BlockLength() > 0;
}

BOOL CPictureEx::SkipToRenderingBlock(GifBlockKind& kind) {
    if (!SkipBlock()) return FALSE;
    for (;;) {
        kind = BlockKind();
        if (kind == BLOCK_IMAGE || kind == BLOCK_PLAINTEXT) return TRUE;
        if (kind == BLOCK_TRAILER || kind == BLOCK_UNKNOWN) return FALSE;
        if (!SkipBlock()) return FALSE;
    }
}

BOOL CPictureEx::SkipGraphicBlock() {
    if (!m_pData) return FALSE;
    GifBlockKind kind;
    if (!SkipToGraphicBlock(kind)) return FALSE;
    if (kind == BLOCK_CONTROLEXT && !SkipToRenderingBlock(kind)) return FALSE;
    return SkipBlock();
}

HGLOBAL CPictureEx::ExtractFrame(DWORD& dwSize, DWORD& dwDelay, SIZE& frameSize, POINT& framePos,
                                 int& nDisposal) {
    if (!m_pData) return nullptr;
    nDisposal = 0;
    dwDelay = kNoDelay;
    GifBlockKind kind;
    if (!SkipToGraphicBlock(kind)) return nullptr;
    DWORD nStart = m_nParsePos;
    if (kind == BLOCK_CONTROLEXT) {
        // SkipToGraphicBlock has seen all eight bytes of it.
        const BYTE* p = m_pData + m_nParsePos;
        dwDelay = Read16(p + 4);
        nDisposal = (p[3] >> 2) & 7;
        if (!SkipToRenderingBlock(kind)) return nullptr;
    }
    if (kind == BLOCK_IMAGE) {
        if (BlockLength() <= 0) return nullptr;
        const BYTE* p = m_pData + m_nParsePos;
        framePos.x = Read16(p + 1);
        framePos.y = Read16(p + 3);
        frameSize.cx = Read16(p + 5);
        frameSize.cy = Read16(p + 7);
    } else {
        // Plain text has no rectangle of its own: it belongs to the whole screen.
        framePos.x = framePos.y = 0;
        frameSize.cx = m_cx;
        frameSize.cy = m_cy;
    }
    if (!SkipBlock()) return nullptr;
    DWORD cbSpan = m_nParsePos - nStart;
    DWORD cbHead = kHeaderSize + m_cbGlobalTable;
    dwSize = cbHead + cbSpan + 1;
    HGLOBAL hFrame = GlobalAlloc(GMEM_FIXED, dwSize);
    if (!hFrame) return nullptr;
    LPBYTE pFrame = static_cast<LPBYTE>(hFrame);
    memcpy(pFrame, m_pData, cbHead);
    memcpy(pFrame + cbHead, m_pData + nStart, cbSpan);
    pFrame[dwSize - 1] = 0x3B;
    return hFrame;
}

void CPictureEx::Play() {
    if (!m_bReady) return;
    if (m_bGif && m_frames.size() > 1) {
        // One animation thread at most: a second Play while playing changes nothing.
        if (m_hAnimThread) return;
        m_hAnimThread = CreateThread(nullptr, 0, AnimationThread, this, CREATE_SUSPENDED, nullptr);
        if (m_hAnimThread) ResumeThread(m_hAnimThread);
        return;
    }
    // A still picture, or the one frame of an animation that decoded.
    GifFrame still = {m_pStillPicture,
                      m_rcStill.right - m_rcStill.left,
                      m_rcStill.bottom - m_rcStill.top,
                      m_rcStill.left,
                      m_rcStill.top,
                      0,
                      0};
    if (!m_pStillPicture) {
        if (m_frames.size() != 1) return;
        still = m_frames[0];
    }
    BOOL bRendered;
    {
        CCanvasLock lock(m_hCanvasLock);
        bRendered = RenderFrame(still);
    }
    if (bRendered) InvalidateRect(nullptr, FALSE);
}

BOOL CPictureEx::RenderFrame(const GifFrame& frame) {
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    frame.pPicture->get_Width(&hmWidth);
    frame.pPicture->get_Height(&hmHeight);
    return SUCCEEDED(frame.pPicture->Render(m_hCanvasDC, frame.x, frame.y, frame.cx, frame.cy, 0, hmHeight,
                                            hmWidth, -hmHeight, nullptr));
}

void CPictureEx::DisposeFrame(const GifFrame& frame) {
    if (frame.nDisposal == 2) {
        HBRUSH hBrush = CreateSolidBrush(m_crBackground);
        if (!hBrush) return;
        RECT rc = {frame.x, frame.y, frame.x + frame.cx, frame.y + frame.cy};
        FillRect(m_hCanvasDC, &rc, hBrush);
        DeleteObject(hBrush);
    } else if (frame.nDisposal == 3 && m_hBehindDC) {
        BitBlt(m_hCanvasDC, frame.x, frame.y, frame.cx, frame.cy, m_hBehindDC, 0, 0, SRCCOPY);
        FreeBehind();
    }
}

void CPictureEx::FreeBehind() {
    FreeMemoryBitmap(m_hBehindDC, m_hBehindBitmap, m_hBehindOldBitmap);
}

DWORD WINAPI CPictureEx::AnimationThread(LPVOID pParam) {
    static_cast<CPictureEx*>(pParam)->Animate();
    return 0;
}

// The canvas lock is held from a frame's disposal to the next frame's rendering, so the
// screen never shows the canvas between two frames either.
void CPictureEx::Animate() {
    WaitForSingleObject(m_hCanvasLock, INFINITE);
    // Takes off the frame an earlier run left on the canvas when it was stopped.
    DisposeFrame(m_frames[m_nFrameIndex]);
    for (;;) {
        const GifFrame& frame = m_frames[m_nFrameIndex];
        if (frame.nDisposal == 3) {
            FreeBehind();
            HDC hdc = CreateCompatibleDC(m_hCanvasDC);
            HBITMAP hBitmap = hdc ? CreateCompatibleBitmap(m_hCanvasDC, frame.cx, frame.cy) : nullptr;
            if (hdc && hBitmap) {
                m_hBehindDC = hdc;
                m_hBehindBitmap = hBitmap;
                m_hBehindOldBitmap = static_cast<HBITMAP>(SelectObject(hdc, hBitmap));
                BitBlt(hdc, 0, 0, frame.cx, frame.cy, m_hCanvasDC, frame.x, frame.y, SRCCOPY);
            } else if (hdc) {
                DeleteDC(hdc);
            }
        }
        BOOL bRendered = RenderFrame(frame);
        ReleaseMutex(m_hCanvasLock);
        if (bRendered) ::InvalidateRect(m_hWnd, nullptr, FALSE);
        if (m_bStopRequested) return;
        // Delays below 5 hundredths, and frames that state none, play at the common 100 ms.
        DWORD dwWait = (frame.nDelay < 5 || frame.nDelay == kNoDelay) ? 100 : frame.nDelay * 10;
        WaitForSingleObject(m_hStopEvent, dwWait);
        if (m_bStopRequested) return;
        WaitForSingleObject(m_hCanvasLock, INFINITE);
        DisposeFrame(frame);
        if (++m_nFrameIndex >= int(m_frames.size())) {
            m_nFrameIndex = 0;
            HBRUSH hBrush = CreateSolidBrush(m_crBackground);
            if (hBrush) {
                RECT rc = {0, 0, m_cx, m_cy};
                FillRect(m_hCanvasDC, &rc, hBrush);
                DeleteObject(hBrush);
            }
        }
        if (m_bStopRequested) {
            ReleaseMutex(m_hCanvasLock);
            return;
        }
    }
}

void CPictureEx::Stop() {
    m_bStopRequested = TRUE;
    SetEvent(m_hStopEvent);
    if (m_hAnimThread) {
        // Everything the thread draws with is released right after a stop, so the wait has
        // no limit; the thread ends at its next step.
        WaitForSingleObject(m_hAnimThread, INFINITE);
        CloseHandle(m_hAnimThread);
        m_hAnimThread = nullptr;
    }
    ResetEvent(m_hStopEvent);
    m_bStopRequested = FALSE;
}

void CPictureEx::Unload() {
    Stop();
    if (m_pStillPicture) {
        m_pStillPicture->Release();
        m_pStillPicture = nullptr;
    }
    for (GifFrame& frame : m_frames) frame.pPicture->Release();
    m_frames.clear();
    {
        CCanvasLock lock(m_hCanvasLock);
        FreeMemoryBitmap(m_hCanvasDC, m_hCanvasBitmap, m_hCanvasOldBitmap);
        FreeBehind();
    }
    m_pData = nullptr;
    m_bReady = FALSE;
    m_bStopRequested = FALSE;
    m_bGif = FALSE;
    m_cbGlobalTable = 0;
    m_nParsePos = 0;
    m_nFrameIndex = 0;
    m_cbData = 0;
    m_cx = m_cy = 0;
    m_rcStill = {0, 0, 0, 0};
    m_crBackground = RGB(255, 255, 255);
}

void CPictureEx::OnPaint() {
    CPaintDC dc(this);
    CCanvasLock lock(m_hCanvasLock);
    if (m_hCanvasDC) BitBlt(dc.m_hDC, 0, 0, m_cx, m_cy, m_hCanvasDC, 0, 0, SRCCOPY);
}

void CPictureEx::OnDestroy() {
    Stop();
    CStatic::OnDestroy();
}
