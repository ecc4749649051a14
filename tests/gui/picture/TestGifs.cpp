#include "TestGifs.h"

#include <GifWriter.h>

#include "Support.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255), kRed = qRgb(220, 30, 30),
           kGreen = qRgb(30, 180, 60), kBlue = qRgb(40, 60, 210), kYellow = qRgb(240, 220, 40),
           kMagenta = qRgb(200, 40, 200), kCyan = qRgb(40, 200, 210);
const QList<QRgb> kPalette = {kBlack, kWhite, kRed, kGreen, kBlue, kYellow, kMagenta, kCyan};
const int kCyanIndex = 7;
const QRgb kClear = qRgba(0, 0, 0, 0);

QImage Pattern(int w, int h, const std::function<QRgb(int, int)>& at) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, at(x, y));
    return img;
}

QImage Solid(int w, int h, QRgb c) {
    return Pattern(w, h, [c](int, int) { return c; });
}

GifWriter::Frame Frame(QImage image, int x, int y, int delay, int disposal) {
    GifWriter::Frame f;
    f.image = std::move(image);
    f.position = QPoint(x, y);
    f.delay = delay;
    f.disposal = disposal;
    return f;
}

// Adds frames and notes where each ends.
struct Builder {
    GifWriter gif;
    TestGif out;
    Builder(const std::string& name, int w, int h) : gif(w, h, kPalette) { out.name = name; }
    void Add(const GifWriter::Frame& f) {
        gif.addFrame(f);
        out.frameEnds.push_back(int(gif.finish().size()) - 1);
    }
    TestGif Done() {
        out.bytes = gif.finish();
        return out;
    }
};

TestGif Positions() {
    Builder b("positions", 24, 24);
    b.Add(Frame(Solid(12, 12, kBlue), 0, 0, 30, 1));
    b.Add(Frame(Solid(10, 8, kRed), 8, 6, 30, 2));
    b.Add(Frame(Pattern(6, 12, [](int x, int) { return x % 2 ? kGreen : kWhite; }), 14, 10, 30, 0));
    b.Add(Frame(Solid(24, 4, kYellow), 0, 20, 30, 1));
    return b.Done();
}

TestGif DisposalAndTransparency() {
    Builder b("restore_transparent", 24, 24);
    b.Add(Frame(Pattern(24, 24, [](int x, int y) { return x == y || x == 23 - y ? kWhite : kCyan; }), 0, 0,
                30, 1));
    GifWriter::Frame holes = Frame(
        Pattern(12, 12, [](int x, int y) { return (x / 3 + y / 3) % 2 ? kClear : kMagenta; }), 6, 6, 30, 3);
    holes.transparentIndex = kCyanIndex;
    b.Add(holes);
    GifWriter::Frame corner =
        Frame(Pattern(8, 8, [](int x, int y) { return x + y < 4 ? kClear : kRed; }), 2, 2, 30, 3);
    corner.transparentIndex = kCyanIndex;
    b.Add(corner);
    GifWriter::Frame stripes =
        Frame(Pattern(16, 6, [](int, int y) { return y % 2 ? kClear : kGreen; }), 4, 16, 30, 0);
    stripes.transparentIndex = kCyanIndex;
    b.Add(stripes);
    return b.Done();
}

TestGif TablesAndInterlace() {
    const QList<QRgb> warm = {qRgb(250, 140, 20), qRgb(120, 40, 160), qRgb(20, 130, 120),
                              qRgb(250, 170, 200)};
    Builder b("tables_interlace", 24, 24);
    GifWriter::Frame f0 =
        Frame(Pattern(20, 19, [&](int x, int y) { return warm[(x / 4 + y) % 4]; }), 0, 0, 30, 1);
    f0.localPalette = warm;
    f0.interlace = true;
    b.Add(f0);
    GifWriter::Frame f1 =
        Frame(Pattern(20, 13, [](int x, int y) { return (x + 2 * y) % 5 ? kBlue : kYellow; }), 2, 5, 30, 1);
    f1.interlace = true;
    b.Add(f1);
    QList<QRgb> cool = {qRgb(10, 10, 90), qRgb(90, 200, 250), qRgb(0, 0, 0)};
    GifWriter::Frame f2 =
        Frame(Pattern(9, 17, [&](int x, int y) { return (x + y) % 3 == 2 ? kClear : cool[(x + y) % 3]; }), 13,
              3, 30, 2);
    f2.localPalette = cool;
    f2.transparentIndex = 2;
    f2.interlace = true;
    b.Add(f2);
    GifWriter::Frame f3 = Frame(Solid(5, 5, qRgb(255, 255, 255)), 0, 0, 30, 0);
    f3.localPalette = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
    b.Add(f3);
    return b.Done();
}

