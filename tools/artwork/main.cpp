// artwork <picture list> <output folder>
//
// Draws every picture of a picture list (a program's "*.art" file). The list is UTF-8 text, one command a
// line, "#" starts a comment, words are separated by blanks and "quoted text" is one word. Colours are
// #rrggbb. A picture command starts a new picture; drawing commands after it draw on it, in order.
//
// Pictures:
//   image <file.bmp|file.png> <width> <height> <background>
//   icon <file.ico> <size,size,...> <background>
//        drawing coordinates are on a 32 x 32 grid, scaled to every size
//   gif <file.gif> <width> <height> <background> <colour> <frames> <delay/100 s>
//        a turning spinner of twelve spokes in <colour>; no drawing commands
// Drawing:
//   rect <x> <y> <w> <h> <colour>                       filled rectangle
//   frame <x> <y> <w> <h> <colour> <pen width>          rectangle outline inside the box
//   line <x1> <y1> <x2> <y2> <colour> <pen width>
//   cross <x> <y> <w> <h> <colour> <pen width>          the two diagonals of the box
//   ellipse <x> <y> <w> <h> <colour>                    filled ellipse
//   stripes <x> <y> <w> <h> <width> <colour> <colour>   vertical stripes, alternating
//   text <x> <y> <w> <h> <colour> <pixel size> <left|center|right> <normal|bold> "label"
// Labels use the installed CJK font (WenQuanYi Zen Hei), so Chinese texts draw at build
// time without a desktop.
#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QtMath>

#include <cstdio>
#include <functional>

#include "GifWriter.h"

namespace {

[[noreturn]] void fail(const QString& where, const QString& what) {
    std::fprintf(stderr, "artwork: %s: %s\n", qPrintable(where), qPrintable(what));
    std::exit(1);
}

QStringList tokenize(const QString& line, const QString& where) {
    QStringList words;
    int i = 0;
    while (i < line.size()) {
        QChar c = line[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '#' && (i + 1 >= line.size() || !line[i + 1].isLetterOrNumber())) {
            break;  // a comment; "#rrggbb" colours start with a hex digit
        } else if (c == '"') {
            int end = line.indexOf('"', i + 1);
            if (end < 0) fail(where, "unterminated quoted text");
            words << line.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            int start = i;
            while (i < line.size() && !line[i].isSpace()) ++i;
            words << line.mid(start, i - start);
        }
    }
    return words;
}

struct Args {
    QStringList w;
    QString where;
    int count() const { return int(w.size()); }
    int num(int i) const {
        bool ok = false;
        int v = w.value(i).toInt(&ok);
        if (!ok) fail(where, "'" + w.value(i) + "' is not a number");
        return v;
    }
    QColor colour(int i) const {
        QColor c(w.value(i));
        if (!w.value(i).startsWith('#') || !c.isValid())
            fail(where, "'" + w.value(i) + "' is not a #rrggbb colour");
        return c;
    }
    void need(int n) const {
        if (count() != n) fail(where, QString("'%1' takes %2 arguments").arg(w[0]).arg(n - 1));
    }
};

// A picture being built: the draw commands are kept and replayed per icon size.
struct Picture {
    enum Kind { None, Image, Icon } kind = None;
    QString file;
    int width = 0, height = 0;
    QList<int> sizes;
    QColor background;
    QList<std::function<void(QPainter&)>> steps;
};

QImage render(const Picture& p, int w, int h, qreal scale) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(p.background);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    for (const auto& step : p.steps) step(painter);
    painter.end();
    return img;
}

void writeFile(const QString& path, const QByteArray& bytes, const QString& where) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fail(where, "cannot write " + path);
}

// ICO with 32-bit DIB entries (BGRA rows bottom-up plus the AND mask), which every
// reader accepts.
QByteArray icoBytes(const QList<QImage>& images) {
    QByteArray dir, data;
    auto put16 = [](QByteArray& b, int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto put32 = [&](QByteArray& b, quint32 v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    int offset = 6 + 16 * int(images.size());
    QList<QByteArray> entries;
    for (const QImage& src : images) {
        QImage img = src.convertToFormat(QImage::Format_ARGB32);
        int w = img.width(), h = img.height();
        QByteArray e;
        put32(e, 40);
        put32(e, w);
        put32(e, h * 2);
        put16(e, 1);
        put16(e, 32);
        put32(e, 0);
        int maskStride = ((w + 31) / 32) * 4;
        put32(e, w * h * 4 + maskStride * h);
        put32(e, 0);
        put32(e, 0);
        put32(e, 0);
        put32(e, 0);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                QRgb c = img.pixel(x, y);
                e.append(char(qBlue(c)));
                e.append(char(qGreen(c)));
                e.append(char(qRed(c)));
                e.append(char(qAlpha(c)));
            }
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(maskStride, 0);
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            e.append(row);
        }
        dir.append(char(w >= 256 ? 0 : w));
        dir.append(char(h >= 256 ? 0 : h));
        dir.append(char(0));
        dir.append(char(0));
        put16(dir, 1);
        put16(dir, 32);
        put32(dir, e.size());
        put32(dir, offset);
        offset += int(e.size());
        data.append(e);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, int(images.size()));
    return out + dir + data;
}

