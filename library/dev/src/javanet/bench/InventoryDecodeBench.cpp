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
#include "library/dev/src/net/Message.h"
#include "library/dev/src/javanet/bench/DecodeComparison.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"

namespace {

using JAVANETBENCH::CompareDecodes;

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
    CompareDecodes(state, "Inventory reply of 1000 items", listener, inventory, 7, MakeItemsReply(), 1000,
                   [](const NET::Data& body) {
                       std::vector<Item> items;
                       const bool read = RawDecodeItems(body, items);
                       benchmark::DoNotOptimize(items.data());
                       return read;
                   });
}
BENCHMARK(InventoryItemsVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
