#pragma once

#include <string>

namespace XML {

class NetAccessor;

// Starts the parser and the XSLT library on the collector-backed memory
// managers. Nested calls count; false when the parser cannot start.
bool Initialize();
// Undoes one Initialize; the last one ends the XSLT library and the parser.
void Terminate();
// The parser's HTTP fetches go to accessor from now on (replacing the previous one).
void SetNetAccessor(NetAccessor* accessor);

// Files under this directory are downloads (the download cache): their parses
// refuse external DTDs and entities as buffers do, while installed data files
// keep resolving theirs. Empty (the default): no file counts as downloaded.
void SetDownloadCacheDirectory(const std::string& directory);
// path (a file path or a file: URL) lies under the download cache directory;
// compared after resolving "..", symbolic links and letter case.
bool IsDownloadedFile(const std::string& path);

} // namespace XML
