// The product's installation package, as the updater downloads and runs it.
//
//   orlo.exe        shows its own window, installs after a moment, closes by itself
//   orlo.exe /S     installs silently
//
// It belongs to the installation folder it lies in: <install>/update/orlo.exe. Installing
// writes the new version's files into bin, db and license and the new version into
// config/version.sys ([DEFAULT] InnerVersion=<version>). Exit code 0 means success.
//
// Its version and behaviour come from the line "ORLO-PACKAGE version=<v> behaviour=<b>" that
// the scenario builder appended to this file (so every variant has its own digest):
//   ok          install, exit 0
//   fail        damage the database, leave a stray file in bin, exit 3 (nothing installed)
//   oldversion  install the files but leave version.sys as it was, exit 0
//   hang        never end
//   hang-once   the first run never ends, later runs behave as ok
//   fail-late-once  the first run fails after 299 s (just before the updater's 300 s watchdog),
//               later runs behave as ok
//   slow        installs as ok after 3 s
//   fail-newversion  as fail, but version.sys already names the new version
//   fail-replacing   replace (append the new version's mark to) every file in bin that it can,
//               in name order, damage the database, exit 3; a line "replaced <name>" or
//               "not replaced <name>" in the record below tells each file's fate
// Every run appends one line to <install>/update/installer-runs.txt:
//   run <n> pid=<pid> uid=<uid> silent=<0|1> args=<arguments joined by blanks>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Package {
    std::string version;
    std::string behaviour = "ok";
};

bool ReadPackageLine(const fs::path& self, Package& package) {
    std::ifstream in(self, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    std::streamoff from = size > 4096 ? size - 4096 : 0;
    in.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.read(&tail[0], static_cast<std::streamsize>(tail.size()));
    size_t at = tail.rfind("ORLO-PACKAGE ");
    if (at == std::string::npos) return false;
    std::istringstream words(tail.substr(at, tail.find('\n', at) - at));
    std::string word;
    while (words >> word) {
        if (word.rfind("version=", 0) == 0)
            package.version = word.substr(8);
        else if (word.rfind("behaviour=", 0) == 0)
            package.behaviour = word.substr(10);
    }
    return !package.version.empty();
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int CountRuns(const fs::path& record) {
    std::ifstream in(record);
    int runs = 0;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("run ", 0) == 0) ++runs;
    return runs;
}

[[noreturn]] void HangForever() {
    for (;;) pause();
}

// Carries out the package's behaviour; returns the exit code.
int Install(const fs::path& install, const Package& package, int run) {
    const std::string& b = package.behaviour;
    if (b == "hang" || (b == "hang-once" && run == 1)) HangForever();
    if (b == "fail-late-once" && run == 1) {
        sleep(299);
        return 3;
    }
    if (b == "slow") sleep(3);
    if (b == "fail-newversion")
        WriteText(install / "config" / "version.sys",
                  "[DEFAULT]\r\nInnerVersion=" + package.version + "\r\n");
    if (b == "fail-replacing") {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(install / "bin"))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::ofstream record(install / "update" / "installer-runs.txt", std::ios::app);
        for (const fs::path& file : files) {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            out << "\nORLO-REPLACED version=" << package.version << "\n";
            out.flush();
            record << (out ? "replaced " : "not replaced ") << file.filename().string() << "\n";
        }
        WriteText(install / "db" / "orlo.db", "half-written by a failed installation\n");
        return 3;
    }
    if (b == "fail" || b == "fail-newversion") {
        WriteText(install / "db" / "orlo.db", "half-written by a failed installation\n");
        WriteText(install / "bin" / "partial.tmp", "left behind by a failed installation\n");
        return 3;
    }
    WriteText(install / "bin" / "release.txt", "Orlo " + package.version + "\n");
    WriteText(install / "db" / "schema.txt", "schema of " + package.version + "\n");
    WriteText(install / "license" / "license.txt", "Orlo " + package.version + " licence\n");
    if (b != "oldversion")
        WriteText(install / "config" / "version.sys",
                  "[DEFAULT]\r\nInnerVersion=" + package.version + "\r\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path install = self.parent_path().parent_path();
    if (self.parent_path().filename() != "update") {
        std::cerr << "orlo installer: not inside an installation's update folder: " << self << "\n";
        return 2;
    }
    Package package;
    if (!ReadPackageLine(self, package)) {
        std::cerr << "orlo installer: no package line in " << self << "\n";
        return 2;
    }

    bool silent = false;
    std::string args;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "/S") silent = true;
        args += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    fs::path record = install / "update" / "installer-runs.txt";
    int run = CountRuns(record) + 1;
    {
        std::ofstream out(record, std::ios::app);
        out << "run " << run << " pid=" << getpid() << " uid=" << getuid() << " silent=" << (silent ? 1 : 0)
            << " args=" << args << "\n";
    }

    if (silent) return Install(install, package, run);

    QApplication app(argc, argv);
    // Its title is Unicode under every locale, as a program's title is on the platform: the X
    // library converts the title it hands other programs by the character set of LC_CTYPE.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("Orlo 安装程序"));
    auto* layout = new QVBoxLayout(&window);
    auto* label =
        new QLabel(QString::fromUtf8("正在安装 Orlo %1 ……").arg(QString::fromStdString(package.version)));
    auto* bar = new QProgressBar();
    bar->setRange(0, 20);
    layout->addWidget(label);
    layout->addWidget(bar);
    window.resize(360, 110);
    window.show();

    int exitCode = 0;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 1);
            return;
        }
        step.stop();
        exitCode = Install(install, package, run);
        label->setText(QString::fromUtf8(exitCode == 0 ? "安装完成" : "安装失败"));
        QTimer::singleShot(800, &app, [&app, exitCode] { app.exit(exitCode); });
    });
    step.start(100);
    app.exec();
    return exitCode;
}
