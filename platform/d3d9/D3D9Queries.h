#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9Device.h"

namespace D3D9 {

namespace QueryType {
const uint32_t EVENT = 8;
} // namespace QueryType

namespace Issue {
const uint32_t END = 1;
const uint32_t BEGIN = 2;
} // namespace Issue

namespace GetDataFlags {
const uint32_t FLUSH = 1;
} // namespace GetDataFlags

// An event query: after Issue(END), GetData answers FALSE_ (still busy) as
// many times as the adapter script's queryBusyPolls, then OK with TRUE once
// the device has finished everything drawn so far. The query holds a
// reference on its device, so it never outlives it.
class Query : public Unknown
{
public:
    Query(uint32_t type, Device* device);
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    uint32_t GetType() const { return type; }
    uint32_t GetDataSize() const { return 4; }
    int32_t Issue(uint32_t flags);
    int32_t GetData(void* data, uint32_t size, uint32_t flags);

private:
    uint32_t type;
    Device* device;
    bool issued = false;
    int busyPolls = 0;
};

} // namespace D3D9
