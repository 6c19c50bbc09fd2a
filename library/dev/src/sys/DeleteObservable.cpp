/*
 * Hands each registered observer its one notice, at the latest from the base destructor.
 */
#include "library/dev/src/sys/DeleteObservable.h"

namespace SYS {

DeleteObservable::~DeleteObservable()
{
    NotifyDeleteObservers();
}

void DeleteObservable::AddDeleteObserver(DeleteObserver* observer)
{
    if (observer)
        observers.push_back(observer);
}

void DeleteObservable::NotifyDeleteObservers()
{
    while (!observers.empty()) {
        DeleteObserver* const observer = observers.front();
        // Unlinked before the callback, so a nested notify cannot tell or delete it twice.
        observers.pop_front();
        observer->OnDeleted(*this);
        delete observer;
    }
}

} // namespace SYS
