#pragma once

#include <string>

#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/EltDef.h"

namespace Zandor {

class Ball;

// Definitions of the type "ball": each element is the sport's ball, named,
// bound to its definition and given its ball shadow.
class BallDef : public LSD::ObjectDef
{
public:
    using LSD::ObjectDef::ObjectDef;
    ~BallDef() override;

    std::string GetTypeName() const override { return "ball"; }
    // Null without loader information.
    LSD::Element* CreateElement(const std::string& name) const override;

protected:
    // The sport's ball over the definition's context, not yet named.
    virtual Ball* NewBall(LSD::LoaderInformationInterface& information) const = 0;
};

// A sport's definitions loader: "ball" (exact case) gives the sport's ball
// definition, every other type goes to the level engine's loader.
template <class SportBallDef>
class BallDefinitionXmlLoader : public LSD::DefinitionXmlLoader
{
public:
    using LSD::DefinitionXmlLoader::DefinitionXmlLoader;

    LSD::EltDef_ABC* CreateElementDef(const std::string& type) override
    {
        if (type == "ball")
            return new SportBallDef(GetLoaderInformation(), GetComputations(), GetRender());
        return LSD::DefinitionXmlLoader::CreateElementDef(type);
    }
};

} // namespace Zandor
