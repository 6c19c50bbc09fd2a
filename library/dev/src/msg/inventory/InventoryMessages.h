/*
 * Lays out the bodies of the inventory requests and replies. A class derived from RequestMessage
 * lets that base serialize its part first and then lists its own fields, so the order inside
 * serialize is the wire order and must match the other end. Requests get their values through
 * constructors, while replies start from default values and are filled from an archive. Vehicle,
 * ItemV2 and ItemInfo are plain records nested inside those replies.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/msg/RequestMessage.h"

namespace Inventory {

// One vehicle of an avatar.
class Vehicle
{
public:
    // Declaring a destructor keeps the compiler from generating move operations, so moving a
    // Vehicle, for instance when a vector of them grows, copies its name and its properties map.
    virtual ~Vehicle();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The order is the format. In a reply holding a single vehicle the fields start at offset
        // 8: id at 8, inventoryId at 12, and typeId at 16, already on an 8-byte boundary.
        ar & id & inventoryId & typeId & name & properties & durability;
    }

    std::uint32_t id = 0;
    std::uint32_t inventoryId = 0;
    // Its 8 bytes are aligned within the body, so the padding before it depends on where the
    // vehicle starts. The first vehicle of a list starts at 12, which puts inventoryId at 16 and
    // typeId at 24 after four bytes of padding.
    std::int64_t typeId = 0;
    std::string name;
    std::unordered_map<std::string, std::string> properties;
    std::int32_t durability = 0;
};

} // namespace Inventory

namespace MESSAGE {
namespace InventoryService {

// One equipped item.
struct ItemV2
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // As a map value, each item follows its 4-byte key. With the first key at 12, id is at 16,
        // typeId at 20 and durability at 24; the next key is at 32, so its durability needs four
        // bytes of padding and lands at 48.
        ar & id & typeId & durability;
    }

    std::int32_t id = 0;
    std::uint32_t typeId = 0;
    // 64 bits wide, unlike the 32-bit durability of a Vehicle; swapping the widths would shift
    // everything behind it.
    std::int64_t durability = 0;
};

// The item a create request produced.
struct ItemInfo
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The flag takes one byte directly behind the characters of code, with no padding between
        // them.
        ar & id & code & installed;
    }

    std::uint32_t id = 0;
    std::string code;
    bool installed = false;
};

using EquippedItems = std::unordered_map<std::uint32_t, ItemV2>;

// Replies 63 and 71: no correlator in the body (the session header names
// the request); ownerValue is the service's own value.
struct EquippedItemsReply
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // With no items the map is still present as a zero count, so ownerValue arrives either
        // way.
        ar & ownerValue & items;
    }

    std::uint32_t ownerValue = 0;
    EquippedItems items;
};

class GetEquippedItemsByAvatarMessage : public RequestMessage
{
public:
    GetEquippedItemsByAvatarMessage(std::uint32_t correlator_, std::uint32_t avatarId_, const std::string& code_)
        : RequestMessage(correlator_), avatarId(avatarId_), code(code_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        // For avatar 9 and code "ab" the number is at offset 8, the string length 2 at 12 and the
        // characters at 16, behind the version and the correlator.
        ar & avatarId & code;
    }
    std::uint32_t avatarId;
    std::string code;
};

class GetEquippedItemsByEquipmentIdMessage : public RequestMessage
{
public:
    GetEquippedItemsByEquipmentIdMessage(std::uint32_t correlator_, std::uint32_t equipmentId_)
        : RequestMessage(correlator_), equipmentId(equipmentId_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & equipmentId;
    }
    std::uint32_t equipmentId;
};

// Both vehicle requests: the command id tells all vehicles (75) from the
// active one (6).
class GetVehiclesMessage : public RequestMessage
{
public:
    GetVehiclesMessage(std::uint32_t correlator_, std::uint32_t ownerId_)
        : RequestMessage(correlator_), ownerId(ownerId_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & ownerId;
    }
    std::uint32_t ownerId;
};

class CreateItemMessage : public RequestMessage
{
public:
    // The flag is sent even when the caller leaves it out, as a false byte.
    CreateItemMessage(std::uint32_t correlator_, const std::string& itemCode_, bool flag_ = false)
        : RequestMessage(correlator_), itemCode(itemCode_), flag(flag_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        // "HAT" becomes the length 3 at offset 8, three characters at 12 and the flag at 15, 16
        // bytes in all.
        ar & itemCode & flag;
    }
    std::string itemCode;
    bool flag;
};

class CreateItemsByTypeMessage : public RequestMessage
{
public:
    CreateItemsByTypeMessage(std::uint32_t correlator_, std::uint32_t first_, std::uint32_t second_)
        : RequestMessage(correlator_), first(first_), second(second_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        // Two plain words, the same layout as EquipSlotByIdAndItemTypeMessage; only the command,
        // 50 here and 54 there, tells the two bodies apart.
        ar & first & second;
    }
    std::uint32_t first;
    std::uint32_t second;
};

class EquipSlotByCodeAndItemTypeMessage : public RequestMessage
{
public:
    EquipSlotByCodeAndItemTypeMessage(std::uint32_t correlator_, const std::string& slotCode_,
                                      const std::string& itemType_)
        : RequestMessage(correlator_), slotCode(slotCode_), itemType(itemType_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        // The second length is aligned to four bytes: with "S" and "T" the first string ends at
        // 13, three padding bytes follow, and the second length sits at 16.
        ar & slotCode & itemType;
    }
    std::string slotCode;
    std::string itemType;
};

class UnequipSlotByCodeMessage : public RequestMessage
{
public:
    UnequipSlotByCodeMessage(std::uint32_t correlator_, const std::string& slotCode_)
        : RequestMessage(correlator_), slotCode(slotCode_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & slotCode;
    }
    std::string slotCode;
};

class CountOwnedItemByTypeIdMessage : public RequestMessage
{
public:
    CountOwnedItemByTypeIdMessage(std::uint32_t correlator_, std::uint32_t itemTypeId_)
        : RequestMessage(correlator_), itemTypeId(itemTypeId_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & itemTypeId;
    }
    std::uint32_t itemTypeId;
};

class EquipSlotByIdAndItemTypeMessage : public RequestMessage
{
public:
    EquipSlotByIdAndItemTypeMessage(std::uint32_t correlator_, std::uint32_t slotId_, std::uint32_t itemTypeId_)
        : RequestMessage(correlator_), slotId(slotId_), itemTypeId(itemTypeId_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & slotId & itemTypeId;
    }
    std::uint32_t slotId;
    std::uint32_t itemTypeId;
};

class UnequipSlotByIdMessage : public RequestMessage
{
public:
    UnequipSlotByIdMessage(std::uint32_t correlator_, std::uint32_t slotId_)
        : RequestMessage(correlator_), slotId(slotId_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & slotId;
    }
    std::uint32_t slotId;
};

// Replies; the version they carry is read and not checked.
class VehiclesMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        // A count comes first and then the vehicles back to back, each with padding that depends
        // on its own offset.
        ar & vehicles;
    }
    std::vector<Inventory::Vehicle> vehicles;
};

class VehicleMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & vehicle;
    }
    Inventory::Vehicle vehicle;
};

class CountItemMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & count;
    }
    std::uint32_t count = 0;
};

class ItemMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & item;
    }
    ItemInfo item;
};

} // namespace InventoryService
} // namespace MESSAGE

// These versions go out as the first word of the three requests. They stand at global scope, with
// qualified names, after both namespaces are closed. The other requests carry version 0.
NET_SERIALIZER_VERSION(MESSAGE::InventoryService::GetEquippedItemsByAvatarMessage, 3)
NET_SERIALIZER_VERSION(MESSAGE::InventoryService::GetEquippedItemsByEquipmentIdMessage, 3)
NET_SERIALIZER_VERSION(MESSAGE::InventoryService::GetVehiclesMessage, 2)
