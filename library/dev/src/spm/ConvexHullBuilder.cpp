/*
 * Turns a point cloud into a closed triangle hull. The points are normalised, merged and scaled
 * back, a tetrahedron is formed from four extreme points, and the point farthest outside a face is
 * then added again and again until none stands out enough or the vertex limit is reached. The
 * surviving triangles are packed into arrays that the caller releases. Triangles enter themselves
 * in one process-wide table and refer to each other by position in it, so two builds must not
 * overlap and the table has to be empty when a build starts.
 */
#include "library/dev/src/spm/ConvexHullBuilder.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/dev/src/spm/V3d.h"

namespace SPM {

namespace {

// The hull has length rules of its own: exact square roots (faces of any
// size keep their normals) and a logged fallback for the zero vector.
float Magnitude(const V3d& v)
{
    return std::sqrt(V3d::Dot(v, v));
}

V3d Normalise(const V3d& v)
{
    float d = Magnitude(v);
    if (d == 0.0f) {
        std::fputs("Cant normalize ZERO vector\n", stdout);
        // The divisor only avoids a division by zero; a zero vector still comes back as zero.
        d = 0.1f;
    }
    return v * (1.0f / d);
}

// The normal points to the side from which a, b, c run counter-clockwise: (0,0,0), (1,0,0),
// (0,1,0) gives (0,0,1). A triangle without area gets the x axis, so callers always receive a unit
// vector.
V3d TriNormal(const V3d& a, const V3d& b, const V3d& c)
{
    const V3d cp = V3d::Cross(b - a, c - b);
    const float m = Magnitude(cp);
    if (m == 0.0f)
        return V3d(1.0f, 0.0f, 0.0f);
    return cp * (1.0f / m);
}

struct Int3
{
    int v[3];
    int& operator[](int i) { return v[i]; }
    int operator[](int i) const { return v[i]; }
};

class HullTriangle;

// The process-wide triangle table; ids are positions in it.
std::vector<HullTriangle*>& Triangles()
{
    // Allocated on first use and never deleted, so the table outlasts the destruction of static
    // objects.
    static std::vector<HullTriangle*>* table = [] {
        auto* t = new std::vector<HullTriangle*>;
        t->reserve(16);
        return t;
    }();
    return *table;
}

class HullTriangle
{
public:
    HullTriangle(int a, int b, int c) : vertices{{a, b, c}}, neighbours{{-1, -1, -1}}
    {
        std::vector<HullTriangle*>& table = Triangles();
        // The id is the slot this triangle is about to fill, so it must be taken before the push.
        id = int(table.size());
        table.push_back(this);
    }
    // The slot is emptied, not erased, because erasing it would shift the ids that other triangles
    // hold as neighbours.
    ~HullTriangle() { Triangles()[id] = nullptr; }
    HullTriangle(const HullTriangle&) = delete;
    HullTriangle& operator=(const HullTriangle&) = delete;

    bool HasVertex(int p) const { return vertices[0] == p || vertices[1] == p || vertices[2] == p; }

    // The neighbour across the edge (a, b), in either direction.
    int& Neighbour(int a, int b)
    {
        static int none = -1;
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3;
            const int i2 = (i + 2) % 3;
            // neighbours[k] lies across the edge opposite vertices[k], so the edge from i to i1
            // belongs to slot i2. The result is a reference because callers also assign links
            // through it.
            if ((vertices[i] == a && vertices[i1] == b) || (vertices[i] == b && vertices[i1] == a))
                return neighbours[i2];
        }
        // Reset at each miss, so a value written through an earlier miss is not read back as a
        // link.
        none = -1;
        return none;
    }

    Int3 vertices;
    Int3 neighbours;
    int id = 0;
    int farthest = -1;
    float rise = 0.0f;
};

// Gives null for -1, for an id past the end and for a triangle already deleted, so links can be
// followed without a check beforehand.
HullTriangle* TriangleAt(int id)
{
    std::vector<HullTriangle*>& table = Triangles();
    return id >= 0 && std::size_t(id) < table.size() ? table[id] : nullptr;
}

// A write through a missing neighbour goes nowhere instead of out of bounds.
int& NeighbourOf(int id, int a, int b)
{
    static int none = -1;
    HullTriangle* t = TriangleAt(id);
    if (!t) {
        none = -1;
        return none;
    }
    return t->Neighbour(a, b);
}

class HullGrower
{
public:
    // The points are held by reference and must outlive the grower.
    HullGrower(const std::vector<V3d>& points) : points(points), allowed(points.size(), 1), extreme(points.size(), 0)
    {
    }