TestGif Blocks() {
    Builder b("blocks", 24, 24);
    b.gif.addComment("made for the picture control's tests");
    b.Add(Frame(Solid(24, 12, kRed), 0, 0, 30, 1));
    b.gif.addComment(QByteArray(300, 'c'));
    b.gif.addPlainText(QPoint(0, 0), 24, 8, "text", false, 0);
    GifWriter::Frame bare = Frame(Solid(10, 10, kGreen), 4, 8, 0, 0);
    bare.control = false;
    b.Add(bare);
    b.gif.addComment("between");
    b.Add(Frame(Pattern(8, 8, [](int x, int) { return x < 4 ? kBlue : kWhite; }), 12, 14, 30, 1));
    return b.Done();
}

}  // namespace

std::vector<TestGif> FeatureGifs() {
    return {Positions(), DisposalAndTransparency(), TablesAndInterlace(), Blocks()};
}

QByteArray SolidFramesGif(int frames, int delay) {
    GifWriter gif(16, 16, kPalette);
    for (int i = 0; i < frames; ++i) {
        GifWriter::Frame f = Frame(Solid(16, 16, i % 2 ? kRed : kBlue), 0, 0, delay < 0 ? 0 : delay, 1);
        f.control = delay >= 0;
        gif.addFrame(f);
    }
    return gif.finish();
}

QByteArray LongDelayGif() {
    GifWriter gif(16, 16, kPalette);
    gif.addFrame(Frame(Solid(16, 16, kRed), 0, 0, 10, 1));
    gif.addFrame(Frame(Solid(16, 16, kGreen), 0, 0, 1000, 1));
    gif.addFrame(Frame(Solid(16, 16, kBlue), 0, 0, 10, 1));
    return gif.finish();
}

QByteArray OneFrameGif() {
    GifWriter gif(20, 14, kPalette);
    gif.addFrame(Frame(Pattern(20, 14, [](int x, int y) { return (x + y) % 4 < 2 ? kMagenta : kYellow; }), 0,
                       0, 5, 0));
    return gif.finish();
}

QByteArray OneImageAndTextGif() {
    GifWriter gif(16, 12, kPalette);
    gif.addFrame(Frame(Pattern(8, 6, [](int x, int) { return x % 2 ? kRed : kBlue; }), 4, 3, 10, 0));
    gif.addPlainText(QPoint(0, 0), 16, 8, "plain", true, 10);
    return gif.finish();
}

std::vector<QImage> Coalesce(const QByteArray& gif, const std::string& name, QRgb background) {
    // A folder of this composition's own, made fresh: the test's name alone is not enough, as
    // two runs of one test on one build tree (a repeat run beside the suite) compose the same
    // GIF at the same moment, and one's clean-up removed the frames the other was reading.
    std::string parent = std::string(TEST_BINARY_DIR) + "/coalesce";
    QDir().mkpath(QString::fromStdString(parent));
    QTemporaryDir folder(QString::fromStdString(parent + "/" + support::TestName() + "-XXXXXX"));
    if (!folder.isValid()) return {};
    std::string dir = folder.path().toStdString();
    std::string file = dir + "/" + name + ".gif";
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::WriteOnly) || f.write(gif) != gif.size()) return {};
    f.close();
    char colour[32];
    std::snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", qRed(background), qGreen(background),
                  qBlue(background));
    // ImageMagick starts the screen with, and clears to by disposal 2, the image's own
    // background colour: that is the control's colour here, as are transparent parts.
    std::string cmd = std::string(IMAGEMAGICK_CONVERT) + " '" + file + "' -set background '" + colour +
                      "' -coalesce -background '" + colour + "' -alpha remove -alpha off +adjoin '" + dir +
                      "/" + name + "-%d.png'";
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<QImage> frames;
    for (int i = 0;; ++i) {
        QImage img(QString::fromStdString(dir + "/" + name + "-" + std::to_string(i) + ".png"));
        if (img.isNull()) break;
        // Pixels only: the files carry a gamma that the screen's images do not.
        img.setColorSpace(QColorSpace());
        frames.push_back(img.convertToFormat(QImage::Format_RGB32));
    }
    return frames;
}
