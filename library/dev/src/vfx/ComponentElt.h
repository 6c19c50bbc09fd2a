#pragma once

namespace VFX {

class TrailDefinition;
class FlowDefinition;
class FlowTrailDefinition;
class BillboardDefinition;

// A running component of an effect instance; the definition outlives it.
class ComponentElt
{
public:
    virtual ~ComponentElt() = default;
    ComponentElt(const ComponentElt&) = delete;
    ComponentElt& operator=(const ComponentElt&) = delete;

protected:
    ComponentElt() = default;
};

class ComponentElt_Trail : public ComponentElt
{
public:
    explicit ComponentElt_Trail(const TrailDefinition& definition) : definition(definition) {}
    const TrailDefinition& GetDefinition() const { return definition; }

private:
    const TrailDefinition& definition;
};

class ComponentElt_Flow : public ComponentElt
{
public:
    explicit ComponentElt_Flow(const FlowDefinition& definition) : definition(definition) {}
    const FlowDefinition& GetDefinition() const { return definition; }

private:
    const FlowDefinition& definition;
};

class ComponentElt_FlowTrail : public ComponentElt
{
public:
    explicit ComponentElt_FlowTrail(const FlowTrailDefinition& definition) : definition(definition) {}
    const FlowTrailDefinition& GetDefinition() const { return definition; }

private:
    const FlowTrailDefinition& definition;
};

class ComponentElt_Billboard : public ComponentElt
{
public:
    explicit ComponentElt_Billboard(const BillboardDefinition& definition) : definition(definition) {}
    const BillboardDefinition& GetDefinition() const { return definition; }

private:
    const BillboardDefinition& definition;
};

} // namespace VFX
