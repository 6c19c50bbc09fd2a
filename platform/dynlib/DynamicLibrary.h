#pragma once

#include <string>

namespace DynLib {

// A shared library loaded at run time: LoadLibrary and GetProcAddress over
// dlopen (the sound decoders and FFmpeg are not linked in).
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // A name without a slash is a soname of the system's libraries; anything
    // else must be an absolute path. False when the library cannot be loaded.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return handle != nullptr; }
    // Null when the library does not export the name.
    void* Find(const char* symbol) const;

    // Looks the name up into a typed function pointer; false when missing.
    template <typename F>
    bool Resolve(const char* symbol, F& function) const
    {
        function = reinterpret_cast<F>(Find(symbol));
        return function != nullptr;
    }

private:
    void* handle = nullptr;
};

} // namespace DynLib
