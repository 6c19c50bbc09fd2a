/*
 * Gives each callback of the match client an empty body, so a derived handler overrides just those
 * it needs and the others can be called without effect. No body keeps state or calls another, and
 * an override has nothing to gain from calling the base version.
 */
#include "library/dev/src/nfw/ActionHandler.h"

namespace NFW {
namespace Client {

ActionHandler::~ActionHandler() = default;

void ActionHandler::OnTooMuchLag(unsigned int, unsigned short, double)
{
}

void ActionHandler::OnTooMuchDesync(unsigned int, unsigned short, double)
{
}

void ActionHandler::OnKeepAliveTimeOut(unsigned int)
{
}

void ActionHandler::HandleGameStart(std::uint32_t, std::uint64_t)
{
}

void ActionHandler::HandlePlayerEntry(std::uint32_t)
{
}

// The avatar id comes in by reference and is not touched here, so without an override the caller
// goes on with the id it passed.
void ActionHandler::HandlePlayerExit(std::uint32_t&, std::int32_t, bool, std::uint32_t)
{
}

void ActionHandler::HandlePlayerAction(Common::ActionBase::Type, const NET::Data&, std::uint32_t)
{
}

void ActionHandler::HandleGameResult(const NET::Data&, std::uint32_t)
{
}

void ActionHandler::HandleGameFinished()
{
}

void ActionHandler::HandleStartLoadGame(const NET::Data&)
{
}

void ActionHandler::HandleAfterMatchStats(const Common::AfterMatchGameStatistics&)
{
}

void ActionHandler::HandleTrick(const Common::Trick&, std::uint32_t)
{
}

void ActionHandler::HandleRankingAndAttribute(const Common::RankingAndAttributeMessage&)
{
}

void ActionHandler::HandleTournamentResult()
{
}

void ActionHandler::HandleHighScoreInserted(const JavaNET::HighScoreService::ScoreInfo&)
{
}

void ActionHandler::HandleIngameStatus(const NET::Data&)
{
}

} // namespace Client
} // namespace NFW
