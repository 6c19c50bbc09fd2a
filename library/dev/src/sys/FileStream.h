#pragma once

#include <fstream>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

// Files opened as C++ streams. The standard file streams open inheritable
// descriptors, so every child process (a script's command, the program that
// replaces this one) would hold the file; these are opened close-on-exec.
namespace SYS {

// A file buffer over a close-on-exec descriptor, as std::filebuf::open would
// make for `mode` (ate seeks to the end); null when the file cannot be opened.
std::unique_ptr<std::filebuf> OpenFileBuffer(const std::string& path, std::ios::openmode mode);

// std::ifstream's part that the program uses.
class InputFileStream : public std::istream
{
public:
    explicit InputFileStream(const std::string& path, std::ios::openmode mode = std::ios::in);
    ~InputFileStream() override;

    bool is_open() const { return buffer != nullptr; }

private:
    std::unique_ptr<std::filebuf> buffer;
};

// std::ofstream's part that the program uses.
class OutputFileStream : public std::ostream
{
public:
    explicit OutputFileStream(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::trunc);
    ~OutputFileStream() override;

    bool is_open() const { return buffer && buffer->is_open(); }
    // Writes what is buffered and closes the file; the stream fails when that does.
    void close();

private:
    std::unique_ptr<std::filebuf> buffer;
};

} // namespace SYS
