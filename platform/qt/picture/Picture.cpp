// OLE pictures decoded by Qt's image readers and drawn through the stand-in's device contexts.
#include <olectl.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <atomic>
#include <cstring>

#include "gdi/Gdi.h"
#include "kernel/standin.h"
#include "ole/ComObject.h"

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID& IPicture::Iid() {
    return IID_IPicture;
}

namespace {

constexpr int kHimetricPerInch = 2540;

int ToHimetric(int pixels, int ppi) {
    return MulDiv(pixels, kHimetricPerInch, ppi);
}

// The first image's rectangle on a GIF's logical screen, found by walking the blocks up to its
// descriptor. False when the data ends first.
bool FirstGifImage(const QByteArray& d, QRect* out) {
    auto u8 = [&](int i) { return i < d.size() ? int(uchar(d[i])) : -1; };
    auto u16 = [&](int i) { return u8(i) < 0 || u8(i + 1) < 0 ? -1 : u8(i) | (u8(i + 1) << 8); };
    if (d.size() < 13) return false;
    int packed = u8(10);
    int pos = 13 + ((packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0);
    while (pos < d.size()) {
        int b = u8(pos);
        if (b == 0x2C) {
            int l = u16(pos + 1), t = u16(pos + 3), w = u16(pos + 5), h = u16(pos + 7);
            if (l < 0 || t < 0 || w < 0 || h < 0) return false;
            *out = QRect(l, t, w, h);
            return true;
        }
        if (b != 0x21 || u8(pos + 1) < 0) return false;
        pos += 2;  // extension introducer and label, then its sub-blocks
        for (int n = u8(pos); n > 0; n = u8(pos)) pos += n + 1;
        if (u8(pos) < 0) return false;
        pos += 1;
    }
    return false;
}

class Picture final : public standin::ComObject<IPicture> {
public:
    Picture(QImage image, SHORT type) : m_image(std::move(image)), m_type(type) {
        // The screen's resolution, asked of a memory context so that a worker thread that
        // loads a picture never starts the user interface.
        HDC screen = CreateCompatibleDC(nullptr);
        int px = GetDeviceCaps(screen, LOGPIXELSX), py = GetDeviceCaps(screen, LOGPIXELSY);
        DeleteDC(screen);
        m_hmWidth = ToHimetric(m_image.width(), px > 0 ? px : 96);
        m_hmHeight = ToHimetric(m_image.height(), py > 0 ? py : 96);
        m_transparent = m_image.hasAlphaChannel();
    }
    ~Picture() {
        if (m_bitmap) DeleteObject(m_bitmap);
    }

    HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* pHandle) override {
        if (!pHandle) return E_POINTER;
        if (!m_bitmap) m_bitmap = standin::gdi::NewBitmap(m_image);
        auto v = reinterpret_cast<uintptr_t>(m_bitmap);
        if (v > 0xFFFFFFFFu) {  // the platform's picture handles are 32 bits wide
            standin::Gap("ole", "a bitmap handle beyond 32 bits");
            return E_FAIL;
        }
        *pHandle = OLE_HANDLE(v);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* phPal) override {
        if (!phPal) return E_POINTER;
        *phPal = 0;  // true-colour pictures have no palette
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Type(SHORT* pType) override {
        if (!pType) return E_POINTER;
        *pType = m_type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* p) override {
        if (!p) return E_POINTER;
        *p = m_hmWidth;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* p) override {
        if (!p) return E_POINTER;
        *p = m_hmHeight;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                                     OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc,
                                     OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
        if (!hdc) return E_INVALIDARG;
        if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return CTL_E_INVALIDPROPERTYVALUE;
        // HIMETRIC runs upwards from the bottom edge; image rows run downwards from the top.
        const double W = m_image.width(), H = m_image.height();
        double sx0 = double(xSrc) * W / m_hmWidth, sw = double(cxSrc) * W / m_hmWidth;
        double sy0 = double(m_hmHeight - ySrc) * H / m_hmHeight, sh = -double(cySrc) * H / m_hmHeight;
        double kx = double(cx) / sw, ky = double(cy) / sh;
        QTransform toTarget(kx, 0, 0, ky, double(x) - sx0 * kx, double(y) - sy0 * ky);
        QRect target = QRect(QPoint(int(x), int(y)), QPoint(int(x + cx) - 1, int(y + cy) - 1)).normalized();
        if (cx < 0) target.translate(1, 0);
        if (cy < 0) target.translate(0, 1);
        bool ok = standin::gdi::PaintOn(hdc, [&](QPainter& p) {
            p.save();
            p.setClipRect(target, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setTransform(toTarget, true);
            p.drawImage(QPointF(0, 0), m_image);
            p.restore();
        });
        return ok ? S_OK : E_INVALIDARG;
    }

    HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE) override { return Unsupported("set_hPal"); }
    HRESULT STDMETHODCALLTYPE get_CurDC(HDC* phDC) override {
        if (!phDC) return E_POINTER;
        *phDC = nullptr;  // never selected into a context
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SelectPicture(HDC, HDC*, OLE_HANDLE*) override {
        return Unsupported("SelectPicture");
    }
    HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* pKeep) override {
        if (!pKeep) return E_POINTER;
        *pKeep = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL) override {
        return Unsupported("put_KeepOriginalFormat");
    }
    HRESULT STDMETHODCALLTYPE PictureChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveAsFile(LPSTREAM, BOOL, LONG*) override { return Unsupported("SaveAsFile"); }
    HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* p) override {
        if (!p) return E_POINTER;
        *p = m_transparent ? PICTURE_TRANSPARENT : 0;
        return S_OK;
    }

private:
    static HRESULT Unsupported(const char* what) {
        standin::Gap("ole", std::string("IPicture::") + what);
        return E_NOTIMPL;
    }

    QImage m_image;  // never changed after construction, so any thread may read it
    SHORT m_type;
    LONG m_hmWidth = 0, m_hmHeight = 0;
    bool m_transparent = false;
    HBITMAP m_bitmap = nullptr;
};

// The whole of the requested span of the stream.
bool ReadAll(LPSTREAM s, LONG size, QByteArray* out) {
    char buf[16384];
    ULONGLONG left = size > 0 ? ULONGLONG(size) : ~0ull;
    while (left > 0) {
        ULONG got = 0;
        ULONG want = ULONG(left < sizeof buf ? left : sizeof buf);
        if (FAILED(s->Read(buf, want, &got))) return false;
        if (got == 0) break;
        out->append(buf, int(got));
        left -= got;
    }
    return size <= 0 || out->size() == size;
}

}  // namespace

