/*
 * Expands the dispatch macro for Triangle, with the pair visitor header included.
 */
#include "library/dev/src/cln/Triangle.h"

#include "library/dev/src/cln/GeometricPairVisitor.h"

namespace CLN {

CLN_DEFINE_DISPATCH(Triangle)

} // namespace CLN
