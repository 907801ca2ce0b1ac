#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "common/FormatStdString.h"

// Counts heap allocations of this test program, so the test can tell a text
// formatted on the stack from one that needed a heap block.
namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
// The nothrow forms too: a library's new(std::nothrow) must not reach a
// delete of another allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(FormatStdString, ReplacesContent)
{
    std::string out = "old content";
    EXPECT_EQ(&FormatStdString(out, "%s %d %05.1f %c", "cell", -12, 3.14159, 'x'), &out);
    EXPECT_EQ(out, "cell -12 003.1 x");
    FormatStdString(out, "%s", "");
    EXPECT_EQ(out, "");
}

TEST(FormatStdString, StackUpTo511HeapBeyond)
{
    struct Case {
        size_t length;
        bool heap;
    };
    const Case cases[] = {{511, false}, {512, true}, {100000, true}};
    for (const Case& c : cases) {
        const std::string filler(c.length - 1, 'a');
        std::string out;
        out.reserve(200000);  // the result itself needs no allocation
        const long before = g_allocations.load();
        FormatStdString(out, "%s%c", filler.c_str(), 'z');
        const long allocations = g_allocations.load() - before;
        EXPECT_EQ(out.size(), c.length);
        EXPECT_EQ(out, filler + 'z');
        EXPECT_EQ(allocations > 0, c.heap) << c.length;
    }
}
