#pragma once

#include <string>

namespace MDL {

class AnimEventPlayer;

// Reads and writes the event file kept beside an animation (its path with
// the extension "ane").
class AnimEventLoader
{
public:
    explicit AnimEventLoader(const std::string& path) : path(path) {}
    virtual ~AnimEventLoader() = default;

    // A new player, or null when the file is missing or broken (logged).
    AnimEventPlayer* Load() const;
    // Written to disk as XML or as compressed binary.
    bool Save(const AnimEventPlayer& player, bool xml) const { return Save(player, xml, !xml); }
    // Binary without compression has no prefix.
    bool Save(const AnimEventPlayer& player, bool xml, bool compressed) const;

    const std::string& GetPath() const { return path; }

private:
    std::string path;
};

} // namespace MDL
