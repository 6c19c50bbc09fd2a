/*
 * Appends contact geometry to one shared array and records each chain's share as linked spans.
 * Releasing the last held chain, or Clear, empties everything and advances the generation, which
 * ends any chain still pointing in.
 */
#include "library/dev/src/phy/ContactStore.h"

#include "library/dev/src/phy/ContactRecord.h"

namespace PHY {

void ContactStore::Append(Chain& chain, const ContactRecord* records, int n)
{
    if (n <= 0)
        return;
    const uint32_t first = uint32_t(geometry.size());
    geometry.resize(first + std::size_t(n));
    Geometry* const out = geometry.data() + first;
    for (int i = 0; i < n; ++i)
        out[i].geom = records[i].contact.geom;
    if (!Holds(chain)) {
        chain.generation = generation;
        chain.first = chain.last = uint32_t(spans.size());
        spans.push_back(Span{first, uint32_t(n), kNone});
        ++held;
        return;
    }
    Span& last = spans[chain.last];
    // Nothing was appended in between, so the span just grows: with first 4 and count 3, 2 more
    // records land at 7 and the count becomes 5.
    if (last.first + last.count == first) {
        last.count += uint32_t(n);
        return;
    }
    last.next = uint32_t(spans.size());
    chain.last = last.next;
    spans.push_back(Span{first, uint32_t(n), kNone});
}

void ContactStore::Release(Chain& chain)
{
    // A chain of an older generation is no longer counted in held, so it must not lower it.
    if (Holds(chain) && --held == 0)
        Clear();
    chain.first = chain.last = kNone;
}

void ContactStore::Clear()
{
    geometry.clear();
    spans.clear();
    held = 0;
    ++generation;
}

} // namespace PHY
