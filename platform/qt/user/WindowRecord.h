// What one process tells the others about its windows: one record a window, a top-level
// window's whole tree in one text that other processes read (X11 property on the
// top-level window). The text is another program's output to its readers, so decoding
// accepts any bytes and keeps only well-formed records.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin::ui {

struct WindowRecord {
    uint32_t key = 0;        // the window's number in its process (never 0)
    uint32_t parentKey = 0;  // 0 for the top-level window of the tree
    std::wstring className;
    int id = 0;
    DWORD style = 0;  // WS_VISIBLE and WS_DISABLED are the window's own bits
    RECT rect{};      // on the screen
    bool progress = false;
    int pbLow = 0, pbHigh = 0, pbPos = 0;
    std::wstring text;
};

// A top-level window first, then each window after its parent, children in their order.
std::string EncodeWindowTree(const std::vector<WindowRecord>& tree);
// Records in the text's order; a record that does not parse, repeats a key or names a
// parent not seen before it is dropped with everything under it. Empty for foreign text.
std::vector<WindowRecord> DecodeWindowTree(const std::string& text);

}  // namespace standin::ui
