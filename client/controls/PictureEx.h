// CPictureEx: a static control that shows a picture from memory or from the module's
// resources. Pictures the system decoder reads show still; a GIF with two or more frames
// plays on an animation thread of its own, frame by frame on an off-screen canvas, looping
// until stopped.
#pragma once

#include <afxwin.h>
#include <olectl.h>

#include <atomic>
#include <vector>

class CPictureEx : public CStatic {
public:
    // One decoded frame of an animated GIF.
    struct GifFrame {
        IPicture* pPicture;  // released by Unload
        LONG cx, cy;         // frame size in pixels
        LONG x, y;           // frame position on the canvas
        DWORD nDelay;        // hundredths of a second; kNoDelay without a control extension
        int nDisposal;       // 0-7; 0 without a control extension
    };
    // The delay recorded for a frame that has no graphic control extension.
    static const DWORD kNoDelay = 0xFFFFFFFF;

    CPictureEx();
    ~CPictureEx() override;

    // Loads resource `pszName` of type `pszType` (for example MAKEINTRESOURCE(158), _T("GIF")).
    // FALSE when the resource or memory cannot be had, or the picture does not load.
    BOOL LoadFromResource(LPCTSTR pszName, LPCTSTR pszType);
    // Loads the picture in the first dwSize bytes of global block hGlobal; the caller keeps
    // the block. FALSE, with the control empty, when no picture can be made of the data.
    BOOL LoadFromMemory(HGLOBAL hGlobal, DWORD dwSize);
    // Animates a loaded animated GIF, or draws a still picture once; nothing when empty or
    // already playing.
    void Play();
    // Ends the animation and waits until its thread has ended; the frame index stays.
    void Stop();
    // Stops and releases every picture, frame and canvas: the control is empty again.
    void Unload();

protected:
    enum GifBlockKind {
        BLOCK_UNKNOWN,
        BLOCK_APPEXT,
        BLOCK_COMMEXT,
        BLOCK_CONTROLEXT,
        BLOCK_PLAINTEXT,
        BLOCK_IMAGE,
        BLOCK_TRAILER
    };

    BOOL PrepareCanvas(int cx, int cy);
    // The GIF block walker over m_pData[0, m_cbData) at m_nParsePos; no read leaves the data.
    GifBlockKind BlockKind() const;
    // The whole block's length, or -1 for an unrecognised block or one the data cuts short.
    int BlockLength() const;
    BOOL SkipBlock();
    // From m_nParsePos past application and comment extensions to the block that starts a
    // frame (control extension, image or plain text); FALSE at a trailer, an unrecognised
    // or a cut block. `kind` is the block reached.
    BOOL SkipToGraphicBlock(GifBlockKind& kind);
    // From a control extension past every block up to the image or plain text it governs.
    BOOL SkipToRenderingBlock(GifBlockKind& kind);
    BOOL SkipGraphicBlock();
    // The next frame as a one-frame GIF in new fixed global memory, or null; advances
    // m_nParsePos past the frame.
    HGLOBAL ExtractFrame(DWORD& dwSize, DWORD& dwDelay, SIZE& frameSize, POINT& framePos, int& nDisposal);

    static DWORD WINAPI AnimationThread(LPVOID pParam);
    void Animate();
    BOOL RenderFrame(const GifFrame& frame);
    void DisposeFrame(const GifFrame& frame);
    void FreeBehind();

    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    int m_cx, m_cy;
    COLORREF m_crBackground;
    int m_nFrameIndex;
    DWORD m_cbData;
    DWORD m_nParsePos;
    DWORD m_cbGlobalTable;
    BOOL m_bGif;
    std::atomic<BOOL> m_bStopRequested;  // read by the animation thread between its steps
    BOOL m_bReady;
    HDC m_hCanvasDC;
    HDC m_hBehindDC;
    HBITMAP m_hBehindBitmap, m_hBehindOldBitmap;
    HBITMAP m_hCanvasBitmap, m_hCanvasOldBitmap;
    HANDLE m_hAnimThread;
    HANDLE m_hStopEvent;
    // Held while the canvas changes and while it is copied to the screen, so a paint shows
    // whole frames only.
    HANDLE m_hCanvasLock;
    IPicture* m_pStillPicture;
    // Where the still picture goes on the canvas: the whole canvas, or the image's own
    // rectangle for a GIF, whose decoder gives the image alone.
    RECT m_rcStill;
    LPBYTE m_pData;
    std::vector<GifFrame> m_frames;
};
