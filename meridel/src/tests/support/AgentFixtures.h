/*
 * Builds initialised agents for tests, together with everything they are constructed from.
 * Constructing an AgentWorld points the global engine services at its scene and destroying it
 * resets them, so only one such world can be in use at a time, and agents must be gone before it.
 */
#pragma once

#include <memory>
#include <string>

#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "meridel/src/tests/support/CityFixtures.h"

namespace MeridelTest {

using AgentLoaderInformation = LSDTest::TestLoaderInformation;

// Agents of a definition without a body, with the engine seam set for the
// world's life.
class AgentWorld
{
public:
    AgentWorld() : definition("Avatar", "agent")
    {
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
    }
    ~AgentWorld() { LSD::GetElementEngineServices() = LSD::ElementEngineServices{}; }
    // A copy would reset the global services on its destruction while the first world still needs
    // them.
    AgentWorld(const AgentWorld&) = delete;
    AgentWorld& operator=(const AgentWorld&) = delete;

    // Kind needs a constructor taking these same three arguments. The name is set before
    // Initialize so that it is already there while the definition is applied.
    template <class Kind = LSD::Agent>
    std::unique_ptr<Kind> Make(const LSD::EltDef_ABC& from, const std::string& name = "avatar")
    {
        std::unique_ptr<Kind> agent(new Kind(information, &computations, &render));
        agent->SetElementName(name);
        agent->Initialize(from);
        return agent;
    }
    template <class Kind = LSD::Agent>
    std::unique_ptr<Kind> Make(const std::string& name = "avatar")
    {
        // Passing the definition first selects the overload above, so both ways of making an agent
        // share one path.
        return Make<Kind>(definition, name);
    }

    AgentLoaderInformation information;
    CityComputations computations;
    CityRender render;
    CitySceneGraph scene;
    LSD::ObjectDef definition;
};

} // namespace MeridelTest
