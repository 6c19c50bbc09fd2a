#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "library/dev/src/xml/XMLDocument.h"

namespace XML {

class Document;

using DocumentLoader = std::function<Document*(const std::string& path)>;

// The loaders of data files: each parses, converts to the compact form, frees
// the parsed tree and returns the compact document (the caller owns it), or
// null when the parse failed.

// Timed: the load time is logged and added to the process's total.
Document* LoadXmlOrBinaryFile(const std::string& path, const DocumentLoader& loader);
Document* LoadXmlOrBinaryFile(const std::string& path);
Document* LoadXmlOrBinaryFile(const std::string& path, ParsingOptions* options);
// Reads the file through the virtual file system (any mounted volume, not
// only the disk) and parses it from memory as outside input.
Document* LoadXmlFromFileSystem(const std::string& path);

Document* LoadXmlWithParameters(const std::string& path, const ParameterMap& parameters, ParsingOptions* options);
Document* LoadXmlWithExternalStyleSheet(const std::string& path, const std::string& styleSheetPath);
Document* LoadXmlBuffer(const void* data, std::size_t length);

} // namespace XML
