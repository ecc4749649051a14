#include "BitmapBackground.h"

void PaintBitmapBackground(CDC& dc, UINT nIDBitmap) {
    CBitmap background;
    if (!background.LoadBitmap(nIDBitmap)) return;
    BITMAP info;
    background.GetBitmap(&info);
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap* pOld = memDC.SelectObject(&background);
    dc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(pOld);
}
