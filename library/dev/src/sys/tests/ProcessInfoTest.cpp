/*
 * Checks that a SYS::ProcessInfo object holds figures about the running process, taken when it is
 * constructed. The tests cause a known amount of memory use and compare the samples with it, so
 * the point at which each object is created matters. The collector test is built only with
 * LUMEN_USE_GC.
 */
#include "library/dev/src/sys/ProcessInfo.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

TEST(ProcessInfoTest, FiguresDescribeThisProcess)
{
    const SYS::ProcessInfo before;
    EXPECT_EQ(before.processId, static_cast<uint32_t>(getpid()));
    EXPECT_GT(before.workingSet, 0u);
    EXPECT_GT(before.privateBytes, 0u);
    EXPECT_GT(before.pageFault, 0u);

    // Fresh small pages: each touch is one fault and one more resident page.
    const std::size_t size = 32 << 20;
    void* const mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    // With huge pages one fault could bring in many small pages at once, and the fault count below
    // would fall short.
    madvise(mapping, size, MADV_NOHUGEPAGE);
    // The volatile write keeps the compiler from dropping the loop. 32 MiB in steps of 4096 makes
    // 8192 touched pages.
    for (std::size_t i = 0; i < size; i += 4096)
        static_cast<volatile char*>(mapping)[i] = 1;
    // Must be taken before munmap, which gives the pages back.
    const SYS::ProcessInfo after;
    munmap(mapping, size);
    // Half the size leaves room for other changes in the process: at least 16 MiB of growth and
    // 4096 faults are required.
    EXPECT_GE(after.workingSet, before.workingSet + size / 2);
    EXPECT_GE(after.pageFault, before.pageFault + size / 4096 / 2);
    EXPECT_GE(after.privateBytes, before.privateBytes + size / 2);
}

#if LUMEN_USE_GC
TEST(ProcessInfoTest, CollectorFiguresSplitAtomicAndCompositeObjects)
{
    // Sizes far apart, so that a block counted on the wrong side shows.
    const std::size_t atomicSize = 48 << 20;
    const std::size_t compositeSize = 8 << 20;
    // Memory from GC_MALLOC_ATOMIC is not scanned for pointers. The volatile locals keep both
    // addresses stored, so the collection below finds the blocks in use.
    void* volatile atomic = GC_MALLOC_ATOMIC(atomicSize);
    void* volatile composite = GC_MALLOC(compositeSize);
    ASSERT_TRUE(atomic && composite);
    GC_gcollect();
    const SYS::ProcessInfo info;
    EXPECT_GE(info.gcAtomicBytes, atomicSize);
    EXPECT_GE(info.gcCompositeBytes, compositeSize);
    // Would fail if the 48 MiB atomic block were counted as composite.
    EXPECT_LT(info.gcCompositeBytes, atomicSize);
    EXPECT_GT(info.gcHeapSize, 0u);
    // Widened before adding, so that the sum cannot wrap in a narrower type.
    EXPECT_LE(uint64_t(info.gcAtomicBytes) + info.gcCompositeBytes, info.gcHeapSize);
    atomic = nullptr;
    composite = nullptr;
}
#endif
