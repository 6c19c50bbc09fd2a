/*
 * Opens files close-on-exec and wraps them as C++ streams. OpenFileBuffer translates the mode to
 * POSIX flags, opens the descriptor and gives it to a libstdc++ stdio_filebuf. Both stream classes
 * own such a buffer and attach it in their constructors; a failed open shows as failbit.
 */
#include "library/dev/src/sys/FileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

namespace SYS {

namespace {

// The open flags of the combinations std::filebuf accepts; -1 for the others.
int OpenFlags(std::ios::openmode mode)
{
    const std::ios::openmode in = std::ios::in, out = std::ios::out, trunc = std::ios::trunc,
                             app = std::ios::app;
    // Drops ate and binary, which have no open flag; ate is handled after the open.
    const std::ios::openmode kind = mode & (in | out | trunc | app);
    if (kind == in)
        return O_RDONLY;
    if (kind == out || kind == (out | trunc))
        return O_WRONLY | O_CREAT | O_TRUNC;
    if (kind == app || kind == (out | app))
        return O_WRONLY | O_CREAT | O_APPEND;
    // No O_CREAT here: a missing file makes the open fail.
    if (kind == (in | out))
        return O_RDWR;
    if (kind == (in | out | trunc))
        return O_RDWR | O_CREAT | O_TRUNC;
    if (kind == (in | app) || kind == (in | out | app))
        return O_RDWR | O_CREAT | O_APPEND;
    // Reached for trunc without out, or trunc together with app.
    return -1;
}

} // namespace

std::unique_ptr<std::filebuf> OpenFileBuffer(const std::string& path, std::ios::openmode mode)
{
    const int flags = OpenFlags(mode);
    if (flags < 0)
        return nullptr;
    int descriptor;
    do
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return nullptr;
    // The buffer owns the descriptor once it is open, and closes it.
    auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(descriptor, mode & ~std::ios::ate);
    // A buffer that is not open has not taken the descriptor, so it is closed here.
    if (!buffer->is_open()) {
        ::close(descriptor);
        return nullptr;
    }
    if ((mode & std::ios::ate) && buffer->pubseekoff(0, std::ios::end, mode) == std::streampos(-1))
        return nullptr;
    return buffer;
}

// The base starts with a null buffer because the member is built after it; that sets badbit, which
// rdbuf() clears once the real buffer is attached.
InputFileStream::InputFileStream(const std::string& path, std::ios::openmode mode)
    : std::istream(nullptr), buffer(OpenFileBuffer(path, mode | std::ios::in))
{
    if (buffer)
        rdbuf(buffer.get());
    else
        setstate(std::ios::failbit);
}

InputFileStream::~InputFileStream() = default;

OutputFileStream::OutputFileStream(const std::string& path, std::ios::openmode mode)
    : std::ostream(nullptr), buffer(OpenFileBuffer(path, mode | std::ios::out))
{
    if (buffer)
        rdbuf(buffer.get());
    else
        setstate(std::ios::failbit);
}

// Destroying the buffer writes pending data and closes the file, but a failure there goes
// unreported; call close() first to learn of it.
OutputFileStream::~OutputFileStream() = default;

void OutputFileStream::close()
{
    if (!buffer) {
        setstate(std::ios::failbit);
        return;
    }
    // The closed buffer stays in place: later writes fail as on a closed std::ofstream.
    if (!buffer->close())
        setstate(std::ios::failbit);
}

} // namespace SYS
