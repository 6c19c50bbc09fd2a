#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Symbol.h"

namespace LuaPlus { class LuaObject; }
namespace Renderer { class RenderLists; }
namespace XML { class Element; }

namespace LSD {

class Element;

// A behaviour an element runs each frame; the element owns its components and
// keeps them by decreasing priority.
class ElementComponent : public virtual LuaPlus::Bound
{
public:
    explicit ElementComponent(uint32_t priority = 0) : priority(priority) {}
    ElementComponent(const ElementComponent&) = delete;
    ElementComponent& operator=(const ElementComponent&) = delete;

    virtual ~ElementComponent();
    // Debug drawing hook; nothing draws yet.
    virtual void DebugDraw() {}
    // The kind's name: its identity in the element's list and in Lua.
    virtual const std::string& GetName() const = 0;
    // The element is set before; the list is entered after.
    virtual void OnAttach() {}
    virtual void Compute() {}
    // The element was drawn in pass 0, 1 or 2.
    virtual void OnRendered(Renderer::RenderLists*) {}
    virtual void OnMatrixChanged(const SPM::Mtx4x3&) {}
    virtual void OnPositionChanged(const SPM::V3d&) {}
    // The angles as the element got them.
    virtual void OnRotationChanged(const SPM::V3d&) {}
    virtual void RegisterLuaMethods(LuaPlus::LuaObject&) {}
    virtual void ReadFromXml(const XML::Element&) {}
    // The element was created and read completely.
    virtual void OnElementInitialized() {}
    // After the element removed its path followers and triggers.
    virtual void Reset() {}

    uint32_t GetPriority() const { return priority; }
    void SetElement(Element* value) { element = value; }
    Element* GetElement() const { return element; }
    // False while Compute (or OnRendered) has nothing to do: the element
    // then skips the call, and with it a visit to the component's memory
    // every frame.
    bool WantsCompute() const { return wantsCompute; }
    bool WantsRendered() const { return wantsRendered; }

protected:
    // Tells the element (when attached) to call Compute again, or not.
    void SetWantsCompute(bool value);
    // Set once by a kind whose OnRendered does nothing, before it is attached.
    void SetWantsRendered(bool value) { wantsRendered = value; }

    Element* element = nullptr;
    uint32_t priority;

private:
    bool wantsCompute = true;
    bool wantsRendered = true;
};

// Components that only keep their name (and settings) until their own
// behaviour lands.
class NamedComponent : public ElementComponent
{
public:
    explicit NamedComponent(const char* name, uint32_t priority = 0) : ElementComponent(priority), name(name) {}
    const std::string& GetName() const override { return name; }

private:
    std::string name;
};

// Advances its element's animation, before the lower priorities run.
class ComputeAnimComponent : public ElementComponent
{
public:
    ComputeAnimComponent() : ElementComponent(10) {}
    const std::string& GetName() const override;
    void Compute() override;
};

// Rescales bones after the animation of the frame set them, so the scale
// never accumulates.
class ScaleBoneComponent : public ElementComponent
{
public:
    ScaleBoneComponent() : ElementComponent(6) {}
    const std::string& GetName() const override;
    void Compute() override;
    // (1, 1, 1) forgets the bone.
    void SetBoneScale(const std::string& bone, const SPM::V3d& scale);
    const std::map<std::string, SPM::V3d>& GetScales() const { return scales; }

private:
    std::map<std::string, SPM::V3d> scales;
};

} // namespace LSD
