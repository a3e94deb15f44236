#include "platform/ProcessHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The program's own memory, in kB.
long AnonymousKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    }
    return -1;
}

// Memory freed in the middle of the heap (a later block keeps it from the
// heap's end, where the C library would give it back by itself) goes back
// to the system when asked.
TEST(ProcessHeap, FreedMemoryGoesBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps memory its own way";
#endif
    constexpr size_t kBlock = 32 * 1024; // kept in the heap, not mapped alone
    constexpr size_t kBlocks = 2048;     // 64 MB
    std::vector<char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, kBlock);
    }
    char* const pin = static_cast<char*>(std::malloc(kBlock));
    std::memset(pin, 1, kBlock);
    for (char* block : blocks)
        std::free(block);
    const long before = AnonymousKb();
    ReturnFreedMemory();
    const long after = AnonymousKb();
    std::free(pin);
    ASSERT_GT(before, 0);
    EXPECT_LT(after, before - 32 * 1024) << "before " << before << " kB, after " << after << " kB";
}

} // namespace
