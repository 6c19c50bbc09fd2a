/*
 * Clips convex volumes by planes, keeping the part behind each plane and closing the cut.
 * ClipByPlane hands each face to Plane::ClipFace, which trims the outline and reports where it
 * crossed the plane; the reported edges are then chained end to end into a cap face. The chaining
 * relies on neighbouring faces running their shared edge in opposite directions, so that one
 * face's exit point is the next one's entry. SetFromCorners sets up that winding and a cap
 * continues it, so clips can follow one another.
 */
#include "library/dev/src/spm/ConvexPolyhedron.h"

#include <cmath>
#include <utility>

namespace SPM {

namespace {

// The end point of the pair that sorts first (by x, then y, then z).
bool ComesFirst(const V3d& a, const V3d& b)
{
    // The greater coordinate wins: (2, 0, 0) comes before (1, 5, 5).
    if (a.x != b.x)
        return a.x > b.x;
    if (a.y != b.y)
        return a.y > b.y;
    return a.z > b.z;
}

std::vector<ClipEdge>& ScratchEdges()
{
    // Allocated once and not freed, so the list keeps its capacity from clip to clip.
    static std::vector<ClipEdge>* edges = new std::vector<ClipEdge>;
    return *edges;
}

bool IsWithinHundredth(const V3d& a, const V3d& b)
{
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f && std::fabs(a.z - b.z) < 0.01f;
}

} // namespace

Plane& Plane::SetFromPoints(const V3d& o, const V3d& p, const V3d& q)
{
    normal = V3d::Cross(p - o, q - o).NormalizeFast();
    distance = V3d::Dot(o, normal);
    return *this;
}

bool Plane::IntersectTowards(const V3d& start, const V3d& end, V3d& point) const
{
    const V3d dir = (end - start).NormalizeFast();
    const float den = V3d::Dot(normal, dir);
    if (std::fabs(den) <= 0.001f)
        return false;
    const float t = -(V3d::Dot(normal, start) - distance) / den;
    // dir has unit length, so t is a distance from start and its square can be compared without a
    // root.
    if (t < 0.0f || t * t > V3d::SquaredDistance(start, end))
        return false;
    point = start + dir * t;
    return true;
}

// Orders the end points first, so the result does not depend on which one is a. Two faces pass
// their shared edge in opposite directions and still get the same point, which ClipByPlane needs
// to join their cuts. On false, point keeps its value; ClipFace relies on that for its fallback.
bool Plane::IntersectSegment(const V3d& a, const V3d& b, V3d& point) const
{
    const bool aFirst = ComesFirst(a, b);
    const V3d& f = aFirst ? a : b;
    const V3d& g = aFirst ? b : a;
    const V3d d = f - g;
    const float den = V3d::Dot(normal, d);
    if (std::fabs(den) < 0.0001f)
        return false;
    // With g = (0, 0, 0), f = (4, 0, 0), normal (1, 0, 0) and distance 1, t is 1 / 4 and the point
    // (1, 0, 0).
    const float t = (distance - V3d::Dot(normal, g)) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = g + d * t;
    return true;
}

// Walks the outline once, emitting the end vertex of each edge that stays behind and a cut point
// at each crossing. The square (0,0) (2,0) (2,2) (0,2) cut at x = 1 becomes (1,0) (1,2) (0,2)
// (0,0), with exit (1,0) and entry (1,2). A face wholly in front ends up empty.
void Plane::ClipFace(ConvexFace& face, ClipEdge& edge) const
{
    const std::size_t n = face.vertices.size();
    if (n < 3)
        return;
    std::vector<bool> front(n);
    for (std::size_t i = 0; i < n; ++i)
        front[i] = IsInFront(face.vertices[i]);
    std::vector<V3d> kept;
    kept.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const V3d& vi = face.vertices[i];
        const V3d& vj = face.vertices[j];
        if (front[i] == front[j]) {
            if (!front[i])
                kept.push_back(vj);
            continue;
        }
        // An edge so short or flat that the crossing cannot be computed is cut
        // at its kept end rather than at an undefined point.
        V3d cut = front[i] ? vj : vi;
        IntersectSegment(vi, vj, cut);
        kept.push_back(cut);
        if (front[i]) {
            edge.entry = cut;
            edge.uncut = 0;
            edge.faceId = face.id;
            kept.push_back(vj);
        } else {
            edge.exit = cut;
        }
    }
    face.vertices = std::move(kept);
}

