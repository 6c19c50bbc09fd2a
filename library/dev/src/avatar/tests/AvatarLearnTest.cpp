/*
 * Drives a learn request from a Lua script to the callback and observers that hear of its outcome.
 * A script calls Avatar:Learn, the test inspects the packet sent, then delivers a result (80) or a
 * failure (144) and reads back what the callback stored in Lua globals. The bimap, which turns ids
 * into the names used as table keys, is static state, so it must be loaded before a result for the
 * callback to run. The last test covers its loading and lifetime.
 */
#include "library/dev/src/avatar/AvatarService.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/avatar/tests/support/AvatarHub.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using AVATARTEST::BodyOf;
using AVATARTEST::Decode;
using AVATARTEST::kRequestFlag;
using AVATARTEST::kServiceStream;

const std::string kBimap = std::string(LUMEN_TEST_DATA_DIR) + "/bimap.cfg";

MESSAGE::LearnResultMessage SpeedAndTennisResult()
{
    MESSAGE::LearnResultMessage result;
    result.id = 3;
    result.newDetails.avatarXP = 40;
    result.newDetails.techniques[7].level = 4;
    MESSAGE::CharacteristicExperience gain;
    gain.givenXP = 25;
    gain.xpTable = {{3, 300}};
    MESSAGE::ExperienceBonus bonus;
    bonus.type = MESSAGE::BOOST_ITEM;
    bonus.xpBoost = 5;
    bonus.hasBeenGiven = true;
    gain.bonuses = {bonus};
    result.characteristics[7] = gain;
    // The gain was already copied into characteristics, so this level reaches the domain entry
    // alone: Tennis reports 2, Speed keeps its default.
    gain.initialLevel = 2;
    result.domains[3] = gain;
    return result;
}

class AvatarLearnTest : public ::testing::Test, protected AVATARTEST::Hub
{
protected:
    void SetUp() override
    {
        LuaPlus::LuaObject globals = state->GetGlobals();
        client->RegisterLuaMethods(globals);
        client->SetLearnSuccessObserver([this](const MESSAGE::LearnResultMessage& r) { successes.push_back(r.id); });
        client->SetLearnFailedObserver([this](const MESSAGE::ExperienceFailedMessage& f) { failures.push_back(f.id); });
    }
    void TearDown() override { LuaPlus::LuaState::Destroy(state); }

    // Runs a chunk; its first error's text, "" when it ran.
    std::string Run(const std::string& chunk)
    {
        // The pcall turns a runtime error into a value, so DoString still returns 0 and nonzero is
        // left for a chunk that does not compile. A successful run sets failure to nil, clearing
        // earlier text.
        const std::string wrapped = "local ok, err = pcall(function() " + chunk + " end) failure = err";
        EXPECT_EQ(state->DoString(wrapped.c_str()), 0);
        const LuaPlus::LuaObject failure = state->GetGlobal("failure");
        return failure.IsString() ? failure.GetString() : "";
    }
    std::string Global(const char* expression)
    {
        // Numbers, booleans and nil become comparable text. If the expression raises, such as by
        // indexing a nil got, the error text is returned instead.
        const std::string failure = Run(std::string("value = tostring(") + expression + ")");
        return failure.empty() ? state->GetGlobal("value").GetString() : failure;
    }

    // The chunks need pcall, error and tostring, so the standard library must be loaded.
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    TST::LogCapture capture;
    std::vector<std::uint32_t> successes;
    std::vector<std::uint32_t> failures;
};

TEST_F(AvatarLearnTest, LearnSendsOneCorrelatorInBodyAndHeaderAndKeepsWholeNumbersOfTextKeys)
{
    // Fractions are cut toward zero: 2.9 and 2.7 become 2, -1.5 becomes -1. The entry under number
    // key 1 and the text value 'x' are dropped, and the 7 in place of the second table counts as
    // empty.
    EXPECT_EQ(Run("Avatar:Learn(2.9, 'jump', {a = 2.7, [1] = 3, b = 'x', c = -1.5}, 7, function() end)"), "");
    ASSERT_EQ(connection.CountSent(), 1u);
    const NETTEST::SentPacket sent = LastSent();
    EXPECT_EQ(sent.messages[0].first, 80);
    EXPECT_NE(sent.flags & kRequestFlag, 0) << "reliable";
    EXPECT_EQ(sent.serviceCode, "AVA");
    const auto message = Decode<MESSAGE::ExperienceMessage>(sent.messages[0].second);
    EXPECT_EQ(message.correlator, 1u);
    EXPECT_EQ(sent.correlator, 1u);
    EXPECT_EQ(message.value, 2u);
    EXPECT_EQ(message.name, "jump");
    EXPECT_EQ(message.firstTable, (MESSAGE::ExperienceMessage::Table{{"a", 2}, {"c", -1}}));
    EXPECT_TRUE(message.secondTable.empty());
    EXPECT_FALSE(message.flag);
    EXPECT_EQ(message.extra, 0);
    EXPECT_EQ(client->CountPendingRequests(), 1u);

    // The result with the correlator flag ends the request.
    ASSERT_TRUE(Avatar::ClientAvatarService::InitializeBimap(kBimap));
    Deliver(80, BodyOf(SpeedAndTennisResult()), 1);
    EXPECT_EQ(client->CountPendingRequests(), 0u);
    EXPECT_EQ(successes, std::vector<std::uint32_t>{3});
}

