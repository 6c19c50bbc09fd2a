// Does nothing: it only starts where the game client's shared runtime
// libraries are, which is all the launcher asks of it.
#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>
#include <gc/gc.h>
#include <log4cxx/level.h>
#include <SDL2/SDL_version.h>

namespace {

// One symbol of each library: the linker keeps every one of them needed
// (it drops a library nothing references), so that the loader refuses to
// start the probe on a machine without one.
void* const volatile kNeeded[] = {
    reinterpret_cast<void*>(&GC_get_version),
    reinterpret_cast<void*>(&log4cxx::Level::getInfo),
    reinterpret_cast<void*>(&SDL_GetVersion),
    reinterpret_cast<void*>(&boost::thread::hardware_concurrency),
    reinterpret_cast<void*>(static_cast<boost::filesystem::path (*)()>(&boost::filesystem::current_path)),
};

} // namespace

int main()
{
    return kNeeded[0] ? 0 : 0;
}
