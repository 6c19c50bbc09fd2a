#include "onlineframework/ExchangeClient.h"

namespace OnlineFramework {

ExchangeClient::ExchangeClient() : client(std::make_unique<Exchange::Client>(this))
{
}

ExchangeClient::~ExchangeClient() = default;

void ExchangeClient::Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId)
{
    client->Initialize(networkInterface, streamId);
}

// The script side of a trade comes later; until then every event is taken.
void ExchangeClient::HandleTimeout(unsigned int)
{
}

void ExchangeClient::HandleExchange(unsigned int, const Exchange::ExchangeMsg&)
{
}

void ExchangeClient::HandleAck(unsigned int, const Exchange::AckMsg&)
{
}

void ExchangeClient::HandleFailed(unsigned int, const Exchange::FailedMsg&)
{
}

void ExchangeClient::HandleMoney(const Exchange::MoneyMsg&)
{
}

void ExchangeClient::HandleAccept()
{
}

void ExchangeClient::HandleSucceeded(unsigned int)
{
}

void ExchangeClient::HandleFinished()
{
}

void ExchangeClient::HandleAddItem(const Exchange::ItemMsg&)
{
}

void ExchangeClient::HandleRemoveItem(const Exchange::ItemMsg&)
{
}

void ExchangeClient::HandleCancel(const Exchange::CancelMsg&)
{
}

void ExchangeClient::HandleSetItem(const Exchange::ItemMsg&)
{
}

} // namespace OnlineFramework
