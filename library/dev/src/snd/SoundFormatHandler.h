#pragma once

#include <string>

namespace SND {

class AbstractSound;
class SoundBufferProperties;

// Makes the sounds of one file format, whole or streamed.
class AbstractSoundFormatHandler
{
public:
    virtual ~AbstractSoundFormatHandler() = default;

    // False when the format's decoder is missing: the handler is not registered.
    virtual bool IsAvailable() const { return true; }
    // The extension comes with its dot (".ogg").
    virtual bool Handles(const std::string& extension) const = 0;
    // Null when the file cannot be read.
    virtual AbstractSound* CreateBuffer(SoundBufferProperties* properties) = 0;
    virtual AbstractSound* CreateStream(SoundBufferProperties* properties) = 0;
};

} // namespace SND
