/*
 * Turns each named clip into a map entry keyed by its keywords, then makes sure a map with entries
 * has a default.
 */
#include "library/dev/src/lsd/AlternativeMap.h"

#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "library/dev/src/lsd/KeywordsSetManager.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/mdl/Model.h"

namespace LSD {

namespace {

std::string WithoutStandSuffix(const std::string& clip)
{
    static const boost::regex stand("(_Stand)?$");
    return boost::regex_replace(clip, stand, "");
}

} // namespace

std::set<SYS::Symbol> ModelAnimCompiler::GetClipKeywords(const std::string& clip)
{
    return SplitKeywords(WithoutStandSuffix(clip));
}

void ModelAnimCompiler::CompileTo(AnimAlternativeMap& map) const
{
    std::vector<SYS::Symbol> clips;
    model.GetClipNames(clips);
    for (const SYS::Symbol& clip : clips) {
        if (clip == SYS::Symbol())
            continue;
        const std::string base = WithoutStandSuffix(clip.ToString());
        // Clips with equal keywords share one entry and the later wins: "Talk" and "Talk_Stand"
        // both fill {Talk}.
        map[SplitKeywords(base)] = clip;
        if (base == "Stand")
            map.SetDefault(clip);
    }
    // A default set before this call is kept. Otherwise the first entry in key order serves, so
    // queries that match nothing still get a clip.
    if (!map.GetEntries().empty() && map.GetDefault() == SYS::Symbol()) {
        SYS_LOG_INFO(Logger(), "ModelAnimCompiler", "No Stand anim found, using arbitrary as default one");
        map.SetDefault(map.GetEntries().begin()->second);
    }
}

} // namespace LSD
