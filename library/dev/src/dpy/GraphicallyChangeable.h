#pragma once

#include <map>
#include <mutex>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

namespace DPY {

// An object whose drawing changes when its data changes (textures, shader
// constants, models): its users are told through the change signal.
class GraphicallyChangeable
{
public:
    using ChangeSignal = boost::signals2::signal<void()>;

    GraphicallyChangeable() = default;
    virtual ~GraphicallyChangeable();
    GraphicallyChangeable(const GraphicallyChangeable&) = delete;
    GraphicallyChangeable& operator=(const GraphicallyChangeable&) = delete;

    // Under the change lock: every user's NotifyChange runs.
    void NotifyChange();
    // The user's NotifyChange runs on each change of this object; a second
    // registration returns the first connection.
    boost::signals2::connection RegisterUser(GraphicallyChangeable& user);
    void UnregisterUser(GraphicallyChangeable& user);

    ChangeSignal& GetChangeSignal() { return changeSignal; }

private:
    std::recursive_mutex changeLock;
    ChangeSignal changeSignal;
    std::map<const GraphicallyChangeable*, boost::signals2::connection> users;
};

} // namespace DPY
