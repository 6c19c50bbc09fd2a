/*
 * Maps a numeric reply code to a fixed English text for logs and scripts.
 */
#include "library/dev/src/npc/client/ReplyCodes.h"

namespace npc {
namespace client {

const char* GetReplyCodeText(std::uint32_t code)
{
    // The position is the code, so entries must keep their order; the null entries hold the places
    // of codes 8 and 20.
    static const char* const texts[] = {
        "Request Succeeded",
        "Warning",
        "Request Failed",
        "Avatar Id Invalid",
        "Avatar Id Already connected",
        "You are already connected",
        "Bad Avatar Id",
        "You are not connected (No Entry send)",
        nullptr,
        "Select Mission Failed: Bad Prerequisite ",
        "Mission already selected",
        "Mission not selected",
        "Not Validated",
        "Server Error",
        "Resource Unavailable",
        "Can't Delete Completed Quest",
        "Quest Objectives Not Completed",
        "Objective Locked",
        "Objective Not Available",
        "Request timeout",
        nullptr,
        "Waiting",
        "Mission already completed",
        "Avatar is Tired",
        "Avatar already has this quest",
        "Objective already validated",
        "Combo already done today",
    };
    // The range test must come first: the table ends at 26, so code 27 never reaches the array.
    if (code < sizeof texts / sizeof texts[0] && texts[code])
        return texts[code];
    // Gaps and out-of-range codes end here, so callers never get null.
    return "Unknown error";
}

} // namespace client
} // namespace npc
