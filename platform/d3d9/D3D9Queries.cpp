/*
 * Answers event queries by counting down scripted busy polls, then finishing the device's drawing.
 * CreateQuery makes the query, Issue arms it with a poll count read under the script lock, and
 * GetData spends that count. A failing Enter or LogCall ends the call early.
 */
#include "platform/d3d9/D3D9Queries.h"

#include <cstring>

namespace D3D9 {

int32_t Device::CreateQuery(uint32_t type, Query** query)
{
    const int32_t result = Enter("CreateQuery");
    // Cleared before the checks, so a failing call leaves null.
    if (query)
        *query = nullptr;
    if (Failed(result))
        return result;
    if (type != QueryType::EVENT)
        return Result::NOTAVAILABLE;
    // Without an output the call only says whether the type is supported.
    if (query)
        *query = new Query(type, this);
    return Result::OK;
}

Query::Query(uint32_t type, Device* device) : type(type), device(device)
{
    device->AddRef();
}

Query::~Query()
{
    device->Release();
}

int32_t Query::Issue(uint32_t flags)
{
    const int32_t result = LogCall("Issue");
    if (Failed(result))
        return result;
    if (flags & Issue::END) {
        issued = true;
        std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
        busyPolls = GetAdapterScript().queryBusyPolls;
    }
    return Result::OK;
}

int32_t Query::GetData(void* data, uint32_t size, uint32_t)
{
    const int32_t result = LogCall("GetData");
    if (Failed(result))
        return result;
    if (data && size != GetDataSize())
        return Result::INVALIDCALL;
    if (!issued)
        return Result::INVALIDCALL;
    // With a count of 2, two calls answer FALSE_; the third finishes the drawing and sets -1, so
    // later calls answer OK without finishing again until a new END.
    if (busyPolls > 0) {
        --busyPolls;
        return Result::FALSE_;
    }
    // The event is passed when the drawing before it is done.
    if (busyPolls == 0) {
        device->FinishDrawing();
        busyPolls = -1;
    }
    if (data) {
        const uint32_t done = 1;
        std::memcpy(data, &done, sizeof done);
    }
    return Result::OK;
}

} // namespace D3D9
