#include "cln/Triangle.h"

#include "cln/GeometricPairVisitor.h"

namespace CLN {

CLN_DEFINE_DISPATCH(Triangle)

} // namespace CLN
