#pragma once

#include <string>
#include <vector>

#include "library/dev/src/hsm/Event.h"

namespace HSM {

class State;

// A requested change of configuration: from the requesting state to a state
// of the same agent named by the target name. Its route is computed when it
// is requested; the statechart carries it out later.
class HsmTransition
{
public:
    HsmTransition(State* source, const std::string& targetName, const EventPtr& event);
    HsmTransition(const HsmTransition&) = delete;
    HsmTransition& operator=(const HsmTransition&) = delete;

    // "(<agent>) Transit from <source> to <target> by event <name or NULL>"
    std::string ToString() const;

    State* GetSource() const { return source; }
    const std::string& GetTargetName() const { return targetName; }
    const EventPtr& GetEvent() const { return event; }
    State* GetCommonAncestor() const { return commonAncestor; }
    State* GetFirstStateLeft() const { return firstStateLeft; }
    const std::vector<State*>& GetStatesToLeave() const { return statesToLeave; }

    // The deepest state that stays active and the top of the subtree left,
    // both null when the two states share no ancestor. Not symmetric: a
    // target that is the source's parent is left and entered again.
    static void FindCommonAncestor(State* source, State* target, State*& commonAncestor, State*& firstStateLeft);

private:
    void AddStatesToLeave(State* state);

    State* source;
    std::string targetName;
    EventPtr event;
    State* commonAncestor = nullptr;
    State* firstStateLeft = nullptr;
    std::vector<State*> statesToLeave;
};

} // namespace HSM
