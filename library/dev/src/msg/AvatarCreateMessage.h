#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/msg/RequestMessage.h"

namespace MESSAGE {

// The avatar-creation request ("AVA", command 67). The build sits between
// weight and default area in the record but travels last, from version 8.
class AvatarCreateMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & number & name & kindId & hair & head & height & weight & defaultArea & itemIds & referenceId & owner
            & text & flag;
        if (version >= 8)
            ar & build;
    }

    // Through the avatar bimap's avatar types: an unknown text gives 0,
    // nothing changes without a bimap.
    void SetKindName(const std::string& kindName);
    // Empty without a bimap.
    std::string GetKindName() const;

    std::uint32_t number = 0;
    std::string name;
    std::int32_t kindId = 0;
    std::string hair;
    std::string head;
    std::int32_t height = 0;
    std::int32_t weight = 0;
    double build = 0;
    std::string defaultArea;
    std::vector<std::int32_t> itemIds;
    std::int64_t referenceId = 0;
    std::string owner;
    std::string text;
    bool flag = false;
};

} // namespace MESSAGE

NET_SERIALIZER_VERSION(MESSAGE::AvatarCreateMessage, 8)
