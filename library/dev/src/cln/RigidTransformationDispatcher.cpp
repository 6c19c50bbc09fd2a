/*
 * Applies a rotation and translation to a volume known only by its base class. The dispatcher
 * looks up the dynamic types of source and destination in a table filled by its constructor, and
 * the stored function casts both back and calls the matching executor overload. Only box to box
 * and sphere to sphere are registered; other pairs throw.
 */
#include "library/dev/src/cln/RigidTransformationDispatcher.h"

#include <stdexcept>
#include <typeinfo>
#include <utility>

#include <loki/AssocVector.h>
#include <loki/Functor.h>
#include <loki/LokiTypeInfo.h>

#include "library/dev/src/cln/OBox.h"

namespace CLN {

// The matrix may carry scale, so the axes are turned by an orthonormalized copy to keep them unit
// length, while size and center take the scale. Half sizes (1, 2, 3) with scale (2, 2, 2) give the
// full size (4, 8, 12). All results are computed before the first write, so source and destination
// may be the same box.
void RigidTransformationExecutor::Transform(const OBox& source, OBox& destination) const
{
    const SPM::Mtx3& rotation = GetRotation();
    SPM::Mtx3 orthonormal(rotation);
    orthonormal.Orthonormalize();
    const SPM::Mtx3 orientation = source.GetOrientation() * orthonormal;
    const SPM::V3d size = SPM::ComponentProduct(source.GetHalfSize() * 2.0f, rotation.GetScale());
    const SPM::V3d center = source.GetCenter() * rotation + pos;
    destination.SetOrientation(orientation);
    destination.SetFromSizeAndCenter(size, center);
}

void RigidTransformationExecutor::Transform(const Sphere& source, Sphere& destination) const
{
    // Only the center is written; the destination keeps the radius it already had.
    destination.SetCenter(source.GetCenter() * GetRotation() + pos);
}

class RigidTransformationDispatcher::Table
{
public:
    using Operation =
        Loki::Functor<void, LOKI_TYPELIST_3(const Volume_ABC&, Volume_ABC&, const RigidTransformationExecutor&)>;
    using Key = std::pair<Loki::TypeInfo, Loki::TypeInfo>;

    template <class Source, class Destination>
    void Add()
    {
        operations[Key(typeid(Source), typeid(Destination))] = Operation(&Run<Source, Destination>);
    }

    const Operation* Find(const Volume_ABC& source, const Volume_ABC& destination) const
    {
        // Matches exact dynamic types, so a class derived from a registered one is not found. The
        // casts in Run rely on this match.
        const auto found = operations.find(Key(typeid(source), typeid(destination)));
        return found == operations.end() ? nullptr : &found->second;
    }

private:
    template <class Source, class Destination>
    static void Run(const Volume_ABC& source, Volume_ABC& destination, const RigidTransformationExecutor& executor)
    {
        executor.Transform(static_cast<const Source&>(source), static_cast<Destination&>(destination));
    }

    Loki::AssocVector<Key, Operation> operations;
};

RigidTransformationDispatcher::RigidTransformationDispatcher() : table(new Table)
{
    table->Add<OBox, OBox>();
    table->Add<Sphere, Sphere>();
}

RigidTransformationDispatcher::~RigidTransformationDispatcher() = default;

void RigidTransformationDispatcher::Transform(const Volume_ABC& source, Volume_ABC& destination,
                                              const RigidTransformationExecutor& executor) const
{
    const Table::Operation* const operation = table->Find(source, destination);
    if (!operation)
        throw std::runtime_error("Function not found");
    (*operation)(source, destination, executor);
}

} // namespace CLN
