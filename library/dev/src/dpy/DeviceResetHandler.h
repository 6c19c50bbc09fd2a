#pragma once

#include <boost/signals2/connection.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

// How an object follows device loss: on loss it calls the owner's lost
// operation, after a reset its reset operation, while the owner lives. The
// link to the owner is weak when the owner is on the collected heap, so the
// handler never keeps it alive; an owner elsewhere deletes its handler
// before it goes, so a plain pointer is safe there.
template <typename T>
class DeviceResetHandler
{
public:
    using Operation = void (T::*)();

    DeviceResetHandler(T* owner, Operation onLost, Operation onReset) : onLost(onLost), onReset(onReset)
    {
        if (!link.Reset(owner))
            plainOwner = owner;
        Connect();
    }
    ~DeviceResetHandler()
    {
        lostConnection.disconnect();
        resetConnection.disconnect();
        link.Reset();
    }
    DeviceResetHandler(const DeviceResetHandler&) = delete;
    DeviceResetHandler& operator=(const DeviceResetHandler&) = delete;

    // With the current renderer, unless already connected.
    void Connect()
    {
        Core* const core = Core::PeekInstance();
        AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
        Connect(renderer);
    }
    void Connect(AbstractRenderer* renderer)
    {
        if (!renderer)
            return;
        if (!lostConnection.connected())
            lostConnection = renderer->ConnectOnDeviceLost([this] { Call(onLost); });
        if (!resetConnection.connected())
            resetConnection = renderer->ConnectOnDeviceReset([this] { Call(onReset); });
    }
    bool IsConnected() const { return lostConnection.connected() && resetConnection.connected(); }
    T* GetOwner() const { return plainOwner ? plainOwner : link.Get<T>(); }

private:
    void Call(Operation operation)
    {
        if (T* const owner = GetOwner())
            (owner->*operation)();
    }

    SYS::DisappearingLink link;
    T* plainOwner = nullptr;
    Operation onLost;
    Operation onReset;
    boost::signals2::connection lostConnection;
    boost::signals2::connection resetConnection;
};

} // namespace DPY
