#include "arbor/src/training/TrainingLog.h"

namespace training {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Training");
    return logger;
}

} // namespace training
