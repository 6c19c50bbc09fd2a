/*
 * Makes the calling thread wait for the graphics processor through one Direct3D event query,
 * created in the constructor and reused by each IssueAndWait call.
 */
#include "library/dev/src/dpy/D3D9Query.h"

#include <cstdint>

#include "platform/d3d9/D3D9Queries.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"

namespace DPY {

D3D9Query::D3D9Query()
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return;
    // Asked without an output first: only a supported type is created.
    int32_t result = device->CreateQuery(D3D9::QueryType::EVENT, nullptr);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return;
    }
    result = device->CreateQuery(D3D9::QueryType::EVENT, &query);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        query = nullptr;
    }
}

D3D9Query::~D3D9Query()
{
    if (query)
        query->Release();
}

bool D3D9Query::IssueAndWait()
{
    if (!query)
        return false;
    int32_t result = query->Issue(D3D9::Issue::END);
    if (!D3D9::Failed(result)) {
        uint32_t data = 0;
        // FALSE_ is a success code meaning the event is still pending, so the loop ends on
        // completion or on a failure such as a lost device. FLUSH pushes queued commands out,
        // without which the event might never be reached.
        do
            result = query->GetData(&data, sizeof data, D3D9::GetDataFlags::FLUSH);
        while (result == D3D9::Result::FALSE_);
    }
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return false;
    }
    return true;
}

} // namespace DPY
