/*
 * Seeds the generator once, at construction; the seed argument counts only in deterministic mode.
 */
#include "server/Randomness.h"

#include <random>

namespace BriskServer {

Randomness::Randomness(bool deterministic_, std::uint32_t seed)
    : deterministic(deterministic_)
{
    generator.Seed(deterministic ? seed : std::random_device()());
}

} // namespace BriskServer
