/*
 * Keeps the links of a transform tree and computes world matrices lazily. Changing a local matrix
 * or a link marks the node and its descendants dirty; UpdateWorldMatrix later brings dirty
 * ancestors up to date first, then the node, and fires its change signal. Marking stops at nodes
 * already dirty, which works because whatever depends on a dirty node is dirty too.
 */
#include "library/dev/src/spm/TNode.h"

#include <boost/signals2/signal.hpp>

#include "library/dev/src/spm/SpmLog.h"
#include "library/dev/src/sys/Log.h"

namespace SPM {

// Created by the first ConnectOnChange, so a node without listeners carries only a null pointer.
struct TNode::ChangeSignal
{
    boost::signals2::signal<void()> signal;
};

namespace {

// Every bone of every posed model is composed here each frame: the product
// inlined whole, not left to four calls of the row products.
[[gnu::flatten]] void ComposeWorld(Mtx4x3& world, const Mtx4x3& local, const Mtx4x3& parentWorld)
{
    world = local * parentWorld;
}

} // namespace

TNode::TNode() = default;

TNode::TNode(const TNode& other)
{
    CopyFrom(other);
}

TNode& TNode::operator=(const TNode& other)
{
    // Clear would wipe the source if a node were assigned to itself.
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

TNode::~TNode()
{
    Clear();
}

void TNode::CopyFrom(const TNode& other)
{
    parent = other.parent;
    firstChild = other.firstChild;
    nextSibling = other.nextSibling;
    local = other.local;
    world = other.world;
    ignoreParent = other.ignoreParent;
    // The change signal is not copied, so listeners stay with the source. The copied world matrix
    // is recomputed before its next use.
    dirty = true;
}

void TNode::Clear()
{
    while (firstChild) {
        // A copy lists its source's children: they are not this node's to unlink.
        if (firstChild->parent != this) {
            firstChild = nullptr;
            break;
        }
        // Each call moves firstChild on to the next sibling, which is what ends the loop.
        RemoveChild(firstChild);
    }
    if (parent)
        parent->RemoveChild(this);
    delete changeSignal;
    changeSignal = nullptr;
    dirty = true;
}

// Leaves ignoreParent as it was; only the links, the signal and the local matrix are reset.
bool TNode::Reset()
{
    Clear();
    local = Mtx4x3::Identity();
    Invalidate();
    return true;
}

void TNode::SetParent(TNode* newParent)
{
    if (parent)
        parent->RemoveChild(this);
    if (!newParent)
        return;
    parent = newParent;
    // New children go to the front: attaching A and then B lists B, A.
    nextSibling = newParent->firstChild;
    newParent->firstChild = this;
    Invalidate();
}

void TNode::Detach()
{
    if (parent)
        parent->RemoveChild(this);
}

void TNode::RemoveChild(TNode* child)
{
    if (!firstChild) {
        if (logger->isWarnEnabled())
            SYS::Log::LogFormatted(log4cxx::Level::getWarn(),
                                   log4cxx::spi::LocationInfo("TNode", "TNode", "SPM::TNode::RemoveChild", 212),
                                   logger, "Trying to remove child from TNode without children");
        return;
    }
    if (child == firstChild) {
        // The child's nextSibling must be read here, before it is set to null below.
        firstChild = child->nextSibling;
    } else {
        TNode* previous = firstChild;
        for (TNode* node = firstChild->nextSibling; node; previous = node, node = node->nextSibling) {
            if (node != child)
                continue;
            // Guards against a list that loops back on itself.
            if (child->nextSibling == child || child->nextSibling == firstChild)
                previous->nextSibling = nullptr;
            else
                previous->nextSibling = child->nextSibling;
            break;
        }
    }
    child->nextSibling = nullptr;
    child->parent = nullptr;
    // Without its parent the child's world matrix equals its local one, so the old result is void.
    child->Invalidate();
}

void TNode::SetLocalMatrix(const Mtx4x3& m)
{
    local = m;
    Invalidate();
}

void TNode::SetLocalPosition(const V3d& v)
{
    local.pos = v;
    Invalidate();
}

bool TNode::SetIgnoreParentTransform(bool flag)
{
    ignoreParent = flag;
    Invalidate();
    return flag;
}

void TNode::Invalidate()
{
    if (dirty)
        return;
    dirty = true;
    InvalidateDescendants();
}

void TNode::InvalidateDescendants()
{
    for (TNode* child = firstChild; child; child = child->nextSibling) {
        if (child->dirty)
            continue;
        child->dirty = true;
        child->InvalidateDescendants();
    }
}

void TNode::UpdateWorldMatrix()
{
    if (!dirty)
        return;
    // Cleared before the signal fires: a slot that reads the world matrix gets the finished one
    // instead of entering here again, and a slot that moves the node can mark it dirty anew.
    dirty = false;
    if (parent && !ignoreParent) {
        if (parent->dirty)
            parent->UpdateWorldMatrix();
        ComposeWorld(world, local, parent->world);
    } else {
        world = local;
    }
    if (changeSignal)
        changeSignal->signal();
}

boost::signals2::connection TNode::ConnectOnChange(const ChangeSlot& slot)
{
    if (!changeSignal)
        changeSignal = new ChangeSignal;
    return changeSignal->signal.connect(slot);
}

} // namespace SPM
