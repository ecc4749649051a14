// Replays the fuzz target over inputs drawn from the characters that matter to the profile
// format and the decoders, so every build exercises it, not only clang's fuzzing builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(ProfileFuzzReplay, PropertiesHoldOverGeneratedInputs) {
    const std::string pieces[] = {
        "[",    "]",   "=",   " ",   "\t", "\r\n",         "\n",   "\"",   "'",    ";",
        "Fz",   "fz",  "key", "KEY", "v",  "\xE6\x9B\xB4", "\xE6", "\xFF", "\x80", std::string(1, '\0'),
        "[Fz]", "key="};
    std::mt19937 rng(20210303);
    for (int i = 0; i < 600; ++i) {
        std::string input;
        int count = static_cast<int>(rng() % 40);
        for (int k = 0; k < count; ++k) input += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
    SUCCEED() << "the target aborts on any violated property";
}
