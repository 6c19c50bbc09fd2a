#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace GAF {

// The flat colours textures show while they load: read from
// "LoadingTextureColors.xml" files into the display's texture handler, and
// computed from texture directories by the generator.
class LoadingTextureColorsHelper
{
public:
    using ColorList = std::vector<std::pair<std::string, std::string>>;

    virtual ~LoadingTextureColorsHelper() = default;

    // The three files of the data roots, then the same under the external
    // root when it is not empty; a later file overrides earlier colours.
    static void LoadAll(const std::string& externalRoot);
    // A missing file is skipped; a broken one is logged and skipped.
    static void LoadLoadingTextureColorsFromFile(const std::string& path);

    // From the directories of the "ModelsTextures" and "EffectsMaps" values,
    // under the data directory.
    static void GenerateLoadingTextureColors(const std::map<std::string, std::string>& values,
                                             const std::string& dataDirectory);
    // (name without extension, colour text) of every texture file directly
    // in the directory.
    static void FillTextureColorListFromPath(const std::string& directory, ColorList& list);
    static void SaveTextureColorToXML(const std::string& path, const ColorList& list);
};

} // namespace GAF
