#pragma once

namespace DPY {

// Waits until the graphics processor has finished the work submitted so far.
class AbstractQuery
{
public:
    AbstractQuery() = default;
    virtual ~AbstractQuery() = default;
    AbstractQuery(const AbstractQuery&) = delete;
    AbstractQuery& operator=(const AbstractQuery&) = delete;

    // True when the work has completed.
    virtual bool IssueAndWait() = 0;
};

} // namespace DPY
