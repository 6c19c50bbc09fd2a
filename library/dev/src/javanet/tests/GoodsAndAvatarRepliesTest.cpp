// Replies of the inventory, good-pack, postal, money, avatar and avatar-health
// services, decoded by their generated handlers: one table of hex bodies a
// service (tests/data/<Service>Replies.txt), each row naming what the
// listener is told.
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <ace/Reactor.h>
#include <boost/algorithm/string/trim.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/AvatarHealthNames.h"
#include "javanet/AvatarService.h"
#include "javanet/GoodPackService.h"
#include "javanet/InventoryService.h"
#include "javanet/PostalService.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/javanet/tools/CallCatalog.h"

namespace {

// Hex reply bodies from text tables are pushed straight into the message handlers of the service
// proxies, with no connection involved, and the line the logging listener writes is compared with
// the table. LoadRows parses a table, Proxy supplies the proxy for a row's service code, and
// RunTable registers a request, delivers the reply and checks both the line and that the request
// is settled. The request has to be registered under the reply's correlator before the handler
// runs. The remaining tests cover command ids without handlers, a listener that ignores its
// results, the shared item record, container allocators and the names of health states.
struct ReplyRow
{
    // Counted from 1 with comment and blank lines included, so that a failure points at the row in
    // the table file.
    int line;
    std::string code;
    int command;
    // The body alone; JAVANETTEST::Reply adds the code, correlator and command.
    std::string hex;
    // The listener's line without its leading "listener " and without the correlator, which
    // RunTable strips before comparing.
    std::string expected;
};

// A file that cannot be opened is reported and gives no rows. The check at the end also fails a
// table holding nothing but comments, which would otherwise pass without testing anything.
std::vector<ReplyRow> LoadRows(const std::string& name)
{
    std::ifstream in(std::string(JAVANET_REPLY_TABLES) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<ReplyRow> rows;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::istringstream columns(text);
        // An empty body is an empty third cell, as in "INV | 1 | | text", which still splits into
        // four. A bar inside the expected text would make a fifth cell, and a row that ends right
        // after its third bar has just three; both are refused below.
        for (std::string cell; std::getline(columns, cell, '|');)
            cells.push_back(boost::algorithm::trim_copy(cell));
        if (cells.size() != 4) {
            ADD_FAILURE() << name << ":" << line << ": four columns expected";
            // A malformed row fails the test but is skipped, so the rows after it still run.
            continue;
        }
        rows.push_back({line, cells[0], std::stoi(cells[1]), cells[2], cells[3]});
    }
    EXPECT_FALSE(rows.empty()) << name;
    return rows;
}

class GoodsAndAvatarReplies : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    // Makes a proxy the first time its code is asked for and returns the same one afterwards. The
    // returned reference stays valid when more proxies are added, because growing the vector moves
    // the owning pointers and not the holders.
    JavaNET::Client& Proxy(const std::string& code)
    {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == code)
                return holders[i]->GetClient();
        }
        for (const JavaNETTool::ServiceEntry& service : JavaNETTool::GetServices()) {
            if (service.code == code) {
                holders.push_back(service.make(log, ACE_Reactor::instance()));
                // codes and holders are parallel: the same index must stand for the same service,
                // so both are extended together.
                codes.push_back(code);
                return holders.back()->GetClient();
            }
        }
        ADD_FAILURE() << "no service " << code;
        // A reference has to be returned, so an unknown code falls back to the first proxy after
        // recording the failure. If no proxy exists yet, at() throws and ends the test.
        return holders.at(0)->GetClient();
    }

    // Each row: a pending request, its reply, exactly one line to the
    // listener, and nothing pending after it.
    void RunTable(const std::string& name)
    {
        for (const ReplyRow& row : LoadRows(name)) {
            SCOPED_TRACE(name + ":" + std::to_string(row.line));
            JavaNET::Client& client = Proxy(row.code);
            NET::MessageHandler* const handler =
                client.GetNetworkInterface().GetMessageHandler(static_cast<std::uint8_t>(row.command));
            // A failed assertion leaves RunTable, so the rows after this one are not run.
            ASSERT_NE(handler, nullptr);
            // Correlator 7 is the one the reply below carries; it must match for the reply to
            // settle this request.
            client.GetRequestManager().RegisterRequest(7, 0, 45000);
            // The log is shared by the proxies and keeps its lines, so it is emptied before each
            // delivery for the count below to concern this row.
            log.lines.clear();
            handler->HandleMessage(0, JAVANETTEST::Reply(row.code, 7, static_cast<std::uint8_t>(row.command), row.hex));
            ASSERT_EQ(log.lines.size(), 1u);
            std::string line = log.lines[0];
            // Taking out the fixed parts lets the tables state just the call and its result:
            // "listener Name correlator 7 result {0}" becomes "Name result {0}". A line lacking
            // either part is compared as it stands.
            const std::string prefix = "listener ";
            const std::string correlator = " correlator 7";
            if (line.rfind(prefix, 0) == 0)
                line.erase(0, prefix.size());
            const std::size_t at = line.find(correlator);
            if (at != std::string::npos)
                line.erase(at, correlator.size());
            EXPECT_EQ(line, row.expected);
            EXPECT_EQ(client.GetRequestManager().CountRequests(), 0u);
        }
    }

    // Declared before holders, so it is destroyed after the proxies that were made with it.
    JavaNETTool::ReplyLog log;
    std::vector<std::string> codes;
    std::vector<std::unique_ptr<JavaNETTool::ProxyHolder>> holders;
};

