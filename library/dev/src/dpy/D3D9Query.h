#pragma once

#include "library/dev/src/dpy/Query.h"

namespace D3D9 {
class Query;
}

namespace DPY {

// An event query: issued at the end of the work so far and polled until the
// graphics processor has passed it. Without device support it has no query
// and every wait fails.
class D3D9Query : public AbstractQuery
{
public:
    D3D9Query();
    ~D3D9Query() override;

    bool IssueAndWait() override;

    bool HasQuery() const { return query != nullptr; }

private:
    D3D9::Query* query = nullptr;
};

} // namespace DPY
