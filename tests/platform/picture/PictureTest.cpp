// OLE pictures: sizes in HIMETRIC, rendering onto memory contexts, GIF images on a larger
// logical screen, and data no decoder takes.
#include <olectl.h>

#include <gtest/gtest.h>

#include <GifWriter.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// A GIF of one image placed on a larger logical screen, with a four-colour global table and an
// optional transparent index (with a graphic control extension only then); pixels are indices.
QByteArray Gif(int screenW, int screenH, int left, int top, int w, int h, const std::vector<int>& pixels,
               const QRgb palette[4], int transparent) {
    GifWriter gif(screenW, screenH, QList<QRgb>(palette, palette + 4));
    GifWriter::Frame frame;
    frame.image = QImage(w, h, QImage::Format_ARGB32);
    for (int i = 0; i < w * h; ++i)
        frame.image.setPixel(
            i % w, i / w, pixels[size_t(i)] == transparent ? qRgba(0, 0, 0, 0) : palette[pixels[size_t(i)]]);
    frame.position = QPoint(left, top);
    frame.control = transparent >= 0;
    frame.transparentIndex = transparent;
    gif.addFrame(frame);
    return gif.finish();
}

QByteArray Encoded(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    EXPECT_TRUE(w.write(img)) << format << ": " << w.errorString().toStdString();
    return out;
}

// OleLoadPicture over a stream of the bytes, as a picture control loads its resource.
HRESULT Load(const QByteArray& bytes, IPicture** pic) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.size()));
    if (!bytes.isEmpty()) {
        std::memcpy(GlobalLock(h), bytes.constData(), size_t(bytes.size()));
        GlobalUnlock(h);
    }
    IStream* s = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), S_OK);
    *pic = reinterpret_cast<IPicture*>(0x1);  // must be reset on failure
    HRESULT hr = OleLoadPicture(s, LONG(bytes.size()), FALSE, IID_IPicture, reinterpret_cast<void**>(pic));
    s->Release();
    return hr;
}

// A memory context with its own bitmap filled with one colour.
struct Canvas {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    Canvas(int w, int h, COLORREF fill) {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

const QRgb kPalette[4] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 255)};

}  // namespace

TEST(Picture, SizesAreHimetricAtTheScreensResolution) {
    struct Row {
        const char* format;
        int w, h;
        LONG hmW, hmH;
    };
    const Row rows[] = {{"bmp", 32, 32, 847, 847}, {"jpeg", 48, 16, 1270, 423}, {"ico", 16, 16, 423, 423}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        QImage img(r.w, r.h, QImage::Format_RGB32);
        img.fill(qRgb(10, 20, 30));
        IPicture* pic = nullptr;
        ASSERT_EQ(Load(Encoded(img, r.format), &pic), S_OK);
        OLE_XSIZE_HIMETRIC w = 0;
        OLE_YSIZE_HIMETRIC h = 0;
        pic->get_Width(&w);
        pic->get_Height(&h);
        EXPECT_EQ(w, r.hmW);
        EXPECT_EQ(h, r.hmH);
        SHORT type = 0;
        pic->get_Type(&type);
        EXPECT_EQ(type, std::string(r.format) == "ico" ? PICTYPE_ICON : PICTYPE_BITMAP);
        pic->Release();
    }
}

TEST(Picture, TheUpsideDownSourceDrawsUprightOnAnyThread) {
    // Red top half, blue bottom half.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    IPicture* pic = nullptr;
    ASSERT_EQ(Load(Encoded(img, "bmp"), &pic), S_OK);
    LONG hmW = 0, hmH = 0;
    pic->get_Width(&hmW);
    pic->get_Height(&hmH);
    std::thread worker([&] {
        Canvas upright(8, 8, RGB(0, 0, 0)), plain(8, 8, RGB(0, 0, 0));
        // Drawn twice the size at (0, 0): every destination row shows which source row it took.
        EXPECT_EQ(pic->Render(upright.dc, 0, 0, 8, 8, 0, hmH, hmW, -hmH, nullptr), S_OK);
        EXPECT_EQ(pic->Render(plain.dc, 0, 0, 8, 8, 0, 0, hmW, hmH, nullptr), S_OK);
        for (int y = 0; y < 8; ++y) {
            SCOPED_TRACE(y);
            COLORREF top = y < 4 ? RGB(255, 0, 0) : RGB(0, 0, 255);
            COLORREF bottom = y < 4 ? RGB(0, 0, 255) : RGB(255, 0, 0);
            EXPECT_EQ(GetPixel(upright.dc, 3, y), top);
            EXPECT_EQ(GetPixel(plain.dc, 3, y), bottom) << "the positive source is the mirror image";
        }
    });
    worker.join();
    pic->Release();
}

TEST(Picture, ATransparentPixelKeepsTheTargetsColour) {
    // 2 x 2: transparent (index 3), red, blue, green.
    IPicture* pic = nullptr;
    ASSERT_EQ(Load(Gif(2, 2, 0, 0, 2, 2, {3, 0, 1, 2}, kPalette, 3), &pic), S_OK);
    DWORD attr = 0;
    pic->get_Attributes(&attr);
    EXPECT_TRUE(attr & PICTURE_TRANSPARENT);
    LONG hmW = 0, hmH = 0;
    pic->get_Width(&hmW);
    pic->get_Height(&hmH);
    Canvas c(4, 4, RGB(12, 34, 56));
    ASSERT_EQ(pic->Render(c.dc, 1, 1, 2, 2, 0, hmH, hmW, -hmH, nullptr), S_OK);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(12, 34, 56));
    EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(12, 34, 56)) << "nothing outside the target rectangle";
    EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(12, 34, 56));
    pic->Release();
}

TEST(Picture, AGifImageSmallerThanItsScreenIsThePictureOnItsOwn) {
    // A 3 x 2 image at (5, 2) of a 10 x 6 screen.
    IPicture* pic = nullptr;
    ASSERT_EQ(Load(Gif(10, 6, 5, 2, 3, 2, {0, 1, 2, 2, 1, 0}, kPalette, -1), &pic), S_OK);
    LONG hmW = 0, hmH = 0;
    pic->get_Width(&hmW);
    pic->get_Height(&hmH);
    EXPECT_EQ(hmW, MulDiv(3, 2540, 96));
    EXPECT_EQ(hmH, MulDiv(2, 2540, 96));
    Canvas c(3, 2, RGB(0, 0, 0));
    ASSERT_EQ(pic->Render(c.dc, 0, 0, 3, 2, 0, hmH, hmW, -hmH, nullptr), S_OK);
    const COLORREF want[2][3] = {{RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)},
                                 {RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(c.dc, x, y), want[y][x]) << x << "," << y;
    pic->Release();
}

TEST(Picture, DataNoDecoderTakesFails) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray gif = Gif(2, 2, 0, 0, 2, 2, {3, 0, 1, 2}, kPalette, -1);
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"noise", QByteArray("this is no picture at all, only text")},
        {"header only", gif.left(13)},
        {"empty", QByteArray()},
        {"PNG (not a platform picture format)", Encoded(img, "png")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        IPicture* pic = nullptr;
        EXPECT_EQ(Load(r.bytes, &pic), CTL_E_INVALIDPICTURE);
        EXPECT_EQ(pic, nullptr);
    }
}
