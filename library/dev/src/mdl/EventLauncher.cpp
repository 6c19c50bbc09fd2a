/*
 * Turns animation events into signal emissions. The calls return silently while the enabled flag
 * is off. Those for effects then look the hot point up through the virtual GetNode and log an
 * error instead of emitting when it answers null; sounds and custom events need no node and are
 * emitted right after a debug log.
 */
#include "library/dev/src/mdl/EventLauncher.h"

#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/spm/TNode.h"

namespace MDL {

void EventLauncher::PlayEffect(const std::string& effect, const SYS::Symbol& hotPoint, const SPM::Mtx4x3& matrix)
{
    if (!enabled)
        return;
    if (SPM::TNode* const node = GetNode(hotPoint)) {
        playEffect(effect, node, matrix);
        return;
    }
    SYS_LOG_ERROR(logger, "EventLauncher", "Effect %s won't be played because hotpoint %s does not exist",
                  effect.c_str(), hotPoint.ToCString());
}

void EventLauncher::PlayEffectInWorld(const std::string& effect, const SYS::Symbol& hotPoint, bool keepOrientation)
{
    if (!enabled)
        return;
    SPM::TNode* const node = GetNode(hotPoint);
    if (!node) {
        SYS_LOG_ERROR(logger, "EventLauncher", "Effect %s won't be played because hotpoint %s does not exist",
                      effect.c_str(), hotPoint.ToCString());
        return;
    }
    SPM::Mtx4x3 placement = node->GetWorldMatrix();
    if (!keepOrientation)
        placement = SPM::Mtx4x3(SPM::Mtx3::Identity(), placement.pos);
    // The placement is a copy taken now, and the null node leaves the slots nothing to follow when
    // the hot point moves on.
    playEffect(effect, nullptr, placement);
}

void EventLauncher::StopEffect(const std::string& effect, const SYS::Symbol& hotPoint)
{
    if (!enabled)
        return;
    if (SPM::TNode* const node = GetNode(hotPoint)) {
        // The slots' answer is dropped, so a stop that none of them honours goes unreported.
        stopEffect(effect, node);
        return;
    }
    SYS_LOG_ERROR(logger, "EventLauncher", "Effect %s won't be stoped because hotpoint %s does not exist",
                  effect.c_str(), hotPoint.ToCString());
}

void EventLauncher::PlaySound(const std::string& sound)
{
    if (!enabled)
        return;
    SYS_LOG_DEBUG(animEventLogger, "EventLauncher", "EventLauncher play sound %s ", sound.c_str());
    playSound(sound, "MDL::AnimEventEmitter");
}

void EventLauncher::PlayCustom(const std::string& event)
{
    if (!enabled)
        return;
    SYS_LOG_DEBUG(animEventLogger, "EventLauncher", "EventLauncher play custom %s ", event.c_str());
    custom(event);
}

} // namespace MDL
