// The installation folder, the log's folder and the service controller's default folder all
// follow the program's own path, however long it is.
#include <cstdio>
#include <ctime>

#include "Processes.h"

using namespace proctest;

namespace {

std::string PlatformForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

TEST(ProgramFolders, FollowThePathOfAProgramDeeperThanMaxPath) {
    TempDir dir;
    std::string app = dir.path();
    while (app.size() < 400) app += "/a_folder_of_a_long_installation_path";
    std::string bin = app + "/bin";
    fs::create_directories(bin);
    std::string probe = CopyProgram(FOLDERS_PROBE, bin + "/folders_probe");

    std::string out;
    FILE* p = popen(("'" + probe + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0);

    EXPECT_NE(out.find("install " + PlatformForm(app) + "\\\n"), std::string::npos) << out;
    EXPECT_NE(out.find("service " + PlatformForm(bin) + "\\\n"), std::string::npos) << out;
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char day[16];
    strftime(day, sizeof day, "%Y%m%d", &tm);
    EXPECT_NE(ReadFile(app + "/log/folders_" + day + ".txt").find("folders probe"), std::string::npos);
}

}  // namespace