    bool Grow(unsigned maxVertices);

private:
    int SupportPlain(const V3d& direction) const;
    int SupportStable(const V3d& direction);
    bool FindSimplex(int p[4]);
    bool IsAbove(const Int3& t, const V3d& p, float tolerance) const
    {
        const V3d n = TriNormal(points[t[0]], points[t[1]], points[t[2]]);
        return V3d::Dot(n, p - points[t[0]]) > tolerance;
    }
    V3d NormalOf(const HullTriangle& t) const
    {
        return TriNormal(points[t.vertices[0]], points[t.vertices[1]], points[t.vertices[2]]);
    }
    void Extrude(HullTriangle* t, int q);
    void FixBackToBack(HullTriangle* s, HullTriangle* u);
    HullTriangle* FindExtrudable(float epsilon) const;

    const std::vector<V3d>& points;
    std::vector<int> allowed; // 1 allowed, 0 excluded, 3 confirmed
    std::vector<int> extreme;
};

// Returns the allowed point farthest along the direction, or -1 if none is allowed. On a tie the
// lowest index wins, because a later point must be strictly farther.
int HullGrower::SupportPlain(const V3d& direction) const
{
    int best = -1;
    float bestDot = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!allowed[i])
            continue;
        const float d = V3d::Dot(points[i], direction);
        if (best < 0 || d > bestDot) {
            best = int(i);
            bestDot = d;
        }
    }
    return best;
}

// The support point must stay the same under small wobbles of the
// direction; a point that does not is excluded and the search repeats.
// -1 once every point is excluded.
int HullGrower::SupportStable(const V3d& v)
{
    const float degToRad = 0.017453292f;
    for (;;) {
        const int m = SupportPlain(v);
        if (m < 0)
            return -1;
        // A point confirmed once is accepted for every later direction without another sweep.
        if (allowed[m] == 3)
            return m;
        const V3d a = V3d::Cross(v, V3d(0, 0, 1));
        const V3d b = V3d::Cross(v, V3d(0, 1, 0));
        // u and w span the plane across v. The longer cross product is taken because the other one
        // vanishes when v is parallel to its axis.
        const V3d u = Normalise(Magnitude(a) > Magnitude(b) ? a : b);
        const V3d w = V3d::Cross(u, v);
        int ma = -1;
        // Tilts the direction around a full circle in steps of 45 degrees; for a unit v the tilt
        // is about 1.4 degrees. Two samples in a row that both find m confirm it.
        for (float x = 0.0f; x <= 360.0f; x += 45.0f) {
            const float s = std::sin(degToRad * x);
            const float c = std::cos(degToRad * x);
            const int mb = SupportPlain(v + (u * s + w * c) * 0.025f);
            if (ma == m && mb == m) {
                allowed[m] = 3;
                return m;
            }
            if (ma != -1 && ma != mb) {
                int mc = ma;
                // The winner changed between two coarse samples, so the gap is searched again in
                // steps of 5 degrees: for x = 90, from 50 to 90. A narrow range in which m wins
                // would otherwise be missed.
                for (float y = x - 40.0f; y <= x; y += 5.0f) {
                    const float sy = std::sin(degToRad * y);
                    const float cy = std::cos(degToRad * y);
                    const int md = SupportPlain(v + (u * sy + w * cy) * 0.025f);
                    if (mc == m && md == m) {
                        allowed[m] = 3;
                        return m;
                    }
                    mc = md;
                }
            }
            ma = mb;
        }
        // The exclusion also holds for all later searches. Each failed pass removes one point, so
        // the loop must end.
        allowed[m] = 0;
    }
}

