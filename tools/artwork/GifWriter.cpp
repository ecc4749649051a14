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
    colourBits_ = 1;
    while ((1 << colourBits_) < palette_.size()) ++colourBits_;
    while (palette_.size() < (1 << colourBits_)) palette_.append(qRgb(0, 0, 0));
}

int GifWriter::nearest(QRgb c) const {
    int best = 0, bestDist = INT_MAX;
    for (int i = 0; i < palette_.size(); ++i) {
        int dr = qRed(c) - qRed(palette_[i]), dg = qGreen(c) - qGreen(palette_[i]),
            db = qBlue(c) - qBlue(palette_[i]);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

void GifWriter::addFrame(const QImage& frame, int delayHundredths, int disposal) {
    QImage img = frame.convertToFormat(QImage::Format_RGB32);
    // Graphic control extension.
    frames_.append(char(0x21));
    frames_.append(char(0xF9));
    frames_.append(char(4));
    frames_.append(char((disposal & 7) << 2));
    put16(frames_, delayHundredths);
    frames_.append(char(0));
    frames_.append(char(0));
    if (first_) {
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
        first_ = false;
    }
    frames_.append(char(0x2C));
    put16(frames_, 0);
    put16(frames_, 0);
    put16(frames_, width_);
    put16(frames_, height_);
    frames_.append(char(0));
    QByteArray indices;
    indices.reserve(width_ * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) indices.append(char(nearest(img.pixel(x, y))));
    int minCode = qMax(2, colourBits_);
    frames_.append(char(minCode));
    frames_.append(lzwEncode(indices, minCode));
}

QByteArray GifWriter::finish() {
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
