#pragma once

#include <cstdint>
#include <mutex>

namespace SYS {

// Reference-counted, create-on-first-use singleton. The first GetInstance
// creates the object (count 1) and runs PostInitInstance; each further one adds
// a reference. ReleaseInstance drops one; the last runs PreReleaseInstance,
// forgets the instance and deletes it.
template <class T>
class Singleton
{
public:
    static T* GetInstance()
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        if (!instance) {
            instance = new T;
            // Through the base: the managed class may keep its hooks private.
            static_cast<Singleton*>(instance)->PostInitInstance();
        } else {
            ++static_cast<Singleton*>(instance)->referenceCount;
        }
        return instance;
    }

    static void ReleaseInstance()
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        if (!instance)
            return;
        Singleton* const base = instance;
        if (base->referenceCount-- != 1)
            return;
        base->PreReleaseInstance();
        instance = nullptr;
        delete base;
    }

    // The live instance, or null; takes no reference.
    static T* PeekInstance()
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        return instance;
    }

    int32_t GetReferenceCount() const { return referenceCount; }

    virtual ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;

    virtual void PostInitInstance() {}
    virtual void PreReleaseInstance() {}

private:
    // Some singletons are first used from worker threads (downloads, caches).
    static std::recursive_mutex& Mutex()
    {
        static std::recursive_mutex mutex;
        return mutex;
    }

    int32_t referenceCount = 1;
    inline static T* instance = nullptr;
};

} // namespace SYS
