/*
 * Both loop dates go through ReadClock, which asks the clock given to SetTimeSource anew on each
 * call, or answers 0.0 when there is none.
 */
#include "library/dev/src/gametools/CpuTimeModifier.h"

#include "library/dev/src/sys/Time.h"

namespace GameTools {

CpuTimeModifier::CpuTimeModifier(SYS::TimeSource* clock)
{
    SetTimeSource(clock);
}

CpuTimeModifier::~CpuTimeModifier() = default;

double CpuTimeModifier::ReadClock() const
{
    SYS::TimeSource* const clock = GetTimeSource();
    return clock ? clock->GetTime() : 0.0;
}

double CpuTimeModifier::GetPreviousLoopTime() const
{
    return ReadClock();
}

double CpuTimeModifier::GetCurrentLoopTime() const
{
    return ReadClock();
}

} // namespace GameTools
