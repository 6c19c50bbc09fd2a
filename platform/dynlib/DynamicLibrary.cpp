#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>

namespace DynLib {

bool DynamicLibrary::Open(const std::string& name)
{
    Close();
    // A relative path would be looked up from the working directory, where a
    // planted library could stand.
    if (name.empty() || (name.find('/') != std::string::npos && name[0] != '/'))
        return false;
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
}

void DynamicLibrary::Close()
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
}

void* DynamicLibrary::Find(const char* symbol) const
{
    return handle ? dlsym(handle, symbol) : nullptr;
}

} // namespace DynLib