void ConvexFace::ComputeNormal()
{
    if (vertices.size() < 3)
        return;
    const V3d& a = vertices[0];
    const V3d& b = vertices[1];
    const V3d& c = vertices[2];
    normal = V3d::Cross(c - b, a - b);
}

int ConvexFace::FindVertex(const V3d& p) const
{
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (V3d::IsRelativelyEqual(vertices[i], p))
            return int(i);
    return -1;
}

void ConvexPolyhedron::SetFromCorners(const V3d c[8])
{
    // Each pair of neighbouring faces lists its shared edge in opposite directions, such as 3, 2
    // in the first face and 2, 3 in the fifth. Keep this when changing the table, or caps cannot
    // be chained.
    static const int order[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {2, 6, 5, 1},
                                    {4, 7, 3, 0}, {7, 6, 2, 3}, {1, 5, 4, 0}};
    faces.assign(6, ConvexFace());
    for (int f = 0; f < 6; ++f) {
        ConvexFace& face = faces[f];
        face.id = f;
        for (int k = 0; k < 4; ++k)
            face.vertices.push_back(c[order[f][k]]);
        face.ComputeNormal();
    }
}

void ConvexPolyhedron::ClipByPlane(const Plane& plane)
{
    if (faces.empty())
        return;
    std::vector<ClipEdge>& edges = ScratchEdges();
    edges.clear();
    for (ConvexFace& face : faces) {
        ClipEdge edge;
        plane.ClipFace(face, edge);
        if (!edge.uncut)
            edges.push_back(edge);
    }

    // Fewer than three cut edges enclose no area, so they get no cap.
    if (edges.size() >= 3) {
        ConvexFace cap;
        cap.id = std::int32_t(faces.size());
        cap.vertices.push_back(edges.back().entry);
        cap.vertices.push_back(edges.back().exit);
        for (;;) {
            edges.pop_back();
            if (edges.empty())
                break;
            const V3d last = cap.vertices.back();
            // The next edge starts where the last one ended; it is swapped to the back so that the
            // pop above removes it.
            for (std::size_t k = edges.size(); k-- > 0;) {
                if (V3d::IsRelativelyEqual(last, edges[k].entry)) {
                    std::swap(edges[k], edges.back());
                    break;
                }
            }
            cap.vertices.push_back(edges.back().exit);
        }
        // The last exit closes the loop on the first entry and would otherwise be stored twice.
        if (IsWithinHundredth(cap.vertices.back(), cap.vertices.front()))
            cap.vertices.pop_back();
        if (cap.vertices.size() >= 3)
            cap.ComputeNormal();
        else
            cap.normal = V3d(0.0f, 0.0f, 1.0f);
        faces.push_back(std::move(cap));
    }

    std::vector<ConvexFace> remaining;
    remaining.reserve(faces.size());
    for (ConvexFace& face : faces)
        if (!face.vertices.empty())
            remaining.push_back(std::move(face));
    faces = std::move(remaining);
}

// A lower bound is an upper bound on the negated axis: y >= min.y becomes -y <= -min.y.
void ConvexPolyhedron::ClipByBox(const V3d& max, const V3d& min)
{
    ClipByPlane(Plane(V3d(0, -1, 0), -min.y));
    ClipByPlane(Plane(V3d(0, 1, 0), max.y));
    ClipByPlane(Plane(V3d(-1, 0, 0), -min.x));
    ClipByPlane(Plane(V3d(1, 0, 0), max.x));
    ClipByPlane(Plane(V3d(0, 0, -1), -min.z));
    ClipByPlane(Plane(V3d(0, 0, 1), max.z));
}

void ConvexPolyhedron::GetVertices(std::vector<V3d>& out) const
{
    out.clear();
    std::size_t total = 0;
    for (const ConvexFace& face : faces)
        total += face.vertices.size();
    out.reserve(2 * total);
    for (const ConvexFace& face : faces)
        out.insert(out.end(), face.vertices.begin(), face.vertices.end());
}

} // namespace SPM
