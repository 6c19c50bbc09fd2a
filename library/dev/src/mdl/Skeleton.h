#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

// A named frame: a skeleton bone's base, and a hot point.
class BoneDef : public SPM::TNode
{
public:
    BoneDef();
    explicit BoneDef(const SPM::Mtx4x3& local);
    BoneDef(const SPM::Mtx4x3& local, const std::string& name);
    ~BoneDef() override = default;

    void SetName(const std::string& text) { name = SYS::Symbol::FromString(text); }
    const SYS::Symbol& GetName() const { return name; }
    void SetAttachTo(const SYS::Symbol& value) { attachTo = value; }
    const SYS::Symbol& GetAttachTo() const { return attachTo; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    SYS::Symbol name;
    SYS::Symbol attachTo;
};

class BoneSkel : public BoneDef
{
public:
    BoneSkel() = default;
    BoneSkel(const BoneSkel& other);
    BoneSkel& operator=(const BoneSkel& other);
    ~BoneSkel() override = default;

    int32_t GetParentIndex() const { return parentIndex; }
    void SetParentIndex(int32_t value) { parentIndex = value; }
    float GetPositionScale() const { return positionScale; }
    void SetPositionScale(float value) { positionScale = value; }
    const SPM::Mtx4x3& GetObjectToBoneMatrix() const { return objectToBone; }
    void SetObjectToBoneMatrix(const SPM::Mtx4x3& value) { objectToBone = value; }
    void AddChildIndex(uint32_t index) { children.push_back(index); }
    const std::vector<uint32_t>& GetChildrenIndexes() const { return children; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    float positionScale = 1.0f;
    SPM::Mtx4x3 objectToBone = SPM::Mtx4x3::Identity();
    int32_t parentIndex = -1;
    std::vector<uint32_t> children;
};

// A plain node that remembers the frame it was made from.
class Bone : public SPM::TNode
{
public:
    Bone() = default;
    ~Bone() override = default;
    const BoneDef* GetBoneDef() const { return boneDef; }
    void SetBoneDef(const BoneDef* value) { boneDef = value; }

private:
    const BoneDef* boneDef = nullptr;
};

class Skeleton : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 4;

    Skeleton() : ArchiveItem(kTypeCode) {}
    ~Skeleton() override;
    const char* GetTypeName() const override { return "skeleton"; }

    void AddBone(const BoneSkel& bone);
    // Null beyond 65535 bones: clones count bones in 16 bits.
    Skeleton* Clone() const;
    uint32_t GetBoneCount() const { return uint32_t(bones.size()); }
    int32_t GetBoneIndex(const SYS::Symbol& name) const;
    SYS::Symbol GetBoneName(int32_t index) const;
    void GetBoneNames(std::vector<SYS::Symbol>& names) const;
    void ResetIgnoreParent();

    BoneSkel& GetBone(uint32_t index) { return bones[index]; }
    const BoneSkel& GetBone(uint32_t index) const { return bones[index]; }
    const std::map<SYS::Symbol, int32_t>& GetIndexMap() const { return indexMap; }
    // Changes whenever the bones or their names may have, and differs between
    // skeletons: what caches bone indices compares.
    uint64_t GetRevision() const { return revision; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    static uint64_t NextRevision();

    std::vector<BoneSkel> bones;
    std::map<SYS::Symbol, int32_t> indexMap;
    uint64_t revision = NextRevision();
};

// The node keeps its current world placement without following its parent.
bool FreezeWorldTransform(SPM::TNode& node);

// Named frames effects and objects attach to.
class HotPoints : public ArchiveItem
{
public:
    HotPoints() : ArchiveItem(0) {}
    ~HotPoints() override;
    const char* GetTypeName() const override { return "hotpoints"; }

    void Add(const BoneDef& hotPoint) { hotPoints.push_back(hotPoint); }
    // One of the same name takes the given one's node state, name and
    // attach-to in place.
    void AddHotPoint(const BoneDef& hotPoint);
    // -1 when none has that name.
    int32_t FindHotPoint(const SYS::Symbol& name) const;
    void GetHotPointNames(std::vector<SYS::Symbol>& names) const;
    uint32_t GetHotPointCount() const { return uint32_t(hotPoints.size()); }
    const std::vector<BoneDef>& GetHotPoints() const { return hotPoints; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::vector<BoneDef> hotPoints;
};

} // namespace MDL
