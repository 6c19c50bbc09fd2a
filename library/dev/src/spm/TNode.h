#pragma once

#include <boost/function.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "library/dev/src/spm/Mtx4x3.h"

namespace SPM {

// A transform node of the scene graph: a local transform relative to the
// parent and a world transform recomputed on demand. The tree is intrusive
// (parent, first child, next sibling) and nodes do not own each other.
// One thread at a time.
class TNode
{
public:
    using ChangeSlot = boost::signals2::slot<void(), boost::function<void()>>;

    TNode();
    // The copy shares the source's links without being in the parent's list.
    TNode(const TNode& other);
    TNode& operator=(const TNode& other);
    virtual ~TNode();

    // Detaches the children and the node itself, drops the change signal.
    void Clear();
    bool Reset();

    // Detaches from the current parent first; a null parent just detaches.
    void SetParent(TNode* newParent);
    void Detach();
    void RemoveChild(TNode* child);

    void SetLocalMatrix(const Mtx4x3& m);
    void SetLocalPosition(const V3d& v);
    bool SetIgnoreParentTransform(bool flag);
    bool GetIgnoreParentTransform() const { return ignoreParent; }
    const Mtx4x3& GetLocalMatrix() const { return local; }
    TNode* GetParent() { return parent; }
    const TNode* GetParent() const { return parent; }
    TNode* GetFirstChild() const { return firstChild; }
    TNode* GetNextSibling() const { return nextSibling; }
    bool IsDirty() const { return dirty; }

    void Invalidate();
    void InvalidateDescendants();
    void UpdateWorldMatrix();
    const Mtx4x3& GetWorldMatrix()
    {
        UpdateWorldMatrix();
        return world;
    }

    // Fired each time the world transform is recomputed.
    boost::signals2::connection ConnectOnChange(const ChangeSlot& slot);

private:
    struct ChangeSignal;

    void CopyFrom(const TNode& other);

    ChangeSignal* changeSignal = nullptr;
    TNode* parent = nullptr;
    TNode* firstChild = nullptr;
    TNode* nextSibling = nullptr;
    Mtx4x3 local;
    Mtx4x3 world;
    bool dirty = true;
    bool ignoreParent = false;
};

} // namespace SPM
