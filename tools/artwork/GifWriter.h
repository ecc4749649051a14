// A GIF89a writer for the generated animations: one global colour table, a graphic
// control extension before every frame and an endless-loop application block after the
// first frame's control extension.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

class GifWriter {
public:
    // Frames must all have the given size; colours are mapped to the nearest entry of
    // `palette` (at most 256 entries).
    GifWriter(int width, int height, QList<QRgb> palette);
    void addFrame(const QImage& frame, int delayHundredths, int disposal);
    QByteArray finish();

private:
    int nearest(QRgb c) const;
    int width_, height_;
    QList<QRgb> palette_;
    int colourBits_;
    QByteArray frames_;
    bool first_ = true;
};
