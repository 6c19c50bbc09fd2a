/*
 * Checks how paths are joined, converted and made absolute, then a few system helpers: splitting
 * milliseconds into a time of day, reading a CPU frequency from text, and an auto-reset event. The
 * path test works inside a temporary current directory, and the event test hands signals between
 * two threads.
 */
#include "library/dev/src/sys/Uri.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/SysUtils.h"
#include "library/dev/src/testsupport/TempDir.h"

TEST(UriTest, Combine)
{
    struct Row
    {
        const char* base;
        const char* relative;
        const char* combined;
    };
    // A separator is added only where the base has none at its end, and an empty base gets none.
    const Row rows[] = {
        {"Models", "a.mdx", "Models/a.mdx"},
        {"Models/", "a.mdx", "Models/a.mdx"},
        {"Models\\", "a.mdx", "Models\\a.mdx"},
        {"", "a.mdx", "a.mdx"},
        {"http://host/path", "file.xml", "http://host/path/file.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.base);
        EXPECT_EQ(SYS::Uri::Combine(row.base, row.relative), SYS::Uri(row.combined));
    }
}

TEST(UriTest, PathsAndEquality)
{
    const SYS::Uri uri(std::string("Models\\Textures\\a.dds"));
    EXPECT_EQ(uri.ToPath(), "Models/Textures/a.dds");
    EXPECT_STREQ(uri.CStr(), "Models\\Textures\\a.dds");
    EXPECT_NE(uri, SYS::Uri("models\\textures\\a.dds"));
    EXPECT_EQ(SYS::Uri(), SYS::Uri(static_cast<const char*>(nullptr)));

    TST::TempDir dir;
    // Declared after the directory, so it is destroyed before it.
    TST::ScopedCurrentDir inside(dir.Path());
    SYS::Uri relative("Data\\x.cfg");
    relative.MakeAbsolute();
    EXPECT_EQ(relative.ToString(), SYS::GetCurrentPath() + "/Data/x.cfg");
    SYS::Uri absolute("/etc/hosts");
    absolute.MakeAbsolute();
    EXPECT_EQ(absolute.ToString(), "/etc/hosts");
}

TEST(SysUtilsTest, TimeOfDayFromAndToMilliseconds)
{
    // 90061001 is 25 * 3600000 + 60000 + 1000 + 1: hours run past 24 instead of starting a new
    // day.
    const SYS::TimeOfDay t = SYS::TimeOfDay::FromMilliseconds(90061001);
    EXPECT_EQ(t.hours, 25);
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 1);
    EXPECT_EQ(t.milliseconds, 1);
    EXPECT_EQ(t.ToMilliseconds(), 90061001u);
    // The largest 32-bit count makes 1193 hours, which must survive the way back.
    EXPECT_EQ(SYS::TimeOfDay::FromMilliseconds(4294967295u).ToMilliseconds(), 4294967295u);

    const SYS::TimeOfDay now = SYS::TimeOfDay::Now();
    EXPECT_LT(now.hours, 24);
    EXPECT_LT(now.minutes, 60);
    EXPECT_LT(now.milliseconds, 1000);
}

TEST(SysUtilsTest, CpuFrequency)
{
    // 2399.6 is rounded to 2400, not cut.
    EXPECT_EQ(SYS::ParseCpuFrequency("processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2399.6\ncache size\t: 1 KB\n"), 2400u);
    EXPECT_EQ(SYS::ParseCpuFrequency("processor\t: 0\n"), 0u);
    EXPECT_EQ(SYS::ParseCpuFrequency("cpu MHz\t\t: unknown\n"), 0u);
    // Whatever the machine says; never a failure.
    SYS::GetCpuFrequency();
}

TEST(SysUtilsTest, AutoResetEventReleasesOneWaitPerSignal)
{
    SYS::Win32Event event;
    // Signalling fails until the event is created.
    EXPECT_FALSE(event.Set());
    ASSERT_TRUE(event.Create());
    ASSERT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait()); // the signal was kept for the next wait

    std::atomic<int> released{0};
    std::thread waiter([&] {
        if (event.Wait())
            ++released;
    });
    // The signal may come before the thread waits; it is kept, so either order releases it.
    event.Set();
    waiter.join();
    EXPECT_EQ(released.load(), 1);

    // Reset takes the signal back, so the wait ends through Close and returns false.
    event.Set();
    event.Reset();
    std::thread closed([&] { EXPECT_FALSE(event.Wait()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.Close();
    closed.join();
}
