/*
 * Lets callers ask for the application name without first checking that the parameters singleton
 * exists.
 */
#include "library/dev/src/qal/ApplicationParameters.h"

namespace QAL {

std::string ApplicationParameters::CurrentApplicationName()
{
    const ApplicationParameters* const parameters = PeekInstance();
    return parameters ? parameters->GetApplicationName() : std::string();
}

} // namespace QAL
