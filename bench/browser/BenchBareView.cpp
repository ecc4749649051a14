// The peer: a bare QWebEngineView program doing what the HTML dialog does, without the stand-in.
#include <QApplication>
#include <QEventLoop>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <chrono>

#include "BenchPage.h"

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BenchServer server;
    QWebEngineView view;
    view.resize(474, 298);
    view.show();
    QWebEnginePage* page = view.page();
    bool done = false;
    QEventLoop loop;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool) {
        done = true;
        loop.quit();
    });
    using Clock = std::chrono::steady_clock;
    std::vector<double> loads, calls;
    for (int i = 0; i <= kLoads; ++i) {
        done = false;
        auto t0 = Clock::now();
        page->load(QUrl(QString::fromStdString(server.Url(i))));
        while (!done) loop.exec();
        if (i > 0) loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    for (int i = 0; i <= kCalls; ++i) {
        bool answered = false;
        auto t0 = Clock::now();
        page->runJavaScript("count()", 0, [&](const QVariant&) {
            answered = true;
            loop.quit();
        });
        while (!answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (i > 0) calls.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Report("bare QWebEngineView", loads, calls);
    return 0;
}
