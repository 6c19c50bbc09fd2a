#pragma once

#include <vector>

namespace MESSAGE {
class ActivityStatisticsMessage;
class AvatarCharacteristicsMessage;
class AvatarIdListMessage;
struct ActivitiesStatisticsMessage;
struct BlockReply;
struct UnblockReply;
} // namespace MESSAGE

namespace Avatar {

// Hears the avatar service's answers, errors and time-outs. A reply (79)
// comes through RequestError, with code 0 for a success too.
class RequestHandler
{
public:
    // The code of RequestError for an answer that arrived but did not decode.
    static constexpr unsigned int kUndecodableAnswerCode = 255;

    virtual ~RequestHandler();
    virtual void RequestError(unsigned int correlator, unsigned int replyCode) = 0;
    virtual void RequestTimeout(unsigned int correlator) = 0;
    virtual void ReplyActivity(unsigned int correlator, unsigned int avatarId, int activity);
    virtual void ReplyCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& message) = 0;
    virtual void ReplyAvatarList(const MESSAGE::AvatarIdListMessage& message);
    virtual void ReplyActivityStatistics(const MESSAGE::ActivityStatisticsMessage& message) = 0;
    virtual void ReplyActivitiesStatistics(unsigned int correlator, const MESSAGE::ActivitiesStatisticsMessage& record);
    virtual void ReplyCreateAvatar(unsigned int correlator, unsigned int avatarId, unsigned int inventoryId);
    virtual void ReplyBlocked(unsigned int correlator, const std::vector<unsigned int>& avatarIds);
    virtual void ReplyFriend(unsigned int correlator, const std::vector<unsigned int>& avatarIds);
    virtual void ReplyChangeLook(unsigned int correlator);
    virtual void ReplySetCharacteristics(unsigned int correlator);
    virtual void ReplyAvatarUpdated(const MESSAGE::AvatarCharacteristicsMessage& message);
    virtual void BlockReply(unsigned int correlator, const MESSAGE::BlockReply& reply);
    virtual void UnblockReply(unsigned int correlator, const MESSAGE::UnblockReply& reply);
};

} // namespace Avatar
