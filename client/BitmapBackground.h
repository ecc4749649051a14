// The background of the client's skinned dialogs: one bitmap resource drawn as it stands.
#pragma once

#include <afxwin.h>

// Copies the bitmap resource to the context's top-left corner at the bitmap's own size; draws
// nothing when the resource cannot be loaded.
void PaintBitmapBackground(CDC& dc, UINT nIDBitmap);
