/*
 * Keeps a stack of roots: the root on top is the one updated and animated, while drawing starts at
 * firstDrawn, the highest root that hides those below it. Push, Pop and RemoveRoot keep firstDrawn
 * in step with the stack, so another change to roots must do the same. Hooks of a root may change
 * the stack while they run, so Pop searches for its root again and Update reads the top anew.
 */
#include "library/dev/src/gui/WindowHandler.h"

#include <algorithm>

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/sys/Log.h"

namespace GUI {

void RootHandler::UpdateFirstDrawn()
{
    // Index 0 stands when no root hides the others. With three roots of which the middle one hides
    // those below, the scan from the top stops at index 1 and the upper two are drawn.
    firstDrawn = 0;
    for (std::size_t index = roots.size(); index > 0; --index) {
        if (roots[index - 1]->HidesRootsBelow()) {
            firstDrawn = index - 1;
            return;
        }
    }
}

void RootHandler::Push(Root* root)
{
    if (!root)
        return;
    SYS_LOG_INFO(logger, "RootHandler", "Pushing \"%s\" on root stack", root->GetName().c_str());
    Root* const previous = GetTop();
    root->OnPushed();
    // The covered root keeps its focus field; only the widget is told.
    if (root->TakesFocusWhenPushed() && previous && previous != root && Root::IsLive(previous))
        if (Widget* const focused = previous->GetFocused())
            focused->SetFocused(false);
    roots.push_back(root);
    if (root->HidesRootsBelow())
        firstDrawn = roots.size() - 1;
}

void RootHandler::Pop()
{
    if (roots.empty()) {
        SYS_LOG_WARN(logger, "RootHandler", "Trying to pop from an empty root stack");
        return;
    }
    Root* const top = roots.back();
    SYS_LOG_INFO(logger, "RootHandler", "Popping \"%s\" from root stack", top->GetName().c_str());
    top->OnPopped();
    // The hook may have changed the stack; take this root off wherever it is.
    const auto found = std::find(roots.rbegin(), roots.rend(), top);
    // std::next(found).base() is the forward iterator to the found element itself: with A, B, C on
    // the stack and B found, index 1 is erased.
    if (found != roots.rend())
        roots.erase(std::next(found).base());
    UpdateFirstDrawn();
}

void RootHandler::PopAll()
{
    while (!roots.empty())
        Pop();
}

void RootHandler::RemoveRoot(Root* root)
{
    // The top root is left to Pop, which also calls OnPopped.
    if (roots.empty() || roots.back() == root)
        return;
    const auto found = std::find(roots.begin(), roots.end(), root);
    if (found == roots.end())
        return;
    roots.erase(found);
    UpdateFirstDrawn();
}

bool RootHandler::Contains(const Root* root) const
{
    return root && std::find(roots.rbegin(), roots.rend(), root) != roots.rend();
}

namespace {

// Handlers that push and pop alternately must not hold the frame for ever.
constexpr int kMaximumTopRepeats = 16;

} // namespace

void RootHandler::Update()
{
    Root* top = GetTop();
    for (int repeats = 0; top; ++repeats) {
        if (repeats > kMaximumTopRepeats) {
            SYS_LOG_WARN(logger, "RootHandler", "Root stack still changing after %d updates this frame; stopping",
                         kMaximumTopRepeats + 1);
            break;
        }
        top->Update();
        if (GetTop() == top && quitQuery && quitQuery())
            top->OnQuit();
        Root* const next = GetTop();
        if (next == top)
            break;
        top = next;
    }
    // Input is locked after the loop, not inside it, because Root::Update skips its input while
    // the lock holds and a root that has just come to the top still needs it.
    if (top)
        if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
            devices->LockInput();
}

void RootHandler::RenderRoots()
{
    // A root's drawing may not change the stack, but copy to stay safe.
    const std::vector<Root*> drawn(roots.begin() + std::ptrdiff_t(std::min(firstDrawn, roots.size())), roots.end());
    for (Root* root : drawn)
        root->Render(false);
}

void RootHandler::AnimateTop(float dt)
{
    if (Root* const top = GetTop())
        top->Animate(dt);
}

} // namespace GUI
