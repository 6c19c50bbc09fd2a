/*
 * Takes one counted object through 0, 1 and 2 references and records its hooks in order.
 */
#include "library/dev/src/sys/ReferenceCounted.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The template takes the address of this pointer, so it must be a variable with static storage,
// not a literal.
const char* const kTestKey = "SYS::Probe";

class Probe : public SYS::ReferenceCounted<&kTestKey>
{
public:
    void OnUnreferenced() override { events += "unreferenced;"; }
    void OnReferencedAgain() override { events += "referenced;"; }
    std::string events;
};

} // namespace

TEST(ReferenceCountedTest, HooksRunWhenTheCountLeavesAndReachesZero)
{
    Probe probe;
    EXPECT_EQ(probe.GetReferenceCount(), 0);
    EXPECT_EQ(probe.GetDebugText(), "SYS::Probe Unreferenced");
    probe.AddReference();
    probe.AddReference();
    // From 2 to 1 no hook runs and the result is false; the next release reaches 0 and returns
    // true.
    EXPECT_FALSE(probe.RemoveReference());
    EXPECT_TRUE(probe.RemoveReference());
    EXPECT_EQ(probe.events, "referenced;unreferenced;");
    // Releasing at 0 changes nothing; a new reference runs the first hook again.
    EXPECT_FALSE(probe.RemoveReference());
    probe.AddReference();
    EXPECT_EQ(probe.GetReferenceCount(), 1);
    EXPECT_EQ(probe.events, "referenced;unreferenced;referenced;");
}