TEST_F(AvatarLearnTest, ArgumentsOfTheWrongTypeRaiseBadArgument)
{
    // The value and the name are type-checked before anything is sent, unlike the second table,
    // where the previous test gets away with a 7.
    EXPECT_NE(Run("Avatar:Learn('x', 'jump', {}, {}, nil)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Avatar:Learn(1, 2, {}, {}, nil)").find("bad argument"), std::string::npos);
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_EQ(Run("Avatar:Learn(1, 'jump')"), "") << "the tables and the callback may be missing";
    EXPECT_EQ(connection.CountSent(), 1u);
}

TEST_F(AvatarLearnTest, AnUnboundLearnKeepsItsCallbackForTheNextResult)
{
    Avatar::ClientAvatarService unbound(&listener);
    LuaPlus::LuaObject globals = state->GetGlobals();
    // Replaces the fixture client's methods in the globals, so the Learn below runs on the service
    // without a connection.
    unbound.RegisterLuaMethods(globals);
    EXPECT_EQ(Run("Avatar:Learn(1, 'jump', {}, {}, function(r) got = r end)"), "");
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_TRUE(unbound.GetLearnCallback().IsFunction());

    // Loaded anew in each test that needs names, because destroying an unshared service destroys
    // the bimap too.
    ASSERT_TRUE(Avatar::ClientAvatarService::InitializeBimap(kBimap));
    // The client gives up its handlers first, so that the next result reaches the unbound service.
    client->UnregisterHandlers();
    unbound.SetConnection(&connection, kServiceStream, {});
    Deliver(80, BodyOf(SpeedAndTennisResult()));
    EXPECT_EQ(Global("got.id"), "3");
    // Ids 7 and 3 become the keys Speed and Tennis, while the experience table keeps the number 3
    // as its key. Lua arrays start at 1, so bonuses[0] is read as bonus[1].
    EXPECT_EQ(Global("got.characteristics.Speed.givenXP"), "25");
    EXPECT_EQ(Global("got.characteristics.Speed.XPTable[3]"), "300");
    EXPECT_EQ(Global("got.characteristics.Speed.bonus[1].type"), "BOOST_ITEM");
    EXPECT_EQ(Global("got.characteristics.Speed.bonus[1].hasBeenGiven"), "true");
    EXPECT_EQ(Global("got.domains.Tennis.initialLevel"), "2");
    EXPECT_EQ(Global("got.newDetails.techniques.Speed.level"), "4");
    EXPECT_EQ(Global("got.newDetails.avatarXP"), "40");
    EXPECT_EQ(Global("got.oldDetails.sportLevel"), "1");

    // Every later result goes to the same callback.
    Run("got = nil");
    Deliver(80, BodyOf(SpeedAndTennisResult()));
    EXPECT_EQ(Global("got.id"), "3");
    // This service is a local about to be destroyed, so the client takes the stream back.
    unbound.UnregisterHandlers();
    client->SetConnection(&connection, kServiceStream, {});
}

TEST_F(AvatarLearnTest, WithoutABimapOnlyTheObserverHearsOfTheResult)
{
    Run("Avatar:Learn(1, 'jump', {}, {}, function(r) got = r end)");
    // Cleared after the Learn, so a callback is waiting when the result arrives; it is not run and
    // got stays nil.
    MESSAGE::AvatarCharacteristicsMessage::ClearBimap();
    Deliver(80, BodyOf(SpeedAndTennisResult()));
    EXPECT_TRUE(capture.Contains("Learn success[3] !", "DEBUG", "Quarrow.Avatar"));
    EXPECT_TRUE(capture.Contains("No avatar bimap found", "DEBUG"));
    EXPECT_EQ(Global("got"), "nil");
    EXPECT_EQ(successes, std::vector<std::uint32_t>{3});
}

