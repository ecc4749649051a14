// The peer of bench_picture: the same GIF played by Qt's own QMovie in a QLabel of a bare
// Qt window, measured the same way (CPU time of the process over equal spans).
//   BENCH_SECONDS=10 bench_picture_peer spinner.gif
#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_picture_peer <file.gif>\n");
        return 2;
    }
    const char* env = std::getenv("BENCH_SECONDS");
    const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 10;
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.resize(120, 98);
    QLabel label(&window);
    label.move(15, 16);
    QMovie movie(QString::fromLocal8Bit(argv[1]));
    if (!movie.isValid()) {
        std::fprintf(stderr, "bench_picture_peer: %s is no animation\n", argv[1]);
        return 1;
    }
    movie.jumpToFrame(0);
    label.setPixmap(movie.currentPixmap());
    label.resize(movie.currentPixmap().size());
    window.show();
    double c0 = 0;
    std::chrono::steady_clock::time_point t0;
    auto begin = [&] {
        c0 = CpuSeconds();
        t0 = std::chrono::steady_clock::now();
    };
    auto end = [&](const char* what) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = CpuSeconds() - c0;
        std::printf("%-24s %5.1f s wall  %6.3f s CPU  %5.2f %% of a core\n", what, wall, cpu,
                    100.0 * cpu / wall);
        std::fflush(stdout);
    };
    QTimer::singleShot(1000, [&] { begin(); });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        end("loaded, not playing");
        label.setMovie(&movie);
        movie.start();
        begin();
    });
    QTimer::singleShot(1000 + 2 * seconds * 1000, [&] {
        end("QMovie playing");
        app.quit();
    });
    return app.exec();
}