// Picks two points at opposite ends, a third away from the line through them and a fourth away
// from their plane. Fails when a step finds no new point, as happens when the cloud has no usable
// volume.
bool HullGrower::FindSimplex(int p[4])
{
    // The slight slant off the z axis separates points of equal height, such as the top corners of
    // an upright box.
    const V3d first(0.01f, 0.02f, 1.0f);
    const int p0 = SupportStable(first);
    const int p1 = SupportStable(-first);
    if (p0 < 0 || p1 < 0 || p0 == p1)
        return false;
    const V3d b0 = points[p0] - points[p1];
    if (b0.IsZero())
        return false;
    const V3d b1 = V3d::Cross(V3d(1, 0.02f, 0), b0);
    const V3d b2 = V3d::Cross(V3d(-0.02f, 1, 0), b0);
    const V3d side = Normalise(Magnitude(b1) > Magnitude(b2) ? b1 : b2);
    int p2 = SupportStable(side);
    // The best point on this side may already be taken, in which case the opposite side is tried.
    if (p2 == p0 || p2 == p1)
        p2 = SupportStable(-side);
    if (p2 < 0 || p2 == p0 || p2 == p1)
        return false;
    const V3d up = Normalise(V3d::Cross(points[p2] - points[p0], b0));
    int p3 = SupportStable(up);
    if (p3 == p0 || p3 == p1 || p3 == p2)
        p3 = SupportStable(-up);
    if (p3 < 0 || p3 == p0 || p3 == p1 || p3 == p2)
        return false;
    const V3d& o = points[p0];
    // Fixes the handedness that the face order in Grow relies on to make normals point outwards.
    // With p0 at the origin and p1, p2, p3 on the x, y, z axes the product is 1 and nothing is
    // swapped.
    if (V3d::Dot(points[p3] - o, V3d::Cross(points[p1] - o, points[p2] - o)) < 0.0f)
        std::swap(p2, p3);
    p[0] = p0;
    p[1] = p1;
    p[2] = p2;
    p[3] = p3;
    return true;
}

// Both faces have the same three corners in opposite winding. For each edge, the faces beyond s
// and beyond u are linked to each other, which closes the surface before the pair is deleted.
void HullGrower::FixBackToBack(HullTriangle* s, HullTriangle* u)
{
    for (int i = 0; i < 3; ++i) {
        const int a = s->vertices[(i + 1) % 3];
        const int b = s->vertices[(i + 2) % 3];
        NeighbourOf(s->Neighbour(a, b), b, a) = u->Neighbour(b, a);
        NeighbourOf(u->Neighbour(b, a), a, b) = s->Neighbour(a, b);
    }
    delete s;
    delete u;
}

// Replaces a face by three that join its edges to q. Their ids are predicted from the table size,
// so no other triangle may be created in between. In each new face q is vertex 0, hence
// neighbours[0] is the old face across the outer edge.
void HullGrower::Extrude(HullTriangle* t0, int q)
{
    const Int3 t = t0->vertices;
    const Int3 n = t0->neighbours;
    const int count = int(Triangles().size());
    HullTriangle* ta = new HullTriangle(q, t[1], t[2]);
    ta->neighbours = Int3{{n[0], count + 1, count + 2}};
    NeighbourOf(n[0], t[1], t[2]) = count;
    HullTriangle* tb = new HullTriangle(q, t[2], t[0]);
    tb->neighbours = Int3{{n[1], count + 2, count}};
    NeighbourOf(n[1], t[2], t[0]) = count + 1;
    HullTriangle* tc = new HullTriangle(q, t[0], t[1]);
    tc->neighbours = Int3{{n[2], count, count + 1}};
    NeighbourOf(n[2], t[0], t[1]) = count + 2;
    // A new face lying back to back with its neighbour: both go. A face
    // already removed by an earlier pair is skipped.
    const int ids[3] = {count, count + 1, count + 2};
    for (const int id : ids) {
        HullTriangle* created = TriangleAt(id);
        if (!created)
            continue;
        HullTriangle* across = TriangleAt(created->neighbours[0]);
        // If the face across the edge also contains q, it was extruded too and the edge lies
        // inside the region being replaced. Two adjacent faces give six new ones, of which one
        // pair cancels, leaving four around the outline.
        if (across && across->HasVertex(q))
            FixBackToBack(created, across);
    }
    delete t0;
}

