/*
 * Declares the helpers used while a ball-game agent is being set up. The two agent initializers
 * override the base's creation hooks, and each hook stores what it made, so the getters give null
 * until the matching hook has run. They differ in their base class and in the animation holder,
 * which only the animated variant creates. The state initializer instead carries an existing
 * holder and element through the building of the agent's states.
 */
#pragma once

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/StateInitializerLua.h"
#include "library/dev/src/hsm/HsmAgent.h"

namespace LSD { class Element; }

namespace Zandor {

class GameEngine;
class HsmAnimationHolder;
class HsmAttributeHolder;
class HsmEventParametersStoring;
class HsmMasterEventListManager;

// Gives a ball-game agent its attribute holder, parameter storing and
// master-to-ghost lists; remembers them (the agent owns them) so that they
// can be bound to the agent's holder once it exists.
class HsmAgentInitializer : public HSM::AbstractHsmAgentInitializer
{
public:
    // The engine is only stored here and used later, when the list manager is created, so it must
    // still exist at that point.
    HsmAgentInitializer(const std::string& name, HSM::Dispatcher* dispatcher, GameEngine* engine)
        : HSM::AbstractHsmAgentInitializer(name, dispatcher), engine(engine)
    {
    }

    HSM::AbstractAttributeHolder* CreateAttributeHolder() override;
    HSM::AbstractEventParametersStoring* CreateEventParametersStoring() override;
    HSM::AbstractMasterEventListManager* CreateMasterEventListManager() override;

    // Since the agent owns the object, the pointer must not be deleted by the caller or used after
    // the agent has released it. The same holds for the other getters.
    HsmAttributeHolder* GetAttributeHolder() const { return attributeHolder; }
    HsmEventParametersStoring* GetEventParametersStoring() const { return eventParametersStoring; }
    HsmMasterEventListManager* GetMasterEventListManager() const { return masterEventListManager; }

private:
    GameEngine* engine;
    HsmAttributeHolder* attributeHolder = nullptr;
    HsmEventParametersStoring* eventParametersStoring = nullptr;
    HsmMasterEventListManager* masterEventListManager = nullptr;
};

// The same for the animated agents (ghosts), with their animation holder.
class AnimHsmAgentInitializer : public GameTools::AbstractAnimHsmAgentInitializer
{
public:
    AnimHsmAgentInitializer(const std::string& name, HSM::Dispatcher* dispatcher, GameEngine* engine)
        : GameTools::AbstractAnimHsmAgentInitializer(name, dispatcher), engine(engine)
    {
    }

    HSM::AbstractAttributeHolder* CreateAttributeHolder() override;
    HSM::AbstractEventParametersStoring* CreateEventParametersStoring() override;
    HSM::AbstractMasterEventListManager* CreateMasterEventListManager() override;
    // The extra hook that comes with the animated base class.
    GameTools::AbstractAnimationHolder* CreateAnimationHolder() override;

    HsmAttributeHolder* GetAttributeHolder() const { return attributeHolder; }
    HsmEventParametersStoring* GetEventParametersStoring() const { return eventParametersStoring; }
    HsmMasterEventListManager* GetMasterEventListManager() const { return masterEventListManager; }
    HsmAnimationHolder* GetAnimationHolder() const { return animationHolder; }

private:
    GameEngine* engine;
    HsmAttributeHolder* attributeHolder = nullptr;
    HsmEventParametersStoring* eventParametersStoring = nullptr;
    HsmMasterEventListManager* masterEventListManager = nullptr;
    HsmAnimationHolder* animationHolder = nullptr;
};

// The state building of one agent until its InitHsm; deleting it enters the
// agent's default states.
class HsmStateInitializerLua : public GameTools::StateInitializerLua
{
public:
    // The base is constructed before the members, and the name holder in its argument list means
    // the parameter, not the member that is still unset.
    HsmStateInitializerLua(HSM::HsmAgent* agent, HSM::HsmAgentHolderLua* holder, LSD::Element* element,
                           LuaPlus::LuaState* state)
        : GameTools::StateInitializerLua(agent, holder, state), holder(holder), element(element)
    {
    }

    HSM::HsmAgentHolderLua* GetHolder() const { return holder; }
    LSD::Element* GetElement() const { return element; }

private:
    // Neither pointer is deleted by this class; both are kept just for the getters.
    HSM::HsmAgentHolderLua* holder;
    LSD::Element* element;
};

} // namespace Zandor
