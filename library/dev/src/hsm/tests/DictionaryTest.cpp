/*
 * Checks the two-way table between names and numbers, which counts from 1 and keeps 0 and the
 * empty string for "not found". The table is one object shared by the whole process, so the
 * fixture clears it before and after each test; without that, names added elsewhere would shift
 * the numbers expected here. Clearing also resets the version.
 */
#include "library/dev/src/hsm/Dictionary.h"

#include <gtest/gtest.h>

namespace {

class DictionaryTest : public testing::Test
{
protected:
    void SetUp() override { dictionary->Clear(); }
    void TearDown() override { dictionary->Clear(); }

    HSM::Dictionary* dictionary = HSM::Dictionary::GetInstance();
};

TEST_F(DictionaryTest, NumbersNamesFromOneInOrderOfAddition)
{
    dictionary->AddName("Kick");
    dictionary->AddName("Pass");
    dictionary->AddName("Kick");
    EXPECT_EQ(dictionary->GetIndex("Kick"), 1u);
    EXPECT_EQ(dictionary->GetIndex("Pass"), 2u);
    EXPECT_EQ(dictionary->GetName(1), "Kick");
    EXPECT_EQ(dictionary->GetName(2), "Pass");
    // Adding a name again did not take a number.
    dictionary->AddName("Shoot");
    EXPECT_EQ(dictionary->GetIndex("Shoot"), 3u);
}

TEST_F(DictionaryTest, UnknownNamesAndIndicesAreZeroAndEmpty)
{
    dictionary->AddName("Kick");
    EXPECT_EQ(dictionary->GetIndex("Nothing"), 0u);
    EXPECT_EQ(dictionary->GetName(0), "");
    EXPECT_EQ(dictionary->GetName(2), "");
    // Compares addresses: unknown indices share one empty string, returned by reference.
    EXPECT_EQ(&dictionary->GetName(0), &dictionary->GetName(77));
}

TEST_F(DictionaryTest, ClearRestartsNumberingAndVersion)
{
    dictionary->SetVersion(12);
    dictionary->AddName("a");
    dictionary->AddName("b");
    EXPECT_EQ(dictionary->GetVersion(), 12u);
    dictionary->Clear();
    EXPECT_EQ(dictionary->GetVersion(), 0u);
    EXPECT_EQ(dictionary->GetIndex("a"), 0u);
    EXPECT_EQ(dictionary->GetName(1), "");
    dictionary->AddName("b");
    EXPECT_EQ(dictionary->GetIndex("b"), 1u);
}

TEST_F(DictionaryTest, VectorAndBooleanNames)
{
    // One call takes three numbers, one for each axis, so the boolean name added next gets 4.
    dictionary->AddVectorNames("pos");
    dictionary->AddBooleanName("on");
    EXPECT_EQ(dictionary->GetName(1), "vector :  X pos");
    EXPECT_EQ(dictionary->GetName(2), "vector :  Y pos");
    EXPECT_EQ(dictionary->GetName(3), "vector :  Z pos");
    EXPECT_EQ(dictionary->GetName(4), "boolean : on");
}

TEST_F(DictionaryTest, IsOneProcessWideInstance)
{
    EXPECT_EQ(HSM::Dictionary::GetInstance(), dictionary);
}

} // namespace