// Returns the face whose farthest point rises highest above it, or null when no rise exceeds
// epsilon, which ends the growth.
HullTriangle* HullGrower::FindExtrudable(float epsilon) const
{
    HullTriangle* best = nullptr;
    for (HullTriangle* t : Triangles())
        if (t && (!best || best->rise < t->rise))
            best = t;
    return best && best->rise > epsilon ? best : nullptr;
}

// The first four triangles are linked by the fixed ids 0 to 3, which are right only if the table
// is empty on entry. After a false return, triangles may remain in the table for the caller to
// clear.
bool HullGrower::Grow(unsigned maxVertices)
{
    if (points.size() < 4)
        return false;
    long limit = maxVertices == 0 ? 1000000000L : long(maxVertices);
    V3d lo = points[0], hi = points[0];
    for (const V3d& p : points) {
        lo.Minimize(p);
        hi.Maximize(p);
    }
    // One thousandth of the bounding diagonal, so tolerances follow the size of the cloud: a unit
    // cube gives about 0.0017.
    const float epsilon = Magnitude(hi - lo) * 0.001f;

    int p[4];
    if (!FindSimplex(p))
        return false;
    // The mean of the four corners lies inside the hull, and later shows whether a face has been
    // flipped.
    const V3d centre = (points[p[0]] + points[p[1]] + points[p[2]] + points[p[3]]) / 4.0f;
    (new HullTriangle(p[2], p[3], p[1]))->neighbours = Int3{{2, 3, 1}};
    (new HullTriangle(p[3], p[2], p[0]))->neighbours = Int3{{3, 2, 0}};
    (new HullTriangle(p[0], p[1], p[3]))->neighbours = Int3{{0, 1, 3}};
    (new HullTriangle(p[1], p[0], p[2]))->neighbours = Int3{{1, 0, 2}};
    for (const int corner : p)
        extreme[corner] = 1;

    std::vector<HullTriangle*>& table = Triangles();
    for (HullTriangle* t : table) {
        const V3d n = NormalOf(*t);
        t->farthest = SupportStable(n);
        if (t->farthest < 0)
            return false;
        t->rise = V3d::Dot(n, points[t->farthest] - points[t->vertices[0]]);
    }

    // The starting corners count towards the limit: a maximum of 8 leaves four additions, and 4 or
    // less keeps the tetrahedron.
    limit -= 4;
    HullTriangle* te = nullptr;
    while (limit > 0 && (te = FindExtrudable(epsilon)) != nullptr) {
        const int q = te->farthest;
        extreme[q] = 1;
        // Replaces each face that q can see. Extrude appends to the table and may move its
        // storage, so the loop goes by index; running downwards, it does not visit the faces it
        // adds.
        for (std::size_t j = table.size(); j-- > 0;) {
            if (table[j] && IsAbove(table[j]->vertices, points[q], 0.01f * epsilon))
                Extrude(table[j], q);
        }
        // Flipped or sliver faces around the new vertex are absorbed into
        // their neighbour.
        for (std::size_t j = table.size(); j-- > 0;) {
            HullTriangle* t = table[j];
            if (!t)
                continue;
            // New faces are at the end of the table, so the first live face without q marks the
            // end of this round's work.
            if (!t->HasVertex(q))
                break;
            const Int3& c = t->vertices;
            const float sliver =
                Magnitude(V3d::Cross(points[c[1]] - points[c[0]], points[c[2]] - points[c[1]]));
            // The centre above a face means the face is turned inwards. The sliver test compares
            // twice the face's area with a tenth of epsilon squared.
            if (IsAbove(c, centre, 0.01f * epsilon) || sliver < epsilon * epsilon * 0.1f) {
                HullTriangle* neighbour = TriangleAt(t->neighbours[0]);
                if (!neighbour || neighbour->HasVertex(q))
                    continue;
                Extrude(neighbour, q);
                // The extrusion has added and removed faces, so the check starts again from the
                // newest one.
                j = table.size();
            }
        }
        for (std::size_t j = table.size(); j-- > 0;) {
            HullTriangle* t = table[j];
            if (!t)
                continue;
            // Faces made in this round still have farthest at -1. The scan stops at the first
            // face, counted from the end, that already has a point assigned.
            if (t->farthest >= 0)
                break;
            const V3d n = NormalOf(*t);
            t->farthest = SupportStable(n);
            if (t->farthest < 0)
                return false;
            // A point already on the hull must not be added twice. The face keeps a rise of 0, so
            // FindExtrudable passes over it.
            if (extreme[t->farthest])
                t->farthest = -1;
            else
                t->rise = V3d::Dot(n, points[t->farthest] - points[t->vertices[0]]);
        }
        --limit;
    }
    return true;
}

