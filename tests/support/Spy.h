// What another program's windows show, read with the platform's "spy" command: for tests
// that assert a window's controls (texts, states, places, progress) instead of pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// One line of spy's output: a window and where it sits in its program's tree.
struct SpyWindow {
    uint64_t hwnd = 0, parent = 0;  // parent 0 for a top-level window
    long pid = 0;
    int depth = 0;  // 0 for a top-level window
    std::string className;
    int id = 0;
    bool visible = false, enabled = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // on the screen
    bool isProgress = false;
    int progress = 0, rangeLow = 0, rangeHigh = 0;
    std::string text;  // UTF-8
};

// The spy program in the build tree.
std::string SpyCommand();
// Parses spy's output; a line that does not parse is skipped.
std::vector<SpyWindow> ParseSpy(const std::string& output);
// Runs spy with the arguments ("--pid", "123"; "--name", "tovik.exe"; "--title", "...") in this
// process's environment (its DISPLAY) and parses what it printed; empty when nothing matched.
std::vector<SpyWindow> Spy(const std::vector<std::string>& args);
// The first window of the list with this control id, or with this class and text; null if none.
const SpyWindow* FindId(const std::vector<SpyWindow>& windows, int id);
const SpyWindow* FindText(const std::vector<SpyWindow>& windows, const std::string& className,
                          const std::string& text);

}  // namespace support