// Googletest builds a new fixture for each of these tests, so a table starts with no proxies and
// an empty log.
TEST_F(GoodsAndAvatarReplies, Inventory) { RunTable("InventoryReplies.txt"); }
TEST_F(GoodsAndAvatarReplies, GoodPack) { RunTable("GoodPackReplies.txt"); }
TEST_F(GoodsAndAvatarReplies, Postal) { RunTable("PostalReplies.txt"); }
TEST_F(GoodsAndAvatarReplies, MoneyAndMoney2) { RunTable("MoneyReplies.txt"); }
TEST_F(GoodsAndAvatarReplies, Avatar) { RunTable("AvatarReplies.txt"); }
TEST_F(GoodsAndAvatarReplies, AvatarHealth) { RunTable("AvatarHealthReplies.txt"); }

// OwnHandler is used because GetMessageHandler can return a handler even for a command the service
// does not handle itself. The ids listed here must have none of their own, which the reply tables
// cannot show.
TEST_F(GoodsAndAvatarReplies, HandlersSitOnTheCommandIdsOnly)
{
    JavaNET::Client& postal = Proxy("PST");
    EXPECT_EQ(JAVANETTEST::OwnHandler(postal, 9), nullptr);
    EXPECT_NE(JAVANETTEST::OwnHandler(postal, 19), nullptr);
    JavaNET::Client& inventory = Proxy("INV");
    for (std::uint8_t id : {8, 16, 18, 19, 20, 23, 24})
        EXPECT_EQ(JAVANETTEST::OwnHandler(inventory, id), nullptr) << int(id);
    JavaNET::Client& avatar = Proxy("AVA");
    for (std::uint8_t id : {7, 26})
        EXPECT_EQ(JAVANETTEST::OwnHandler(avatar, id), nullptr) << int(id);
}

// A listener that overrides nothing takes every avatar reply without a word.
TEST_F(GoodsAndAvatarReplies, AListenerOverridingNothingTakesEveryReply)
{
    // Overrides the error and time-out calls alone, so results run into the base class's own
    // versions of the callbacks.
    struct Silent : JavaNET::AvatarService::AvatarServiceResponseHandler
    {
        // The total checked at the end is tied to AvatarReplies.txt: adding or removing an error
        // row there changes the number expected.
        void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
        void HandleTimeout(unsigned int) override {}
        int errors = 0;
    } silent;
    JavaNET::AvatarService::AvatarService avatar(silent);
    for (const ReplyRow& row : LoadRows("AvatarReplies.txt")) {
        NET::MessageHandler* const handler = avatar.GetNetworkInterface().GetMessageHandler(
            static_cast<std::uint8_t>(row.command));
        ASSERT_NE(handler, nullptr);
        avatar.GetRequestManager().RegisterRequest(3, 0, 45000);
        handler->HandleMessage(0, JAVANETTEST::Reply("AVA", 3, static_cast<std::uint8_t>(row.command), row.hex));
        EXPECT_EQ(avatar.GetRequestManager().CountRequests(), 0u);
    }
    // Only the rows that are errors reached HandleError.
    EXPECT_EQ(silent.errors, 4);
}