// Deletes every triangle left in the table and empties it.
void ClearTriangles()
{
    std::vector<HullTriangle*>& table = Triangles();
    // Each destructor clears its own slot but leaves the table's size alone, so the loop reaches
    // every entry. Deleting an empty slot does nothing.
    for (std::size_t i = 0; i < table.size(); ++i)
        delete table[i];
    table.clear();
}

V3d ReadPoint(const ConvexHullDesc& desc, std::uint32_t i)
{
    float xyz[3];
    // The stride is in bytes and the coordinates are copied out, so records may be unaligned or
    // carry other data after the position.
    std::memcpy(xyz, reinterpret_cast<const char*>(desc.vertices) + std::size_t(i) * desc.vertexStride, sizeof xyz);
    return V3d(xyz[0], xyz[1], xyz[2]);
}

void Bounds(const std::vector<V3d>& points, V3d& lo, V3d& hi)
{
    // Starting inside out lets the first point set both corners; with no points the bounds stay
    // inverted.
    lo = V3d(FLT_MAX, FLT_MAX, FLT_MAX);
    hi = V3d(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const V3d& p : points) {
        lo.Minimize(p);
        hi.Maximize(p);
    }
}

// Eight corners around the centre, each extent spanned on both sides.
// Extents failing the test are widened from the smallest one that passes.
void MakeBox(const V3d& centre, V3d extents, bool strict, std::vector<V3d>& out)
{
    const float e = 0.000001f;
    // A strict test rejects an extent exactly equal to e, the other accepts it.
    auto passes = [&](float d) { return strict ? d > e : d >= e; };
    float smallest = FLT_MAX;
    for (int i = 0; i < 3; ++i)
        if (passes(extents[i]) && extents[i] < smallest)
            smallest = extents[i];
    if (smallest == FLT_MAX) {
        extents = V3d(0.01f, 0.01f, 0.01f);
    } else {
        for (int i = 0; i < 3; ++i)
            if (extents[i] < e)
                extents[i] = smallest * 0.05f;
    }
    const float x1 = centre.x - extents.x, x2 = centre.x + extents.x;
    const float y1 = centre.y - extents.y, y2 = centre.y + extents.y;
    const float z1 = centre.z - extents.z, z2 = centre.z + extents.z;
    out = {V3d(x1, y1, z1), V3d(x2, y1, z1), V3d(x2, y2, z1), V3d(x1, y2, z1),
           V3d(x1, y1, z2), V3d(x2, y1, z2), V3d(x2, y2, z2), V3d(x1, y2, z2)};
}

