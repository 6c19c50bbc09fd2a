#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "lsd/AttributeHolder.h"

namespace LSD {

class Agent;
class Element;
class ElementHandle;
class Object;

// The elements of one level and the queue of elements with deferred graphic
// changes (filled from the model-loading thread too).
class Level : public AttributeHolder
{
public:
    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() override;

    void AddObject(Object* object) { objects.push_back(object); }
    void AddAgent(Agent* agent) { agents.push_back(agent); }
    const std::vector<Object*>& GetObjects() const { return objects; }
    const std::vector<Agent*>& GetAgents() const { return agents; }

    // Any thread. The handle keeps a dead element's entry harmless.
    void AddGraphicChange(const std::shared_ptr<ElementHandle>& element);
    void WithdrawGraphicChanges(const Element* element);
    size_t GetGraphicChangeCount() const;
    // One deferred call of each listed element still alive; main thread.
    void HandleGraphicChanges();

    bool IsFresh() const { return fresh; }
    void SetFresh(bool value) { fresh = value; }

private:
    std::vector<Object*> objects;
    std::vector<Agent*> agents;
    mutable std::recursive_mutex graphicChangesMutex;
    std::deque<std::shared_ptr<ElementHandle>> graphicChanges;
    bool fresh = false;
};

} // namespace LSD