// The item record is one form: four types of their own, one reader, the same
// fields from the same bytes.
TEST(ItemRecords, FourTypesReadTheSameBodyAlike)
{
    using JavaNET::InventoryService::Item;
    using InventoryGood = JavaNET::InventoryService::Good;
    using PostalGood = JavaNET::PostalService::Good;
    using PackGood = JavaNET::GoodPackService::Good;
    static_assert(!std::is_same<Item, InventoryGood>::value && !std::is_same<InventoryGood, PostalGood>::value &&
                      !std::is_same<PostalGood, PackGood>::value && !std::is_same<Item, PackGood>::value,
                  "four types");
    // ItemRecord takes the derived type as its parameter, so each type gets a base of its own: the
    // fields are written once, yet the types remain distinct to the compiler.
    static_assert(std::is_base_of<JavaNET::InventoryService::ItemRecord<Item>, Item>::value &&
                      std::is_base_of<JavaNET::InventoryService::ItemRecord<PackGood>, PackGood>::value,
                  "one form");

    Item item;
    item.kind = static_cast<JavaNET::InventoryService::ItemKind>(9);
    // Does not fit 32 bits: it is 4294967297, and a reader that kept the low half would show 1.
    item.id = 0x100000001LL;
    item.quantity = 3;
    item.installed = true;
    item.durability = -1;
    item.quality = 7;
    item.acquisitionDateInS = 1700000000;
    item.expirationDateInS = -1;
    // Given out of order on purpose; the text below lists key 2 before key 5.
    item.bonuses = {{5, 10}, {2, -3}};
    item.typeId = 77;
    item.isSellable = true;
    item.isBound = false;
    item.bindingBehaviour = JavaNET::InventoryService::BindingBehaviour::NEVER;
    NET::Data body;
    NET::Serializer::ToData(item, body);
    const std::string expected = JavaNETTool::ToText(item);
    // Fixes the text by hand first, so the comparisons below do not rest on ToText agreeing with
    // itself. Both enumerations appear as numbers, 9 for the kind and 2 for NEVER.
    EXPECT_EQ(expected, "{9,4294967297,3,true,-1,7,1700000000,-1,{2:-3,5:10},77,true,false,2}");

    InventoryGood inventoryGood;
    PostalGood postalGood;
    PackGood packGood;
    // The same body is read three times, so reading must leave it unchanged.
    NET::Serializer::FromData(body, inventoryGood);
    NET::Serializer::FromData(body, postalGood);
    NET::Serializer::FromData(body, packGood);
    EXPECT_EQ(JavaNETTool::ToText(inventoryGood), expected);
    EXPECT_EQ(JavaNETTool::ToText(postalGood), expected);
    EXPECT_EQ(JavaNETTool::ToText(packGood), expected);
}

// The avatar service's containers come from the collector's heap; numbers stay
// in pointer-free blocks.
TEST(AvatarRecords, ContainersUseTheCollectorsAllocator)
{
    using namespace JavaNET::AvatarService;
    // These checks run at compile time: a container that goes back to the standard allocator stops
    // the build.
    static_assert(std::is_same<decltype(DetailedAvatar::member11)::allocator_type,
                               SYS::GcAllocator<DetailedAvatarEntry>>::value,
                  "records");
    static_assert(std::is_same<decltype(DetailedAvatarEntry::member8)::allocator_type,
                               SYS::GcAllocator<std::int8_t>>::value &&
                      SYS::GcAllocator<std::int8_t>::kPointerFree,
                  "bytes");
    // Two allocators are checked here, that of the map and that of the string vector held as its
    // value.
    static_assert(std::is_same<decltype(AvatarLookRestriction::member1)::allocator_type,
                               SYS::GcAllocator<std::pair<const std::string,
                                                          std::vector<std::string, SYS::GcAllocator<std::string>>>>>::value,
                  "maps");
    // A result decoded into them, then copied and compared.
    AvatarLookRestriction restriction;
    // Two of the four members are filled; the others must come back empty, which the text shows as
    // {}. The values 1.5 and 2.5 are exact in binary, so their text has no rounding.
    restriction.member1["b"].push_back("x");
    restriction.member3 = {1.5, 2.5};
    NET::Data body;
    NET::Serializer::ToData(restriction, body);
    AvatarLookRestriction read;
    NET::Serializer::FromData(body, read);
    EXPECT_EQ(JavaNETTool::ToText(read), "{{b:[x]},{},[1.5,2.5],{}}");
}

TEST(AvatarHealthNames, EachStateHasItsName)
{
    using JavaNET::AvatarHealthService::HealthState;
    // The position in the array is the numeric value of the state, so the order matters.
    const char* const names[] = {"HEALTHY", "EXHAUSTED", "TIRED_1", "TIRED_2", "TIRED_3", "TIRED_4", "TIRED_5", "TIRED_6"};
    for (int value = 0; value < 8; ++value)
        EXPECT_EQ(JavaNET::AvatarHealthService::HealthStateToString(static_cast<HealthState>(value)),
                  std::string(names[value]));
    // The values just outside 0 to 7 give a null pointer, so a caller has to test the result
    // before using it as text.
    EXPECT_EQ(JavaNET::AvatarHealthService::HealthStateToString(static_cast<HealthState>(8)), nullptr);
    EXPECT_EQ(JavaNET::AvatarHealthService::HealthStateToString(static_cast<HealthState>(-1)), nullptr);
}

} // namespace