// Normalised, near-duplicates merged, a flat or tiny cloud replaced by a box.
bool CleanPoints(const ConvexHullDesc& desc, std::vector<V3d>& cleaned, V3d& scale)
{
    const float e = 0.000001f;
    const std::uint32_t n = desc.vertexCount;
    if (n == 0 || !desc.vertices)
        return false;
    scale = V3d(1, 1, 1);
    cleaned.clear();
    V3d lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (std::uint32_t i = 0; i < n; ++i) {
        const V3d p = ReadPoint(desc, i);
        lo.Minimize(p);
        hi.Maximize(p);
    }
    const V3d d = hi - lo;
    V3d centre = lo + d * 0.5f;
    // This box is in the original units, and scale stays 1 so that the caller's later
    // multiplication leaves it unchanged.
    if (d.x < e || d.y < e || d.z < e || n < 3) {
        MakeBox(centre, d, true, cleaned);
        return true;
    }
    scale = d;
    centre.DivideComponents(d);
    // Each axis now has length 1, so the tolerance is a fraction of the cloud's range: 0.001
    // merges points within 0.2 on an axis that spans 200.
    const float tolerance = desc.normalEpsilon;
    for (std::uint32_t i = 0; i < n; ++i) {
        const V3d p = ComponentQuotient(ReadPoint(desc, i), d);
        bool absorbed = false;
        for (V3d& q : cleaned) {
            if (std::fabs(p.x - q.x) < tolerance && std::fabs(p.y - q.y) < tolerance &&
                std::fabs(p.z - q.z) < tolerance) {
                // Of two merged points the one farther from the centre is kept, so that merging
                // pulls the outline in as little as possible.
                if (V3d::SquaredDistance(p, centre) > V3d::SquaredDistance(q, centre))
                    q = p;
                absorbed = true;
                break;
            }
        }
        if (!absorbed)
            cleaned.push_back(p);
    }
    // Merging can flatten the cloud, so the extents are tested again. A box made here is in
    // normalised units, and the caller's scaling restores its size.
    Bounds(cleaned, lo, hi);
    const V3d extents = hi - lo;
    if (extents.x < e || extents.y < e || extents.z < e || cleaned.size() < 3)
        MakeBox(lo + extents * 0.5f, extents, false, cleaned);
    return true;
}

} // namespace

// Returns 0 on success and 1 on failure, in which case result is left untouched. On success its
// pointers are overwritten without being freed, so an earlier result has to be released first.
int ConvexHullBuilder::CreateConvexHull(const ConvexHullDesc& desc, ConvexHullResult& result)
{
    std::vector<V3d> points;
    points.reserve(desc.vertexCount < 8 ? 8 : desc.vertexCount);
    V3d scale;
    if (!CleanPoints(desc, points, scale))
        return 1;
    // Undoes the normalisation before the hull grows, so that normals and distances are measured
    // in the original proportions.
    for (V3d& p : points)
        p.MultiplyComponents(scale);

    {
        HullGrower grower(points);
        if (!grower.Grow(desc.maxVertices)) {
            ClearTriangles();
            return 1;
        }
    }

    std::vector<std::uint32_t> indices;
    std::vector<HullTriangle*>& table = Triangles();
    for (std::size_t i = 0; i < table.size(); ++i) {
        HullTriangle* t = table[i];
        if (!t)
            continue;
        for (int k = 0; k < 3; ++k)
            indices.push_back(std::uint32_t(t->vertices[k]));
        delete t;
    }
    // Emptying the table makes ids start at 0 again for the next build.
    table.clear();

    // Vertices renumbered in order of first use.
    std::vector<int> renumbered(points.size(), -1);
    std::vector<V3d> used;
    // Indices 7, 2, 7, 5 become 0, 1, 0, 2 and points 7, 2, 5 are kept. Points that no face uses
    // are dropped.
    for (std::uint32_t& index : indices) {
        int& number = renumbered[index];
        if (number < 0) {
            number = int(used.size());
            used.push_back(points[index]);
        }
        index = std::uint32_t(number);
    }

    result.polygons = false;
    result.outputVertexCount = std::uint32_t(used.size());
    result.outputVertices = new float[used.size() * 3];
    for (std::size_t i = 0; i < used.size(); ++i) {
        result.outputVertices[3 * i + 0] = used[i].x;
        result.outputVertices[3 * i + 1] = used[i].y;
        result.outputVertices[3 * i + 2] = used[i].z;
    }
    result.indexCount = std::uint32_t(indices.size());
    result.faceCount = result.indexCount / 3;
    result.indices = new std::uint32_t[indices.size()];
    // An empty vector's data may be null, which memcpy must never be given.
    std::copy(indices.begin(), indices.end(), result.indices);
    return 0;
}

// Takes arrays allocated by CreateConvexHull. The pointers are nulled afterwards, so a second call
// has no effect.
void ConvexHullBuilder::ReleaseResult(ConvexHullResult& result)
{
    delete[] result.outputVertices;
    delete[] result.indices;
    result.outputVertices = nullptr;
    result.indices = nullptr;
    result.outputVertexCount = 0;
    result.faceCount = 0;
    result.indexCount = 0;
}

} // namespace SPM
