#pragma once

#include <cstdint>

#include <ode/ode.h>

#include "library/dev/src/sys/GarbageCollector.h"

namespace PHY {

struct ContactRecord;

// The geometry of the contacts the pair tests found since all collisions were
// last cleared, each kept once, in order. A geom chains the spans that are its
// own and makes its records from them only when they are read: most contacts
// of a step are only ever turned into joints, and copying whole records onto
// every geom cost more than the rest of the manager's contact work.
//
// A chain is valid for the generation it was started in; emptying the store
// starts the next one, so clearing all collisions need not visit the geoms.
class ContactStore
{
public:
    static const uint32_t kNone = 0xFFFFFFFFu;

    struct Span
    {
        uint32_t first;
        uint32_t count;
        uint32_t next;
    };

    // A geom's pending contacts: a chain of spans of one generation.
    struct Chain
    {
        uint32_t first = kNone;
        uint32_t last = kNone;
        uint64_t generation = 0;
    };

    // Appends the geometry of n records to the chain, starting it (and
    // holding the store) when it is not of this generation.
    void Append(Chain& chain, const ContactRecord* records, int n);
    // The chain's records appended to `out` in order; the chain is then
    // released (empty).
    template <typename Out>
    void Take(Chain& chain, Out& out);
    // Forgets the chain; the store empties itself once no chain holds it.
    void Release(Chain& chain);
    bool Holds(const Chain& chain) const { return chain.first != kNone && chain.generation == generation; }

    // Empties the store and ends every chain (capacity is kept).
    void Clear();
    std::size_t GetContactCount() const { return geometry.size(); }

private:
    // Left unset when made: growing the store writes each contact once.
    struct Geometry
    {
        Geometry() {}
        dContactGeom geom;
    };

    // dContactGeom's geom handles point into ODE's own heap, never the
    // collector's: the geometry needs no scanning.
    SYS::PointerFreeVector<Geometry> geometry;
    SYS::PointerFreeVector<Span> spans;
    // Chains of this generation not yet released.
    std::size_t held = 0;
    // Starts at 1, so that a chain never appended to is of no generation.
    uint64_t generation = 1;
};

template <typename Out>
void ContactStore::Take(Chain& chain, Out& out)
{
    if (!Holds(chain)) {
        chain.first = kNone;
        return;
    }
    std::size_t count = 0;
    for (uint32_t s = chain.first; s != kNone; s = spans[s].next)
        count += spans[s].count;
    out.reserve(out.size() + count);
    for (uint32_t s = chain.first; s != kNone; s = spans[s].next) {
        const Span& span = spans[s];
        for (uint32_t i = span.first; i < span.first + span.count; ++i) {
            out.emplace_back();
            out.back().contact.geom = geometry[i].geom;
        }
    }
    Release(chain);
}

} // namespace PHY
