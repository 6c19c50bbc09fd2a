// An inventory reply of 1000 items with four bonuses each through the
// reply-handler frame (settling, decoding, listener) beside raw
// ACE_InputCDR reads of the same fields into the same vector (ratio raw time
// over ours: must stay at 0.9 or more).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "javanet/InventoryService.h"
#include "net/Message.h"
#include "net/Network.h"
#include "net/Serializer.h"

namespace {

const int kDecodesPerSample = 200;

double TimeDecodes(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kDecodesPerSample; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kDecodesPerSample;
}

// One reply through the handler of its command beside the raw decoder of the
// same body, the best sample of each.
template <class Record, class Listener>
void CompareWithRaw(benchmark::State& state, JavaNET::Client& client, Listener& listener, std::uint8_t command,
                    NET::Data made, bool (*rawDecode)(const NET::Data&, std::vector<Record>&), const char* what)
{
    NET::MessageHandler* const handler = client.GetNetworkInterface().GetMessageHandler(command);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(command, made);
    packet.GetSessionLayer().SetCorrelator(7);
    const NET::RefCountedMessage reply(packet, 0);
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;

    double ours = 1e30;
    double raw = 1e30;
    bool rawFailed = false;
    for (auto _ : state) {
        ours = std::min(ours, TimeDecodes([&] {
            client.GetRequestManager().RegisterRequest(7, 1, 0);
            handler->HandleMessage(1, reply);
            benchmark::DoNotOptimize(listener.last);
        }));
        raw = std::min(raw, TimeDecodes([&] {
            std::vector<Record> records;
            rawFailed |= !rawDecode(body, records);
            benchmark::DoNotOptimize(records.data());
        }));
    }
    if (listener.errors || listener.count != 1000 || rawFailed)
        state.SkipWithError("a decode failed");
    state.counters["ratio"] = raw / ours;
    std::printf("%s: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n", what, ours * 1e6, raw * 1e6, raw / ours);
}


using JavaNET::InventoryService::Item;

class ItemsListener : public JavaNET::InventoryService::InventoryServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void GetAllItemsByOwner(unsigned int, const std::vector<Item>& result) override
    {
        count = result.size();
        last = result.empty() ? 0 : result.back().typeId;
    }
    std::size_t count = 0;
    std::int64_t last = 0;
    int errors = 0;
};

NET::Data MakeItemsReply()
{
    std::vector<Item> items(1000);
    for (int i = 0; i < 1000; ++i) {
        Item& item = items[i];
        item.kind = static_cast<JavaNET::InventoryService::ItemKind>(i % 4);
        item.id = 1000000007LL * i;
        item.quantity = i;
        item.installed = i % 2 == 0;
        item.durability = 100;
        item.quality = i % 5;
        item.acquisitionDateInS = 1600000000000LL + i;
        item.expirationDateInS = 1700000000000LL + i;
        for (int k = 1; k <= 4; ++k)
            item.bonuses[k] = k * i;
        item.typeId = 5000 + i;
        item.isSellable = true;
        item.bindingBehaviour = JavaNET::InventoryService::BindingBehaviour::NEVER;
    }
    NET::Data body;
    NET::Serializer::ToData(items, body);
    return body;
}

bool RawDecodeItems(const NET::Data& body, std::vector<Item>& out)
{
    ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    ACE_CDR::ULong version = 0;
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(version) || !in.read_ulong(count))
        return false;
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        Item item;
        ACE_CDR::Long kind = 0, quantity = 0, durability = 0, quality = 0, binding = 0;
        ACE_CDR::LongLong id = 0, acquired = 0, expires = 0, typeId = 0;
        ACE_CDR::Boolean installed = false, sellable = false, bound = false;
        ACE_CDR::ULong bonuses = 0;
        if (!in.read_long(kind) || !in.read_longlong(id) || !in.read_long(quantity) || !in.read_boolean(installed) ||
            !in.read_long(durability) || !in.read_long(quality) || !in.read_longlong(acquired) ||
            !in.read_longlong(expires) || !in.read_ulong(bonuses))
            return false;
        for (ACE_CDR::ULong b = 0; b < bonuses; ++b) {
            ACE_CDR::Long key = 0, value = 0;
            if (!in.read_long(key) || !in.read_long(value))
                return false;
            item.bonuses.emplace(key, value);
        }
        if (!in.read_longlong(typeId) || !in.read_boolean(sellable) || !in.read_boolean(bound) ||
            !in.read_long(binding))
            return false;
        item.kind = static_cast<JavaNET::InventoryService::ItemKind>(kind);
        item.id = id;
        item.quantity = quantity;
        item.installed = installed;
        item.durability = durability;
        item.quality = quality;
        item.acquisitionDateInS = acquired;
        item.expirationDateInS = expires;
        item.typeId = typeId;
        item.isSellable = sellable;
        item.isBound = bound;
        item.bindingBehaviour = static_cast<JavaNET::InventoryService::BindingBehaviour>(binding);
        out.push_back(std::move(item));
    }
    return true;
}

void InventoryItemsVersusRawCdr(benchmark::State& state)
{
    NET::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    ItemsListener listener;
    JavaNET::InventoryService::InventoryService inventory(listener);
    CompareWithRaw(state, inventory, listener, 7, MakeItemsReply(), &RawDecodeItems, "Inventory reply of 1000 items");
}
BENCHMARK(InventoryItemsVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
