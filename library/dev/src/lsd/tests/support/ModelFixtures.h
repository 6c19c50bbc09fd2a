#pragma once

#include <memory>
#include <string>
#include <vector>

namespace MDL {
class Model;
class ModelDef;
} // namespace MDL

namespace LSDTest {

struct ClipShape
{
    std::string name;
    float duration = 1.0f;
    bool loop = false;
};

// An archive of one empty model definition of that key written to the path.
bool WriteEmptyModelFile(const std::string& path, const std::string& name);

// A model definition holding only clips (no geometry): what keyword lookups
// and animation clocks need. The definition owns its clips.
MDL::ModelDef* BuildClipsDef(const std::vector<ClipShape>& clips, const std::string& defaultClip = std::string());

// A model over a definition that the test keeps and deletes after it.
class ClipModels
{
public:
    ClipModels() = default;
    ~ClipModels();
    ClipModels(const ClipModels&) = delete;
    ClipModels& operator=(const ClipModels&) = delete;

    // A loaded model; the caller owns it (and deletes it before this ends).
    MDL::Model* Make(const std::vector<ClipShape>& clips, const std::string& defaultClip = std::string());
    // A model still waiting for its definition.
    MDL::Model* MakeLoading(const std::string& name = "loading");
    // Gives a waiting model its definition, as the loading thread does.
    void Arrive(MDL::Model& model, const std::vector<ClipShape>& clips);

private:
    std::vector<MDL::ModelDef*> definitions;
};

} // namespace LSDTest