HRESULT OleLoadPicture(LPSTREAM lpstream, LONG lSize, BOOL, REFIID riid, LPVOID* lplpvObj) {
    if (!lplpvObj) return E_POINTER;
    *lplpvObj = nullptr;
    if (!lpstream) return E_POINTER;
    if (riid != IID_IPicture && riid != IID_IUnknown) {
        standin::Gap("ole", "OleLoadPicture to an interface other than IPicture");
        return E_NOINTERFACE;
    }
    QByteArray data;
    if (!ReadAll(lpstream, lSize, &data)) return CTL_E_INVALIDPICTURE;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The platform's decoder reads these kinds; anything else (PNG among them) is no picture.
    QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "gif" && format != "jpeg" && format != "jpg" && format != "ico" &&
        format != "cur")
        return CTL_E_INVALIDPICTURE;
    QImage image = reader.read();
    if (image.isNull()) return CTL_E_INVALIDPICTURE;
    if (format == "gif") {
        QRect first;
        // A frame composer draws each frame at its own position, so the picture is the image
        // alone, not the logical screen it sits on.
        if (!FirstGifImage(data, &first) || first.isEmpty()) return CTL_E_INVALIDPICTURE;
        // The rectangle comes from the file: one far larger than the reader would decode
        // is no picture either.
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (limit > 0 && qint64(first.width()) * first.height() * 4 > limit) return CTL_E_INVALIDPICTURE;
        if (first != image.rect()) image = image.copy(first);
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* pic =
        new Picture(std::move(image), format == "ico" || format == "cur" ? PICTYPE_ICON : PICTYPE_BITMAP);
    *lplpvObj = static_cast<IPicture*>(pic);
    return S_OK;
}
