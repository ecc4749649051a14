// The reader of the window trees other programs publish, over arbitrary bytes. Beyond
// memory safety what it keeps must be a tree: one top-level record first, unique keys, each
// other record below one kept before it; and what it keeps survives being written and read
// again unchanged.
#include "FuzzWorld.h"
#include "WindowRecord.h"

#include <cstdint>
#include <set>
#include <string>

namespace {

bool Same(const standin::ui::WindowRecord& a, const standin::ui::WindowRecord& b) {
    return a.key == b.key && a.parentKey == b.parentKey && a.className == b.className && a.id == b.id &&
           a.style == b.style && EqualRect(&a.rect, &b.rect) && a.progress == b.progress &&
           (!a.progress || (a.pbLow == b.pbLow && a.pbHigh == b.pbHigh && a.pbPos == b.pbPos)) &&
           a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto tree = standin::ui::DecodeWindowTree(text);
    std::set<uint32_t> seen;
    for (size_t i = 0; i < tree.size(); ++i) {
        FUZZ_CHECK(tree[i].key != 0, "a record without a key");
        FUZZ_CHECK(!seen.count(tree[i].key), "two records with one key");
        if (i == 0)
            FUZZ_CHECK(tree[i].parentKey == 0, "the first record is not a top-level window");
        else
            FUZZ_CHECK(tree[i].parentKey != 0 && seen.count(tree[i].parentKey), "a record before its parent");
        seen.insert(tree[i].key);
    }
    auto again = standin::ui::DecodeWindowTree(standin::ui::EncodeWindowTree(tree));
    FUZZ_CHECK(again.size() == tree.size(), "records lost writing a tree again");
    for (size_t i = 0; i < tree.size(); ++i)
        FUZZ_CHECK(Same(tree[i], again[i]), "a record changed on the way");
    return 0;
}
