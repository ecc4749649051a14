#include "GifWriter.h"

#include <QHash>

namespace {
void put16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Variable-width LZW as GIF defines it, packed LSB first into 255-byte sub-blocks.
QByteArray lzwEncode(const QByteArray& indices, int minCodeSize) {
    QByteArray packed;
    quint32 bitBuffer = 0;
    int bitCount = 0;
    int codeSize = minCodeSize + 1;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int nextCode = endCode + 1;
    QHash<quint32, int> table;

    auto putCode = [&](int code) {
        bitBuffer |= quint32(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            packed.append(char(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };

    putCode(clearCode);
    int prefix = -1;
    for (char ch : indices) {
        int k = static_cast<unsigned char>(ch);
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        quint32 key = (quint32(prefix) << 8) | quint32(k);
        auto it = table.constFind(key);
        if (it != table.constEnd()) {
            prefix = it.value();
            continue;
        }
        putCode(prefix);
        if (nextCode < 4096) {
            table.insert(key, nextCode++);
            // The decoder widens one code later than the encoder adds the entry.
            if (nextCode > (1 << codeSize) && codeSize < 12) ++codeSize;
        } else {
            putCode(clearCode);
            table.clear();
            codeSize = minCodeSize + 1;
            nextCode = endCode + 1;
        }
        prefix = k;
    }
    if (prefix >= 0) putCode(prefix);
    putCode(endCode);
    if (bitCount > 0) packed.append(char(bitBuffer & 0xFF));

    QByteArray out;
    for (int pos = 0; pos < packed.size(); pos += 255) {
        int n = qMin(255, int(packed.size() - pos));
        out.append(char(n));
        out.append(packed.mid(pos, n));
    }
    out.append(char(0));
    return out;
}
}  // namespace

GifWriter::GifWriter(int width, int height, QList<QRgb> palette)
    : width_(width), height_(height), palette_(std::move(palette)) {
    colourBits_ = tableBits(int(palette_.size()));
    while (palette_.size() < (1 << colourBits_)) palette_.append(qRgb(0, 0, 0));
}

int GifWriter::tableBits(int entries) {
    int bits = 1;
    while ((1 << bits) < entries) ++bits;
    return bits;
}

int GifWriter::nearest(const QList<QRgb>& palette, QRgb c, int skip) {
    int best = 0, bestDist = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        if (i == skip) continue;
        int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
            db = qBlue(c) - qBlue(palette[i]);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

void GifWriter::putLoopBlockOnce() {
    if (!first_) return;
    first_ = false;
    // Endless loop; placed between the first control block and its image on purpose,
    // since readers must accept extensions there.
    frames_.append(char(0x21));
    frames_.append(char(0xFF));
    frames_.append(char(11));
    frames_.append("NETSCAPE2.0", 11);
    frames_.append(char(3));
    frames_.append(char(1));
    put16(frames_, 0);
    frames_.append(char(0));
}

void GifWriter::addFrame(const QImage& frame, int delayHundredths, int disposal) {
    Frame f;
    f.image = frame;
    f.delay = delayHundredths;
    f.disposal = disposal;
    addFrame(f);
}

void GifWriter::addFrame(const Frame& f) {
    QImage img = f.image.convertToFormat(QImage::Format_ARGB32);
    if (f.control) {
        frames_.append(char(0x21));
        frames_.append(char(0xF9));
        frames_.append(char(4));
        frames_.append(char(((f.disposal & 7) << 2) | (f.transparentIndex >= 0 ? 1 : 0)));
        put16(frames_, f.delay);
        frames_.append(char(f.transparentIndex >= 0 ? f.transparentIndex : 0));
        frames_.append(char(0));
    }
    putLoopBlockOnce();
    QList<QRgb> table = f.localPalette.isEmpty() ? palette_ : f.localPalette;
    int bits = f.localPalette.isEmpty() ? colourBits_ : tableBits(int(table.size()));
    while (table.size() < (1 << bits)) table.append(qRgb(0, 0, 0));
    const int w = img.width(), h = img.height();
    frames_.append(char(0x2C));
    put16(frames_, f.position.x());
    put16(frames_, f.position.y());
    put16(frames_, w);
    put16(frames_, h);
    quint8 packed = f.interlace ? 0x40 : 0;
    if (!f.localPalette.isEmpty()) packed |= quint8(0x80 | (bits - 1));
    frames_.append(char(packed));
    if (!f.localPalette.isEmpty())
        for (QRgb c : table) {
            frames_.append(char(qRed(c)));
            frames_.append(char(qGreen(c)));
            frames_.append(char(qBlue(c)));
        }
    // Interlaced images store rows in four passes: every 8th from 0, every 8th from 4,
    // every 4th from 2, every 2nd from 1.
    QList<int> rows;
    if (f.interlace) {
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < h; y += steps[pass]) rows << y;
    } else {
        for (int y = 0; y < h; ++y) rows << y;
    }
    QByteArray indices;
    indices.reserve(w * h);
    for (int y : rows)
        for (int x = 0; x < w; ++x) {
            QRgb c = img.pixel(x, y);
            if (f.transparentIndex >= 0 && qAlpha(c) < 128)
                indices.append(char(f.transparentIndex));
            else
                indices.append(char(nearest(table, c, f.transparentIndex)));
        }
    int minCode = qMax(2, bits);
    frames_.append(char(minCode));
    frames_.append(lzwEncode(indices, minCode));
}

namespace {
void putSubBlocks(QByteArray& out, const QByteArray& data) {
    for (int pos = 0; pos < data.size(); pos += 255) {
        int n = qMin(255, int(data.size() - pos));
        out.append(char(n));
        out.append(data.mid(pos, n));
    }
    out.append(char(0));
}
}  // namespace

void GifWriter::addComment(const QByteArray& text) {
    frames_.append(char(0x21));
    frames_.append(char(0xFE));
    putSubBlocks(frames_, text);
}

void GifWriter::addPlainText(QPoint grid, int width, int height, const QByteArray& text, bool control,
                             int delay) {
    if (control) {
        frames_.append(char(0x21));
        frames_.append(char(0xF9));
        frames_.append(char(4));
        frames_.append(char(0));
        put16(frames_, delay);
        frames_.append(char(0));
        frames_.append(char(0));
    }
    frames_.append(char(0x21));
    frames_.append(char(0x01));
    frames_.append(char(12));
    put16(frames_, grid.x());
    put16(frames_, grid.y());
    put16(frames_, width);
    put16(frames_, height);
    frames_.append(char(8));
    frames_.append(char(8));
    frames_.append(char(1));
    frames_.append(char(0));
    putSubBlocks(frames_, text);
}

QByteArray GifWriter::finish() const {
    QByteArray out("GIF89a");
    put16(out, width_);
    put16(out, height_);
    out.append(char(0x80 | ((colourBits_ - 1) << 4) | (colourBits_ - 1)));
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette_) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(frames_);
    out.append(char(0x3B));
    return out;
}

QByteArray GifWriter::cut(int size) const {
    return finish().left(size);
}
