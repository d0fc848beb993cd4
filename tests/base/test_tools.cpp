// The clock and byte tools.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "zor_base_tools.h"

using zor::base::Tools;

namespace {

// Microseconds since the Unix epoch. The seconds are widened before the multiplication so that a
// 32-bit time_t cannot overflow; 2 s and 5 us give 2000005.
qint64 wallMicros()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_usec;
}

// In this style the death test starts the program anew and runs the test up to its EXPECT_EXIT, so
// singletons made by earlier tests do not exist there. It must be called before that statement.
void runsInFreshProcess()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

} // namespace

// ---- The singleton ----

TEST(ToolsTest, TimeRightAfterFirstGetIsSmallAndNotNegative)
{
    // An earlier test in the same process may have left a singleton whose clock has been running
    // for long; destroying it makes get() start a new one.
    Tools::destroy();
    Tools* tools = Tools::get();
    const qint64 t = tools->time();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 1000000); // well under a second
}

TEST(ToolsTest, GetReturnsTheSameInstance)
{
    EXPECT_EQ(Tools::get(), Tools::get());
}

TEST(ToolsTest, ReadingsNeverDecrease)
{
    Tools* tools = Tools::get();
    qint64 previous = tools->time();
    for (int i = 0; i < 100000; ++i) {
        const qint64 now = tools->time();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(ToolsTest, DestroyWithoutSingletonDoesNothing)
{
    Tools::destroy();
    Tools::destroy();
    Tools* tools = Tools::get();
    ASSERT_NE(tools, nullptr);
    EXPECT_GE(tools->time(), 0);
}

TEST(ToolsTest, DestroyThenGetStartsAgainNearZero)
{
    Tools* first = Tools::get();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(first->time(), 30000);
    // first is dangling from here on. A second clock that kept the old start would read at least
    // 30000, as the sleep lasts no less than 30 ms, so a reading below 30000 proves a new start.
    Tools::destroy();
    Tools* second = Tools::get();
    const qint64 t = second->time();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 30000);
}

TEST(ToolsTest, TimeAndRelTimeAgree)
{
    Tools* tools = Tools::get();
    const qint64 before = tools->time();
    const qint64 rel = tools->relTime();
    const qint64 after = tools->time();
    EXPECT_LE(before, rel);
    EXPECT_LE(rel, after);
}

TEST(ToolsTest, MilisecsIsTimeTimesOneThousandth)
{
    Tools* tools = Tools::get();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const qint64 before = tools->time();
    const double ms = tools->milisecs();
    const qint64 after = tools->time();
    // The bounds use the same multiplication by 0.001; dividing by 1000 could round differently
    // and fail when two readings are equal.
    EXPECT_LE(static_cast<double>(before) * 0.001, ms);
    EXPECT_GE(static_cast<double>(after) * 0.001, ms);
    EXPECT_GE(ms, 5.0);
}

TEST(ToolsTest, TimeCountsElapsedMicroseconds)
{
    Tools clock;
    const qint64 start = clock.time();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const qint64 elapsed = clock.time() - start;
    EXPECT_GE(elapsed, 50000);
    EXPECT_LT(elapsed, 5000000);
}

TEST(ToolsTest, AbsTimeMinusTimeIsTheStartTime)
{
    const qint64 wallBefore = wallMicros();
    Tools clock;
    const qint64 wallAfter = wallMicros();
    // The sleep is longer than the 2000 us tolerance: if absTime() gave the start time W instead
    // of the current time, abs - rel would be about W - 10000 and fall below the lower bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const qint64 abs = clock.absTime();
    const qint64 rel = clock.time();
    const qint64 start = abs - rel;
    // Both readings are taken within microseconds of each other; allow for
    // that and for the steady clock's tiny drift against the wall clock.
    EXPECT_GE(start, wallBefore - 2000);
    EXPECT_LE(start, wallAfter + 2000);
}

TEST(ToolsTest, AbsTimeIsWallClock)
{
    Tools clock;
    const qint64 before = wallMicros();
    const qint64 abs = clock.absTime();
    const qint64 after = wallMicros();
    EXPECT_LE(before, abs);
    EXPECT_LE(abs, after);
}

TEST(ToolsTest, DirectInstancesAreIndependentClocks)
{
    Tools early;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Tools late;
    // early leads by at least 20000 us, but the two readings are taken one after the other and a
    // delay between them can shrink the gap; the margin of 10000 leaves room for that.
    EXPECT_GT(early.time(), late.time() + 10000);
}

TEST(ToolsTest, ConcurrentReadingsOfOneInstance)
{
    Tools* tools = Tools::get();
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            qint64 previous = tools->time();
            for (int k = 0; k < 20000; ++k) {
                const qint64 now = tools->time();
                const double ms = tools->milisecs();
                // ms is read after now, so it may not be smaller. previous belongs to one thread,
                // so order is checked within each thread and not between threads.
                if (now < previous || ms < static_cast<double>(now) * 0.001)
                    ++bad;
                previous = now;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(ToolsTest, ConcurrentFirstGetCreatesOneInstance)
{
    runsInFreshProcess();
    EXPECT_EXIT(
        {
            std::atomic<bool> go{false};
            std::vector<Tools*> seen(8, nullptr);
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) {
                // The threads spin on go so that their first get() calls fall close together. i is
                // copied because the loop changes it, and each thread writes its own slot of a
                // vector sized beforehand, so the writes do not collide.
                threads.emplace_back([&, i] {
                    while (!go.load())
                        std::this_thread::yield();
                    seen[i] = Tools::get();
                    seen[i]->time();
                });
            }
            go = true;
            for (auto& t : threads)
                t.join();
            bool same = seen[0] != nullptr;
            for (Tools* t : seen)
                same = same && t == seen[0];
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Byte tools ----

TEST(ToolsBytesTest, ByteswapFloat)
{
    const unsigned char in[4] = {0x01, 0x02, 0x03, 0x04};
    const unsigned char expected[4] = {0x04, 0x03, 0x02, 0x01};
    float value;
    std::memcpy(&value, in, 4);
    // The results are compared as bytes, because a swapped pattern may be any float, even a NaN,
    // which is unequal to itself.
    const float swapped = Tools::get()->byteswap(value);
    EXPECT_EQ(std::memcmp(&swapped, expected, 4), 0);
    // Twice gives the value back.
    const float back = Tools::get()->byteswap(swapped);
    EXPECT_EQ(std::memcmp(&back, in, 4), 0);
}

TEST(ToolsBytesTest, ByteswapDouble)
{
    const unsigned char in[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const unsigned char expected[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    double value;
    std::memcpy(&value, in, 8);
    Tools tools;
    const double swapped = tools.byteswap(value);
    EXPECT_EQ(std::memcmp(&swapped, expected, 8), 0);
}

TEST(ToolsBytesTest, ByteswapFloatOfOne)
{
    // 1.0f is 3F 80 00 00 big-endian; swapped on this little-endian machine
    // the bytes are 3F 80 00 00 in memory order.
    float one = 1.0f;
    float swapped = Tools::get()->byteswap(one);
    unsigned char bytes[4];
    std::memcpy(bytes, &swapped, 4);
    unsigned char original[4];
    std::memcpy(original, &one, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes[i], original[3 - i]);
}

TEST(ToolsBytesTest, ByteswapBuffer)
{
    char source[5] = {'a', 'b', 'c', 'd', 'e'};
    char destination[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    Tools::get()->byteswap(source, destination, 5);
    // The two extra bytes show that a count of 5 writes no further; the length is passed because
    // the array has no terminator.
    EXPECT_EQ(std::string(destination, 7), "edcbaxx");
}

TEST(ToolsBytesTest, ByteswapBufferOfOne)
{
    char source[1] = {'q'};
    char destination[2] = {'x', 'x'};
    Tools::get()->byteswap(source, destination, 1);
    EXPECT_EQ(std::string(destination, 2), "qx");
}

TEST(ToolsBytesTest, CountZeroWritesNothing)
{
    char source[4] = {'a', 'b', 'c', 'd'};
    char destination[4] = {'x', 'x', 'x', 'x'};
    Tools* tools = Tools::get();
    tools->byteswap(source, destination, 0);
    tools->buffer2Buffer(source, destination, 0);
    // With a size and a count, either factor being 0 makes the product 0, so each is tried in
    // turn.
    tools->buffer2Buffer(source, 4, 0, destination);
    tools->buffer2Buffer(source, 0, 4, destination);
    EXPECT_EQ(std::string(destination, 4), "xxxx");
}

TEST(ToolsBytesTest, BufferCopyThreeArguments)
{
    char source[6] = {'1', '2', '3', '4', '5', '6'};
    char destination[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    Tools::get()->buffer2Buffer(source, destination, 4);
    EXPECT_EQ(std::string(destination, 6), "1234xx");
}

TEST(ToolsBytesTest, BufferCopySizeTimesCountDestinationLast)
{
    const char source[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    char destination[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // Size 2 times count 3 copies 6 bytes, a to f, in unchanged order. Unlike the form with three
    // arguments, the destination comes last.
    Tools::get()->buffer2Buffer(source, 2, 3, destination);
    EXPECT_EQ(std::string(destination, 8), "abcdefxx");
}
