#include "lsd/ElementComponent.h"

#include <algorithm>

#include "lsd/Element.h"
#include "renderer/SceneGraph.h"

namespace LSD {

ElementComponent::~ElementComponent() = default;

AlwaysVisibleComponent::~AlwaysVisibleComponent()
{
    Renderer::SceneGraph* scene = GetElementEngineServices().sceneGraph;
    if (!scene || !element)
        return;
    WLD::ElementList& list = scene->GetAlwaysVisibleElements();
    list.erase(std::remove(list.begin(), list.end(), static_cast<WLD::AbstractTreeElement*>(element)), list.end());
}

void AlwaysVisibleComponent::Compute()
{
    if (Renderer::SceneGraph* scene = GetElementEngineServices().sceneGraph) {
        if (element)
            scene->GetAlwaysVisibleElements().push_back(element);
    }
}

void ComputeAnimComponent::Compute()
{
    if (element)
        element->ComputeAnimation();
}

} // namespace LSD
