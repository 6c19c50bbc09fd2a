#pragma once

// Archive form of pointer-free vectors: the same as std::vector of the same
// elements (Boost gives vectors of numbers no class information), so that
// changing a member's allocator changes no byte of a saved file.

#include <vector>

#include <boost/serialization/level.hpp>
#include <boost/serialization/vector.hpp>

#include "library/dev/src/sys/GarbageCollector.h"

namespace boost {
namespace serialization {

template <class T>
struct implementation_level<std::vector<T, SYS::PointerFreeAllocator<T>>> : implementation_level<std::vector<T>>
{
};

} // namespace serialization
} // namespace boost
