/*
 * Gives components default hooks, so that one overrides just what it needs: Initialize reports
 * success and the other three do nothing.
 */
#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAF {

bool InitializableComponent::Initialize(GameInitializer&)
{
    return true;
}

void InitializableComponent::DeclareCommandLineOptions(boost::program_options::options_description&) {}

void InitializableComponent::ReadCommandLineOptions(const boost::program_options::variables_map&) {}

void InitializableComponent::AttachToGameEngine(GameEngine&) {}

} // namespace GAF
