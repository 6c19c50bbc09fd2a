#pragma once

#include <atomic>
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
            published.store(instance, std::memory_order_release);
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
        published.store(nullptr, std::memory_order_release);
        base->PreReleaseInstance();
        instance = nullptr;
        delete base;
    }

    // The live instance, or null; takes no reference. Renderers look theirs
    // up several times a draw: a made instance is read without the lock. One
    // being made or released is waited for, and its own thread sees it.
    static T* PeekInstance()
    {
        if (T* const made = published.load(std::memory_order_acquire))
            return made;
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        return instance;
    }

    // The live instance, made on first use; takes a reference only when it
    // makes it (for the per-draw users of an instance held for the process).
    static T* UseInstance()
    {
        if (T* const made = PeekInstance())
            return made;
        return GetInstance();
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
    // The instance once made and until its release starts.
    inline static std::atomic<T*> published{nullptr};
};

// One reference to a singleton, taken on first Acquire and given back by
// Release or with the holder.
template <class T>
class SingletonReference
{
public:
    SingletonReference() = default;
    ~SingletonReference() { Release(); }
    SingletonReference(const SingletonReference&) = delete;
    SingletonReference& operator=(const SingletonReference&) = delete;

    T* Acquire()
    {
        if (!held)
            held = T::GetInstance();
        return held;
    }
    void Release()
    {
        if (!held)
            return;
        held = nullptr;
        T::ReleaseInstance();
    }
    T* Get() const { return held; }

private:
    T* held = nullptr;
};

} // namespace SYS
