// A GIF89a writer for the generated animations and for test pictures. The simple form
// (addFrame with an image, a delay and a disposal) writes what the programs' artwork
// needs: full-size frames over one global colour table, a graphic control extension
// before every frame and an endless-loop application block after the first frame's
// control extension. The detailed form writes every other feature a reader meets: frame
// positions and sizes, transparency, local colour tables, interlaced rows, frames without
// a control extension, comment and plain-text blocks.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRgb>

class GifWriter {
public:
    // One frame as the format can state it.
    struct Frame {
        QImage image;               // the frame's pixels; its size is the frame's size
        QPoint position;            // left and top on the logical screen
        int delay = 0;              // hundredths of a second
        int disposal = 0;           // 0-7
        bool control = true;        // preceded by a graphic control extension
        int transparentIndex = -1;  // pixels with alpha below 128 take this index, which is
                                    // then transparent; other pixels never take it
        QList<QRgb> localPalette;   // a local colour table in place of the global one
        bool interlace = false;
    };

    // Frames use the nearest colour of `palette` (at most 256 entries) unless they bring
    // their own table.
    GifWriter(int width, int height, QList<QRgb> palette);
    // A full-size frame at (0, 0).
    void addFrame(const QImage& frame, int delayHundredths, int disposal);
    void addFrame(const Frame& frame);
    // A comment extension holding `text` (any length; split into sub-blocks).
    void addComment(const QByteArray& text);
    // A plain-text extension: a text grid at `grid` position with the given size, one
    // character cell of 8 x 8, colours 1 on 0, and `text`. With `control` a graphic
    // control extension with `delay` comes first.
    void addPlainText(QPoint grid, int width, int height, const QByteArray& text, bool control, int delay);
    // The whole file: header, logical screen, global table, the blocks added, trailer.
    QByteArray finish() const;
    // The first `size` bytes of the file: data that ends too early.
    QByteArray cut(int size) const;

private:
    static int tableBits(int entries);
    static int nearest(const QList<QRgb>& palette, QRgb c, int skip);
    void putLoopBlockOnce();
    int width_, height_;
    QList<QRgb> palette_;
    int colourBits_;
    QByteArray frames_;
    bool first_ = true;
};