TEST_F(AvatarLearnTest, FailuresAndBrokenCallbacksAreLoggedAndTheObserversStillCalled)
{
    ASSERT_TRUE(Avatar::ClientAvatarService::InitializeBimap(kBimap));
    Run("Avatar:Learn(1, 'jump', {}, {}, function(r) called = true error('boom') end)");
    MESSAGE::ExperienceFailedMessage failure;
    failure.id = 3;
    // The failure ends request 1 and reaches the observer but does not run the callback, which
    // stays stored for the result delivered below.
    Deliver(144, BodyOf(failure), 1);
    EXPECT_TRUE(capture.Contains("Learn failed[3] !", "ERROR", "Quarrow.Avatar"));
    EXPECT_EQ(failures, std::vector<std::uint32_t>{3});
    EXPECT_EQ(Global("called"), "nil");
    EXPECT_EQ(client->CountPendingRequests(), 0u);

    const int top = state->GetTop();
    Deliver(80, BodyOf(SpeedAndTennisResult()));
    EXPECT_EQ(Global("called"), "true");
    EXPECT_TRUE(capture.Contains("Exception stack trace:", "ERROR", "Quarrow.LUA.Exception"));
    EXPECT_EQ(state->GetTop(), top);
    EXPECT_EQ(successes, std::vector<std::uint32_t>{3});

    // What was read before a body broke off is still reported.
    Deliver(80, std::string("\0\0\0\0\x09\0\0\0", 8));
    // The eight bytes hold version 0 and id 9, so the read of the next U32 fails; the observer
    // still gets 9.
    EXPECT_TRUE(capture.Contains("ExperienceMessageHandler[Read Failed: U32]", "WARN"));
    EXPECT_EQ(successes, (std::vector<std::uint32_t>{3, 9}));
}

TEST_F(AvatarLearnTest, ALearnOnStreamZeroPushesNothing)
{
    // Stream 0 counts as not connected even with a connection given. The script sees no error, and
    // no request is left pending.
    client->Attach(&connection, 0);
    EXPECT_EQ(Run("Avatar:Learn(1, 'jump', {}, {}, nil)"), "");
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_EQ(client->CountPendingRequests(), 0u);
    EXPECT_TRUE(capture.Contains("Learn[jump] not connected", "WARN"));
}

TEST(AvatarBimapTest, TheBimapFileFillsThreeTablesAndAMissingFileLeavesThemEmpty)
{
    TST::LogCapture capture;
    ASSERT_TRUE(Avatar::ClientAvatarService::InitializeBimap(kBimap));
    const MESSAGE::AvatarBiMap* bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    ASSERT_NE(bimap, nullptr);
    EXPECT_EQ(bimap->GetAvatarTypeId("Male"), 1u);
    EXPECT_EQ(bimap->GetActivityName(3), "Tennis");
    EXPECT_EQ(bimap->GetAttributeId("Speed"), 7u);
    // An unknown or skipped name gives id 0. The bad entry is logged once and the rest of its
    // section still loads.
    EXPECT_EQ(bimap->GetAttributeId("Broken"), 0u);
    EXPECT_EQ(capture.Count("Section 'AttributeType', key 'Broken': 'fast' is not an unsigned number, skipped", "WARN"),
              1);

    // A load replaces the earlier contents instead of adding to them: Tennis was 3 and now gives
    // 0.
    ASSERT_TRUE(Avatar::ClientAvatarService::InitializeBimap(std::string(LUMEN_TEST_DATA_DIR) +
                                                             "/bimap-no-activity.cfg"));
    bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    EXPECT_EQ(bimap->GetActivityId("Tennis"), 0u);
    EXPECT_EQ(bimap->GetAvatarTypeName(1), "Male");
    EXPECT_EQ(bimap->GetAttributeName(7), "Speed");

    // A missing file returns false yet leaves an empty bimap, not a null one, so lookups give 0.
    EXPECT_FALSE(Avatar::ClientAvatarService::InitializeBimap("missing.cfg"));
    EXPECT_TRUE(capture.Contains("Unable to find bimap file missing.cfg", "ERROR", "Quarrow.Avatar"));
    bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    ASSERT_NE(bimap, nullptr);
    EXPECT_EQ(bimap->GetAvatarTypeId("Male"), 0u);

    // A shared bimap is neither reloaded nor destroyed with a client.
    Avatar::ClientAvatarService::SetBimapShared(true);
    EXPECT_TRUE(Avatar::ClientAvatarService::InitializeBimap(kBimap));
    EXPECT_EQ(MESSAGE::AvatarCharacteristicsMessage::GetBimap()->GetAvatarTypeId("Male"), 0u);
    { Avatar::ClientAvatarService shared(nullptr); }
    EXPECT_NE(MESSAGE::AvatarCharacteristicsMessage::GetBimap(), nullptr);
    // The flag is static and outlasts the services, so it is switched back; the next unshared
    // service then takes the bimap with it.
    Avatar::ClientAvatarService::SetBimapShared(false);
    { Avatar::ClientAvatarService owner(nullptr); }
    EXPECT_EQ(MESSAGE::AvatarCharacteristicsMessage::GetBimap(), nullptr);
}

} // namespace
