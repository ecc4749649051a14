// The test pictures of the picture control, made with the project's GIF writer, and the
// reference composition of a GIF's frames by ImageMagick.
#pragma once

#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

struct TestGif {
    std::string name;
    QByteArray bytes;
    // Where each frame's blocks end in `bytes` (everything before the next frame's).
    std::vector<int> frameEnds;
};

// Every feature a reader meets, a few per picture; each frame's composition differs from
// the one before, and the first frame leaves part of the screen to the background.
std::vector<TestGif> FeatureGifs();
// `frames` full-screen frames of alternating colours, each with `delay` hundredths, or
// without a graphic control extension for a negative delay.
QByteArray SolidFramesGif(int frames, int delay);
// Red for 10 hundredths, green for 1000, blue for 10.
QByteArray LongDelayGif();
// One full-screen frame of 20 x 14.
QByteArray OneFrameGif();
// Two graphic blocks of which only the first is an image: a frame at (4, 3) on a
// 16 x 12 screen, then plain text.
QByteArray OneImageAndTextGif();

// ImageMagick's -coalesce of the file, each frame flattened over `background`; the files
// are made under `name` in a folder of this call's own in the test's build folder, and
// removed once read. Calls may run side by side, in one process or in several.
std::vector<QImage> Coalesce(const QByteArray& gif, const std::string& name, QRgb background);
