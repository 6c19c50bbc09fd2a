/*
 * Creates the parts an agent is built from and keeps a pointer of the concrete type to each one
 * while returning it as the abstract type the base class asks for. The getters in the header hand
 * out these pointers afterwards.
 */
#include "zandor/src/HsmAgentInitializer.h"

#include "zandor/src/HsmAnimationHolder.h"
#include "zandor/src/HsmMasterEventListManager.h"

namespace Zandor {

HSM::AbstractAttributeHolder* HsmAgentInitializer::CreateAttributeHolder()
{
    return attributeHolder = new HsmAttributeHolder;
}

HSM::AbstractEventParametersStoring* HsmAgentInitializer::CreateEventParametersStoring()
{
    return eventParametersStoring = new HsmEventParametersStoring;
}

// The list manager is the one part here that is given the engine.
HSM::AbstractMasterEventListManager* HsmAgentInitializer::CreateMasterEventListManager()
{
    return masterEventListManager = new HsmMasterEventListManager(engine);
}

HSM::AbstractAttributeHolder* AnimHsmAgentInitializer::CreateAttributeHolder()
{
    return attributeHolder = new HsmAttributeHolder;
}

HSM::AbstractEventParametersStoring* AnimHsmAgentInitializer::CreateEventParametersStoring()
{
    return eventParametersStoring = new HsmEventParametersStoring;
}

HSM::AbstractMasterEventListManager* AnimHsmAgentInitializer::CreateMasterEventListManager()
{
    return masterEventListManager = new HsmMasterEventListManager(engine);
}

GameTools::AbstractAnimationHolder* AnimHsmAgentInitializer::CreateAnimationHolder()
{
    // The assignment yields the concrete pointer, which then converts to the returned base type,
    // so one statement both remembers and returns it.
    return animationHolder = new HsmAnimationHolder;
}

} // namespace Zandor
