/*
 * Passes a change on from an object to its registered users, and from them to their own users,
 * since each connected slot calls the user's NotifyChange.
 */
#include "library/dev/src/dpy/GraphicallyChangeable.h"

namespace DPY {

GraphicallyChangeable::~GraphicallyChangeable()
{
    for (auto& user : users)
        user.second.disconnect();
}

void GraphicallyChangeable::NotifyChange()
{
    // The lock is recursive so that a user can register or unregister here, on the same thread,
    // while it is being notified.
    std::lock_guard<std::recursive_mutex> lock(changeLock);
    changeSignal();
}

boost::signals2::connection GraphicallyChangeable::RegisterUser(GraphicallyChangeable& user)
{
    std::lock_guard<std::recursive_mutex> lock(changeLock);
    const auto found = users.find(&user);
    if (found != users.end())
        return found->second;
    // The slot keeps a bare pointer, so a user must be unregistered before it is destroyed.
    GraphicallyChangeable* const target = &user;
    const boost::signals2::connection connection = changeSignal.connect([target] { target->NotifyChange(); });
    users[&user] = connection;
    return connection;
}

void GraphicallyChangeable::UnregisterUser(GraphicallyChangeable& user)
{
    std::lock_guard<std::recursive_mutex> lock(changeLock);
    const auto found = users.find(&user);
    if (found == users.end())
        return;
    found->second.disconnect();
    users.erase(found);
}

} // namespace DPY
