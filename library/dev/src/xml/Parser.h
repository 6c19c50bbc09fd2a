#pragma once

namespace XML {

class NetAccessor;

// Starts the parser and the XSLT library on the collector-backed memory
// managers. Nested calls count; false when the parser cannot start.
bool Initialize();
// Undoes one Initialize; the last one ends the XSLT library and the parser.
void Terminate();
// The parser's HTTP fetches go to accessor from now on (replacing the previous one).
void SetNetAccessor(NetAccessor* accessor);

} // namespace XML
