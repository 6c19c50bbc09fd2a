/*
 * Exercises RunGuardingBusErrors, which runs a callback over a byte range and returns false when a
 * SIGBUS inside that range cut it short. The faults are real ones, made by reading a mapped file
 * after its truncation. Faults outside the range have to reach the program's own SIGBUS handler,
 * whether that was installed before or after the guard's first use, and the exit code of a
 * death-test child tells which path ran.
 */
#include "library/dev/src/sys/BusErrorGuard.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"

namespace {

const std::size_t kLength = 64 * 1024;

// A mapping of a file that is then cut to nothing: every read of it faults.
class ShrunkMapping
{
public:
    // The mapping outlives the closed descriptor. Truncation has to come after mmap, since the
    // fault arises from touching mapped pages that lie past the end of the file. A failed open
    // hands -1 to mmap, which ends in MAP_FAILED, so Ok covers that case too.
    explicit ShrunkMapping(const TST::TempDir& dir)
    {
        const std::string path = dir.WriteFile("mapped.bin", std::string(kLength, 'x'));
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        base = ::mmap(nullptr, kLength, PROT_READ, MAP_PRIVATE, descriptor, 0);
        ::close(descriptor);
        if (base != MAP_FAILED && ::truncate(path.c_str(), 0) != 0) {
            ::munmap(base, kLength);
            base = MAP_FAILED;
        }
    }
    ~ShrunkMapping()
    {
        if (base != MAP_FAILED)
            ::munmap(base, kLength);
    }
    const char* Bytes() const { return static_cast<const char*>(base); }
    bool Ok() const { return base != MAP_FAILED; }

private:
    void* base;
};

struct Sum
{
    const char* bytes;
    std::size_t length;
    unsigned total = 0;
};

void AddUp(void* context)
{
    Sum& sum = *static_cast<Sum*>(context);
    // One read per 4096 bytes touches each page once. Three pages filled with the value 2
    // therefore add up to 6.
    for (std::size_t i = 0; i < sum.length; i += 4096)
        sum.total += static_cast<unsigned char>(sum.bytes[i]);
}

bool Guarded(const char* bytes, std::size_t length, unsigned& total)
{
    Sum sum{bytes, length};
    const bool whole = SYS::RunGuardingBusErrors(bytes, length, &AddUp, &sum);
    total = sum.total;
    return whole;
}

void ExitThree(int) { _exit(3); }
void ExitFour(int) { _exit(4); }

void InstallExiting(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace

TEST(BusErrorGuardTest, AFaultInsideTheRangeEndsTheAccessOnly)
{
    TST::TempDir dir;
    const ShrunkMapping shrunk(dir);
    ASSERT_TRUE(shrunk.Ok());
    unsigned total = 0;
    EXPECT_FALSE(Guarded(shrunk.Bytes(), kLength, total));
    EXPECT_FALSE(Guarded(shrunk.Bytes() + 4096, 4096, total));

    const std::string plain(3 * 4096, '\x02');
    EXPECT_TRUE(Guarded(plain.data(), plain.size(), total));
    EXPECT_EQ(total, 6u);
}

namespace {

// A handler found before the guard was first used gets a fault outside the
// range given.
void FaultOutsideTheRange()
{
    TST::TempDir dir;
    const ShrunkMapping shrunk(dir);
    // Has to precede the first guarded call, so that the guard finds this handler already in
    // place.
    InstallExiting(&ExitThree);
    unsigned total = 0;
    if (!shrunk.Ok() || Guarded(shrunk.Bytes(), kLength, total))
        _exit(1);
    Sum sum{shrunk.Bytes(), kLength};
    // The declared range is the one byte past the mapping, while AddUp reads from the mapping's
    // start, so its first fault lies outside the range and leads to exit code 3.
    SYS::RunGuardingBusErrors(shrunk.Bytes() + kLength, 1, &AddUp, &sum);
    _exit(2);
}

// A handler installed after the guard (a crash reporter started later) keeps
// guarded reads working and gets the faults outside them.
void FaultAfterAnotherHandler()
{
    TST::TempDir dir;
    const ShrunkMapping shrunk(dir);
    unsigned total = 0;
    // A harmless first use puts the guard in place before the second handler arrives.
    Guarded("x", 1, total);
    InstallExiting(&ExitFour);
    if (!shrunk.Ok() || Guarded(shrunk.Bytes(), kLength, total))
        _exit(1);
    // The volatile access keeps the compiler from dropping this unguarded read, whose fault is
    // expected to give exit code 4.
    total += static_cast<unsigned char>(*static_cast<const volatile char*>(shrunk.Bytes()));
    _exit(2);
}

} // namespace

TEST(BusErrorGuardTest, OtherFaultsGoToTheHandlerBefore)
{
    // The threadsafe style runs the test program afresh for each child, so no earlier test has
    // used the guard there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FaultOutsideTheRange(), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(FaultAfterAnotherHandler(), ::testing::ExitedWithCode(4), "");
}