void finishPicture(Picture& p, const QDir& outDir, const QString& where) {
    if (p.kind == Picture::None) return;
    QString path = outDir.filePath(p.file);
    if (p.kind == Picture::Image) {
        QImage img = render(p, p.width, p.height, 1.0);
        if (p.file.endsWith(".bmp", Qt::CaseInsensitive)) img = img.convertToFormat(QImage::Format_RGB888);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, p.file.endsWith(".png", Qt::CaseInsensitive) ? "PNG" : "BMP"))
            fail(where, "cannot encode " + p.file);
        writeFile(path, bytes, where);
    } else {
        QList<QImage> images;
        for (int s : p.sizes) images << render(p, s, s, s / 32.0);
        writeFile(path, icoBytes(images), where);
    }
    p = Picture();
}

void writeSpinner(const Args& a, const QDir& outDir) {
    a.need(8);
    int w = a.num(2), h = a.num(3), frames = a.num(6), delay = a.num(7);
    QColor bg = a.colour(4), fg = a.colour(5);
    if (w <= 0 || h <= 0 || frames < 1 || frames > 1000) fail(a.where, "bad gif size or frame count");
    // Sixteen shades from the background to the spinner colour keep every frame exact.
    QList<QRgb> palette;
    for (int i = 0; i < 16; ++i) {
        qreal t = i / 15.0;
        palette << qRgb(int(bg.red() + (fg.red() - bg.red()) * t),
                        int(bg.green() + (fg.green() - bg.green()) * t),
                        int(bg.blue() + (fg.blue() - bg.blue()) * t));
    }
    GifWriter gif(w, h, palette);
    const int spokes = 12;
    for (int f = 0; f < frames; ++f) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(bg);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(w / 2.0, h / 2.0);
        qreal r = qMin(w, h) / 2.0;
        qreal head = 360.0 * f / frames;
        for (int s = 0; s < spokes; ++s) {
            qreal angle = head - s * (360.0 / spokes);
            QColor c = fg;
            qreal fade = 1.0 - qreal(s) / spokes;
            c.setRgbF(bg.redF() + (fg.redF() - bg.redF()) * fade,
                      bg.greenF() + (fg.greenF() - bg.greenF()) * fade,
                      bg.blueF() + (fg.blueF() - bg.blueF()) * fade);
            p.save();
            p.rotate(angle);
            p.setPen(QPen(c, qMax(2.0, r / 5), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.85));
            p.restore();
        }
        p.end();
        gif.addFrame(img, delay, 1);
    }
    writeFile(outDir.filePath(a.w[1]), gif.finish(), a.where);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: artwork <picture list> <output folder>\n");
        return 2;
    }
    QFile listFile(QString::fromLocal8Bit(argv[1]));
    if (!listFile.open(QIODevice::ReadOnly)) fail(listFile.fileName(), "cannot read");
    QDir outDir(QString::fromLocal8Bit(argv[2]));
    if (!outDir.exists() && !QDir().mkpath(outDir.path())) fail(outDir.path(), "cannot create");
    const QStringList lines = QString::fromUtf8(listFile.readAll()).split('\n');

    Picture pic;
    int lineNo = 0;
    QString where;
    for (const QString& line : lines) {
        ++lineNo;
        where = QString("%1:%2").arg(listFile.fileName()).arg(lineNo);
        Args a{tokenize(line, where), where};
        if (a.count() == 0) continue;
        const QString cmd = a.w[0];
        if (cmd == "image") {
            finishPicture(pic, outDir, where);
            a.need(5);
            pic.kind = Picture::Image;
            pic.file = a.w[1];
            pic.width = a.num(2);
            pic.height = a.num(3);
            pic.background = a.colour(4);
            if (pic.width <= 0 || pic.height <= 0) fail(where, "bad image size");
        } else if (cmd == "icon") {
            finishPicture(pic, outDir, where);
            a.need(4);
            pic.kind = Picture::Icon;
            pic.file = a.w[1];
            for (const QString& s : a.w[2].split(',')) {
                bool ok = false;
                int v = s.toInt(&ok);
                if (!ok || v <= 0 || v > 256) fail(where, "bad icon size " + s);
                pic.sizes << v;
            }
            pic.background = a.colour(3);
        } else if (cmd == "gif") {
            finishPicture(pic, outDir, where);
            writeSpinner(a, outDir);
        } else {
            if (pic.kind == Picture::None) fail(where, "'" + cmd + "' outside a picture");
            if (cmd == "rect") {
                a.need(6);
                QRect r(a.num(1), a.num(2), a.num(3), a.num(4));
                QColor c = a.colour(5);
                pic.steps << [r, c](QPainter& p) { p.fillRect(r, c); };
            } else if (cmd == "frame") {
                a.need(7);
                QRect r(a.num(1), a.num(2), a.num(3), a.num(4));
                QColor c = a.colour(5);
                int pw = a.num(6);
                pic.steps << [r, c, pw](QPainter& p) {
                    for (int i = 0; i < pw; ++i) {
                        QRect k = r.adjusted(i, i, -i, -i);
                        p.fillRect(QRect(k.left(), k.top(), k.width(), 1), c);
                        p.fillRect(QRect(k.left(), k.bottom(), k.width(), 1), c);
                        p.fillRect(QRect(k.left(), k.top(), 1, k.height()), c);
                        p.fillRect(QRect(k.right(), k.top(), 1, k.height()), c);
                    }
                };
            } else if (cmd == "line" || cmd == "cross") {
                a.need(7);
                int x = a.num(1), y = a.num(2), u = a.num(3), v = a.num(4);
                QColor c = a.colour(5);
                int pw = a.num(6);
                bool cross = cmd == "cross";
                pic.steps << [=](QPainter& p) {
                    p.setPen(QPen(c, pw, Qt::SolidLine, Qt::RoundCap));
                    if (cross) {
                        p.drawLine(QPointF(x + 0.5, y + 0.5), QPointF(x + u - 0.5, y + v - 0.5));
                        p.drawLine(QPointF(x + u - 0.5, y + 0.5), QPointF(x + 0.5, y + v - 0.5));
                    } else {
                        p.drawLine(QPointF(x, y), QPointF(u, v));
                    }
                };
            } else if (cmd == "ellipse") {
                a.need(6);
                QRect r(a.num(1), a.num(2), a.num(3), a.num(4));
                QColor c = a.colour(5);
                pic.steps << [r, c](QPainter& p) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(c);
                    p.drawEllipse(r);
                };
            } else if (cmd == "stripes") {
                a.need(8);
                QRect r(a.num(1), a.num(2), a.num(3), a.num(4));
                int sw = a.num(5);
                if (sw <= 0) fail(where, "stripe width must be positive");
                QColor c1 = a.colour(6), c2 = a.colour(7);
                pic.steps << [r, sw, c1, c2](QPainter& p) {
                    for (int x = r.left(), i = 0; x <= r.right(); x += sw, ++i)
                        p.fillRect(QRect(x, r.top(), qMin(sw, r.right() + 1 - x), r.height()),
                                   i % 2 ? c2 : c1);
                };
            } else if (cmd == "text") {
                a.need(10);
                QRect r(a.num(1), a.num(2), a.num(3), a.num(4));
                QColor c = a.colour(5);
                int px = a.num(6);
                Qt::Alignment align = Qt::AlignVCenter;
                if (a.w[7] == "left")
                    align |= Qt::AlignLeft;
                else if (a.w[7] == "center")
                    align |= Qt::AlignHCenter;
                else if (a.w[7] == "right")
                    align |= Qt::AlignRight;
                else
                    fail(where, "alignment is left, center or right");
                if (a.w[8] != "normal" && a.w[8] != "bold") fail(where, "weight is normal or bold");
                bool bold = a.w[8] == "bold";
                QString label = a.w[9];
                pic.steps << [=](QPainter& p) {
                    QFont f("WenQuanYi Zen Hei");
                    f.setPixelSize(px);
                    f.setBold(bold);
                    p.setFont(f);
                    p.setPen(c);
                    p.drawText(r, int(align), label);
                };
            } else {
                fail(where, "unknown command '" + cmd + "'");
            }
        }
    }
    finishPicture(pic, outDir, where);
    return 0;
}
