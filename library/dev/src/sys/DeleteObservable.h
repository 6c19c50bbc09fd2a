#pragma once

#include <list>

namespace SYS {

class DeleteObservable;

// Owned by the object it watches: told of its end, then destroyed.
class DeleteObserver
{
public:
    virtual ~DeleteObserver() = default;
    virtual void OnDeleted(DeleteObservable& observed) = 0;
};

class DeleteObservable
{
public:
    DeleteObservable() = default;
    DeleteObservable(const DeleteObservable&) = delete;
    DeleteObservable& operator=(const DeleteObservable&) = delete;
    virtual ~DeleteObservable();

    // Takes ownership.
    void AddDeleteObserver(DeleteObserver* observer);
    // Each observer in list order is told, then destroyed; a derived class
    // calls it first in its destructor to be seen whole.
    void NotifyDeleteObservers();
    const std::list<DeleteObserver*>& GetDeleteObservers() const { return observers; }

private:
    std::list<DeleteObserver*> observers;
};

} // namespace SYS
