// mdl-sample-models MODELS_DIR [Alpena|Sledra|Strida|Racqel|Golara|Hoopra]: writes the sample level's models,
// "bin/SampleBox.mdx" (a cube of side 100 about its origin),
// "bin/SampleFloor.mdx" (a square of side 3000 at height 0) and the city
// avatar's parts, standing on their origin and facing +z ("bin/Avatar*.mdx":
// legs, three shirts, a head with a nose, and that head under a red cap: the
// models of its doll's slots) and the city's noticeboard ("bin/CityBoard.mdx",
// a panel textured with Models/Textures/CityBoard.png), in the units of
// the cameras' default clip distances (100 to 2500), as binary model archives
// through the null display back end. Each is one vertex-coloured triangle
// list with normals, wound counter-clockwise as seen from outside (the scene
// culls clockwise faces), drawn lit by the fixed-function path. With a race
// sample's name it writes that sample's own models instead: its track (laid
// along +x, from x -1000 at the start to 1000 at the finish, the slopes going
// down), its markers and its competitors, facing +x. With "Racqel" it writes
// the tennis court's: its two players in their teams' colours, its ball and
// its shadow, its net and its lines, each about its origin. With a ball sport's
// name it writes that sport's court (the floor, its lines and its goals or
// baskets, in the court's own coordinates), its ball and the ball's shadow,
// and the avatar's parts with the two teams' shirts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace {

// XYZ | NORMAL | DIFFUSE: the layout the archive keeps as it is.
const uint32_t kFormat = 0x002u | 0x010u | 0x040u;

struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour; // 0xAARRGGBB
};

struct Face
{
    SPM::V3d normal, up;
};

// One face of half sizes (across, up) at the centre, as two triangles.
void AddFace(std::vector<Vertex>& vertices, const SPM::V3d& middle, const Face& face, float across, float up,
             uint32_t colour)
{
    const SPM::V3d side = SPM::V3d::Cross(face.up, face.normal) * across;
    const SPM::V3d high = face.up * up;
    const SPM::V3d corners[4] = {middle - side + high, middle + side + high, middle - side - high,
                                 middle + side - high};
    for (const int corner : {0, 2, 1, 2, 3, 1}) {
        const SPM::V3d& p = corners[corner];
        vertices.push_back(Vertex{p.x, p.y, p.z, face.normal.x, face.normal.y, face.normal.z, colour});
    }
}

// A box of half sizes h about the centre along the right-handed unit axes
// ax, ay, az (h.x along ax...), faces outward.
void AddBox(std::vector<Vertex>& vertices, const SPM::V3d& centre, const SPM::V3d& h, const SPM::V3d& ax,
            const SPM::V3d& ay, const SPM::V3d& az, uint32_t colour)
{
    // 0 - v, not -v: no negative zeros, so that the world-aligned boxes'
    // bytes stay as they were.
    const SPM::V3d none(0, 0, 0);
    const struct
    {
        SPM::V3d normal, up;
        float across, high, depth;
    } faces[6] = {{none - az, ay, h.x, h.y, h.z}, {az, ay, h.x, h.y, h.z},
                  {none - ax, ay, h.z, h.y, h.x}, {ax, ay, h.z, h.y, h.x},
                  {ay, az, h.x, h.z, h.y},        {none - ay, az, h.x, h.z, h.y}};
    for (const auto& face : faces)
        AddFace(vertices, centre + face.normal * face.depth, Face{face.normal, face.up}, face.across, face.high, colour);
}

// A box of half sizes h about the centre, along the world's axes.
void AddBox(std::vector<Vertex>& vertices, const SPM::V3d& centre, const SPM::V3d& h, uint32_t colour)
{
    AddBox(vertices, centre, h, SPM::V3d(1, 0, 0), SPM::V3d(0, 1, 0), SPM::V3d(0, 0, 1), colour);
}

// A sphere of the radius about the centre, of 8 bands and 12 sectors.
void AddSphere(std::vector<Vertex>& vertices, const SPM::V3d& centre, float radius, uint32_t colour)
{
    const int bands = 8, sectors = 12;
    const float pi = 3.14159265f;
    const auto at = [&](int band, int sector) {
        const float theta = pi * float(band) / float(bands), phi = 2.0f * pi * float(sector) / float(sectors);
        return SPM::V3d(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    for (int band = 0; band < bands; ++band)
        for (int sector = 0; sector < sectors; ++sector) {
            const SPM::V3d n[4] = {at(band, sector), at(band + 1, sector), at(band, sector + 1),
                                   at(band + 1, sector + 1)};
            // Counter-clockwise seen from outside.
            for (const int corner : {0, 2, 1, 1, 2, 3}) {
                const SPM::V3d p = centre + n[corner] * radius;
                vertices.push_back(Vertex{p.x, p.y, p.z, n[corner].x, n[corner].y, n[corner].z, colour});
            }
        }
}

// A ring of `pieces` small boxes of the thickness about the centre, flat
// (in the x-z plane) or upright (in the x-y plane).
void AddRing(std::vector<Vertex>& vertices, const SPM::V3d& centre, float radius, float thickness, int pieces,
             bool flat, uint32_t colour)
{
    const float step = 2.0f * 3.14159265f / float(pieces);
    // Each piece lies along the circle's tangent at its middle; its centre
    // line reaches the next piece's (the circumscribed polygon's corner), and
    // half the thickness more closes the corner's outer notch.
    const float half = radius * std::tan(step / 2.0f) + thickness / 2.0f;
    for (int i = 0; i < pieces; ++i) {
        const float a = step * float(i), c = std::cos(a), s = std::sin(a);
        if (flat) {
            const SPM::V3d out(c, 0, s), along(-s, 0, c);
            AddBox(vertices, centre + out * radius, SPM::V3d(thickness / 2, thickness / 2, half), out,
                   SPM::V3d(0, 1, 0), along, colour);
        } else {
            const SPM::V3d out(c, s, 0), along(-s, c, 0);
            AddBox(vertices, centre + out * radius, SPM::V3d(thickness / 2, half, thickness / 2), out, along,
                   SPM::V3d(0, 0, 1), colour);
        }
    }
}

// Turns the vertices about the z axis by `radians` (positive: +x tilts up),
// normals alike: a flat piece laid on a slope.
void TiltAboutZ(std::vector<Vertex>& vertices, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    for (Vertex& v : vertices) {
        const float x = v.x * c - v.y * s, y = v.x * s + v.y * c;
        const float nx = v.nx * c - v.ny * s, ny = v.nx * s + v.ny * c;
        v.x = x;
        v.y = y;
        v.nx = nx;
        v.ny = ny;
    }
}

void Recolour(std::vector<Vertex>& vertices, uint32_t colour)
{
    for (Vertex& v : vertices)
        v.colour = colour;
}

// The second racer's colour in every race sample.
const uint32_t kYellow = 0xFFE6C81Eu;

// The vertices with one colour replaced by another.
std::vector<Vertex> Swapped(std::vector<Vertex> vertices, uint32_t from, uint32_t to)
{
    for (Vertex& v : vertices)
        if (v.colour == from)
            v.colour = to;
    return vertices;
}

struct NamedModel
{
    const char* name;
    std::vector<Vertex> vertices;
    SPM::V3d centre;
    float radius;
};

// The avatar's parts, 190 high: the slots of its doll (the city's, and the
// ball sports' players, whose teams wear the blue and the red shirt).
std::vector<NamedModel> AvatarParts()
{
    const SPM::V3d middle(0, 95, 0);
    std::vector<Vertex> legs;
    AddBox(legs, SPM::V3d(-16, 45, 0), SPM::V3d(12, 45, 12), 0xFF283C78u);
    AddBox(legs, SPM::V3d(16, 45, 0), SPM::V3d(12, 45, 12), 0xFF283C78u);
    std::vector<Vertex> blueShirt;
    AddBox(blueShirt, SPM::V3d(0, 120, 0), SPM::V3d(32, 30, 16), 0xFF3278DCu);
    AddBox(blueShirt, SPM::V3d(-40, 118, 0), SPM::V3d(8, 28, 8), 0xFF3278DCu);
    AddBox(blueShirt, SPM::V3d(40, 118, 0), SPM::V3d(8, 28, 8), 0xFF3278DCu);
    const std::vector<Vertex> yellowShirt = Swapped(blueShirt, 0xFF3278DCu, kYellow);
    // The bag's green shirt.
    const std::vector<Vertex> greenShirt = Swapped(blueShirt, 0xFF3278DCu, 0xFF20B040u);
    const std::vector<Vertex> redShirt = Swapped(blueShirt, 0xFF3278DCu, 0xFFD22828u);
    std::vector<Vertex> head;
    AddBox(head, SPM::V3d(0, 170, 0), SPM::V3d(16, 20, 16), 0xFFF0BE96u);
    AddBox(head, SPM::V3d(0, 168, 19), SPM::V3d(4, 5, 3), 0xFFC88C64u);
    // The bag's red cap on the head: a crown over it and a peak ahead.
    std::vector<Vertex> cappedHead = head;
    AddBox(cappedHead, SPM::V3d(0, 186, 0), SPM::V3d(18, 8, 18), 0xFFD02020u);
    AddBox(cappedHead, SPM::V3d(0, 180, 24), SPM::V3d(14, 2, 8), 0xFFD02020u);
    return {{"AvatarLegs", legs, middle, 110.0f},           {"AvatarShirtBlue", blueShirt, middle, 110.0f},
            {"AvatarShirtYellow", yellowShirt, middle, 110.0f}, {"AvatarShirtGreen", greenShirt, middle, 110.0f},
            {"AvatarShirtRed", redShirt, middle, 110.0f},     {"AvatarHead", head, middle, 110.0f},
            {"AvatarHeadCap", cappedHead, middle, 110.0f}};
}

// The tennis court's models: the players 50 wide and 170 high (red for the
// near team, blue for the far one), the yellow ball 14 across, and the unit
// boxes of side 100 the match scales into the net and the lines.
std::vector<NamedModel> TennisModels()
{
    std::vector<NamedModel> models;
    std::vector<Vertex> red;
    AddBox(red, SPM::V3d(0, 0, 0), SPM::V3d(25, 85, 25), 0xFFD22828u);
    models.push_back({"TennisPlayerRed", red, SPM::V3d(0, 0, 0), 92.0f});
    models.push_back({"TennisPlayerBlue", Swapped(red, 0xFFD22828u, 0xFF2850DCu), SPM::V3d(0, 0, 0), 92.0f});
    std::vector<Vertex> ball;
    AddBox(ball, SPM::V3d(0, 0, 0), SPM::V3d(7, 7, 7), 0xFFF0E628u);
    models.push_back({"TennisBall", ball, SPM::V3d(0, 0, 0), 13.0f});
    std::vector<Vertex> white;
    AddBox(white, SPM::V3d(0, 0, 0), SPM::V3d(50, 50, 50), 0xFFF0F0F0u);
    models.push_back({"TennisWhite", white, SPM::V3d(0, 0, 0), 87.0f});
    // The ball's shadow: a dark slab 18 across, just over the court's lines.
    std::vector<Vertex> shadow;
    AddBox(shadow, SPM::V3d(0, 1.5f, 0), SPM::V3d(9, 0.3f, 9), 0xFF1E2A1Eu);
    models.push_back({"TennisShadow", shadow, SPM::V3d(0, 1.5f, 0), 13.0f});
    return models;
}

// The race samples' models. The slopes drop 0.25 (ski) and 0.15 (bobsleigh)
// a unit along +x; the scripts place the competitors on the same lines.
std::vector<NamedModel> RaceModels(const std::string& sport)
{
    std::vector<NamedModel> models;
    if (sport == "Alpena") {
        std::vector<Vertex> slope;
        AddBox(slope, SPM::V3d(0, -10, 0), SPM::V3d(1100, 10, 500), 0xFFE6EBF0u);
        TiltAboutZ(slope, -std::atan(0.25f));
        models.push_back({"SkiSlope", slope, SPM::V3d(0, 0, 0), 1250.0f});
        std::vector<Vertex> gate;
        AddBox(gate, SPM::V3d(0, 70, 0), SPM::V3d(5, 70, 5), 0xFF1E3CD2u);
        AddBox(gate, SPM::V3d(0, 115, 25), SPM::V3d(2, 25, 25), 0xFF1E3CD2u);
        models.push_back({"SkiGate", gate, SPM::V3d(0, 70, 0), 80.0f});
        std::vector<Vertex> finish;
        AddBox(finish, SPM::V3d(0, 110, -420), SPM::V3d(10, 110, 10), 0xFF1E3CD2u);
        AddBox(finish, SPM::V3d(0, 110, 420), SPM::V3d(10, 110, 10), 0xFF1E3CD2u);
        AddBox(finish, SPM::V3d(0, 230, 0), SPM::V3d(10, 20, 430), 0xFF1E3CD2u);
        models.push_back({"SkiFinish", finish, SPM::V3d(0, 120, 0), 480.0f});
        std::vector<Vertex> skier;
        AddBox(skier, SPM::V3d(0, 3, -12), SPM::V3d(60, 3, 4), 0xFF202020u);
        AddBox(skier, SPM::V3d(0, 3, 12), SPM::V3d(60, 3, 4), 0xFF202020u);
        AddBox(skier, SPM::V3d(0, 45, 0), SPM::V3d(12, 40, 18), 0xFF283C78u);
        AddBox(skier, SPM::V3d(0, 115, 0), SPM::V3d(18, 30, 22), 0xFFD22828u);
        AddBox(skier, SPM::V3d(0, 160, 0), SPM::V3d(12, 14, 12), 0xFFF0BE96u);
        models.push_back({"Skier", skier, SPM::V3d(0, 90, 0), 100.0f});
        std::vector<Vertex> ghost = skier;
        Recolour(ghost, 0xFF32C850u);
        models.push_back({"GhostSkier", ghost, SPM::V3d(0, 90, 0), 100.0f});
        // The second racer of a race of two, in a yellow jacket.
        models.push_back({"SkierYellow", Swapped(skier, 0xFFD22828u, kYellow), SPM::V3d(0, 90, 0), 100.0f});
    } else if (sport == "Sledra") {
        std::vector<Vertex> track;
        AddBox(track, SPM::V3d(0, -10, 0), SPM::V3d(1100, 10, 220), 0xFF4682D2u);
        AddBox(track, SPM::V3d(0, 30, -230), SPM::V3d(1100, 40, 10), 0xFFDCE6F0u);
        AddBox(track, SPM::V3d(0, 30, 230), SPM::V3d(1100, 40, 10), 0xFFDCE6F0u);
        TiltAboutZ(track, -std::atan(0.15f));
        models.push_back({"IceTrack", track, SPM::V3d(0, 0, 0), 1150.0f});
        std::vector<Vertex> line;
        AddBox(line, SPM::V3d(0, 2, 0), SPM::V3d(10, 2, 220), 0xFF141414u);
        models.push_back({"FinishLine", line, SPM::V3d(0, 0, 0), 230.0f});
        std::vector<Vertex> sled;
        AddBox(sled, SPM::V3d(0, 4, -25), SPM::V3d(90, 4, 4), 0xFF303030u);
        AddBox(sled, SPM::V3d(0, 4, 25), SPM::V3d(90, 4, 4), 0xFF303030u);
        AddBox(sled, SPM::V3d(0, 30, 0), SPM::V3d(80, 22, 32), 0xFFD22828u);
        AddBox(sled, SPM::V3d(70, 24, 0), SPM::V3d(25, 16, 28), 0xFFD22828u);
        models.push_back({"Sled", sled, SPM::V3d(0, 30, 0), 110.0f});
        std::vector<Vertex> ghost = sled;
        Recolour(ghost, 0xFF32C850u);
        models.push_back({"GhostSled", ghost, SPM::V3d(0, 30, 0), 110.0f});
        // The second racer's sled of a race of two.
        models.push_back({"SledYellow", Swapped(sled, 0xFFD22828u, kYellow), SPM::V3d(0, 30, 0), 110.0f});
    } else if (sport == "Strida") {
        std::vector<Vertex> track;
        AddBox(track, SPM::V3d(0, -10, 0), SPM::V3d(1100, 10, 320), 0xFFB4463Cu);
        for (const float z : {-300.0f, 0.0f, 300.0f})
            AddBox(track, SPM::V3d(0, 1, z), SPM::V3d(1100, 1, 4), 0xFFF0F0F0u);
        models.push_back({"RunTrack", track, SPM::V3d(0, 0, 0), 1150.0f});
        std::vector<Vertex> line;
        AddBox(line, SPM::V3d(0, 2, 0), SPM::V3d(8, 2, 310), 0xFFF0F0F0u);
        models.push_back({"FinishLine", line, SPM::V3d(0, 0, 0), 320.0f});
        std::vector<Vertex> runner;
        AddBox(runner, SPM::V3d(0, 45, -12), SPM::V3d(10, 45, 10), 0xFF202020u);
        AddBox(runner, SPM::V3d(0, 45, 12), SPM::V3d(10, 45, 10), 0xFF202020u);
        AddBox(runner, SPM::V3d(0, 120, 0), SPM::V3d(16, 30, 30), 0xFF3278DCu);
        AddBox(runner, SPM::V3d(0, 168, 0), SPM::V3d(14, 16, 14), 0xFFF0BE96u);
        models.push_back({"RunnerBlue", runner, SPM::V3d(0, 95, 0), 110.0f});
        models.push_back({"RunnerYellow", Swapped(runner, 0xFF3278DCu, kYellow), SPM::V3d(0, 95, 0), 110.0f});
    } else if (sport == "Golara") {
        // The pitch: the zone x -600..600, z -300..700, its goals on the
        // lines z 700 (far) and -300 (near), the halfway line at z 200.
        const uint32_t grass = 0xFF2E9E3Cu, line = 0xFFF0F0F0u, post = 0xFFFFFFFFu, net = 0xFFB4B4B4u;
        std::vector<Vertex> pitch;
        // The grass reaches past the pitch to the camera's view's edges.
        AddBox(pitch, SPM::V3d(0, -5, 150), SPM::V3d(1100, 5, 900), grass);
        for (const float x : {-600.0f, 600.0f})
            AddBox(pitch, SPM::V3d(x, 0.5f, 200), SPM::V3d(5, 0.5f, 505), line);
        for (const float z : {-300.0f, 200.0f, 700.0f})
            AddBox(pitch, SPM::V3d(0, 0.5f, z), SPM::V3d(605, 0.5f, 5), line);
        AddRing(pitch, SPM::V3d(0, 0.5f, 200), 110, 8, 24, true, line);
        AddBox(pitch, SPM::V3d(0, 0.6f, 200), SPM::V3d(8, 0.6f, 8), line);
        // The goal areas: 220 either side of the middle, 100 deep.
        for (const float side : {1.0f, -1.0f}) {
            const float z = side > 0 ? 700.0f : -300.0f;
            AddBox(pitch, SPM::V3d(0, 0.5f, z - side * 100), SPM::V3d(225, 0.5f, 5), line);
            for (const float x : {-220.0f, 220.0f})
                AddBox(pitch, SPM::V3d(x, 0.5f, z - side * 50), SPM::V3d(5, 0.5f, 50), line);
            // Posts 150 either side, the crossbar at 200, the net 80 behind.
            for (const float x : {-150.0f, 150.0f}) {
                AddBox(pitch, SPM::V3d(x, 100, z), SPM::V3d(6, 100, 6), post);
                AddBox(pitch, SPM::V3d(x, 100, z + side * 80), SPM::V3d(2, 100, 2), net);
                AddBox(pitch, SPM::V3d(x, 200, z + side * 40), SPM::V3d(2, 2, 40), net);
                for (float y = 40; y < 200; y += 40)
                    AddBox(pitch, SPM::V3d(x, y, z + side * 40), SPM::V3d(1, 1, 40), net);
            }
            AddBox(pitch, SPM::V3d(0, 200, z), SPM::V3d(156, 6, 6), post);
            AddBox(pitch, SPM::V3d(0, 200, z + side * 80), SPM::V3d(150, 2, 2), net);
            for (float x = -120; x <= 120; x += 30)
                AddBox(pitch, SPM::V3d(x, 100, z + side * 80), SPM::V3d(1, 100, 1), net);
            for (float y = 40; y < 200; y += 40)
                AddBox(pitch, SPM::V3d(0, y, z + side * 80), SPM::V3d(150, 1, 1), net);
            for (float x = -120; x <= 120; x += 30)
                AddBox(pitch, SPM::V3d(x, 200, z + side * 40), SPM::V3d(1, 1, 40), net);
        }
        models.push_back({"SoccerPitch", pitch, SPM::V3d(0, 0, 150), 1430.0f});
        // A yellow ball: it stands out from the lines and the nets.
        std::vector<Vertex> ball;
        AddSphere(ball, SPM::V3d(0, 0, 0), 11, 0xFFF0D21Eu);
        models.push_back({"SoccerBallModel", ball, SPM::V3d(0, 0, 0), 12.0f});
    } else if (sport == "Hoopra") {
        // The court: the zone x -560..560, z -50..650; a basket at each end,
        // its ring of radius 23 at height 305 about x +-450, z 300, the board
        // 40 behind it, the centre line at x 0.
        const uint32_t wood = 0xFFC88C50u, line = 0xFFF0F0F0u, ring = 0xFFE0501Eu, board = 0xFFF5F5F5u,
                       net = 0xFFDCDCDCu, pole = 0xFF3C3C46u;
        std::vector<Vertex> court;
        // The hall's floor round the court, to the camera's view's edges.
        AddBox(court, SPM::V3d(0, -6, 250), SPM::V3d(1000, 5, 750), 0xFF6E6E78u);
        AddBox(court, SPM::V3d(0, -1, 300), SPM::V3d(650, 1, 420), wood);
        for (const float z : {-50.0f, 650.0f})
            AddBox(court, SPM::V3d(0, 0.5f, z), SPM::V3d(565, 0.5f, 5), line);
        for (const float x : {-560.0f, 0.0f, 560.0f})
            AddBox(court, SPM::V3d(x, 0.5f, 300), SPM::V3d(5, 0.5f, 355), line);
        AddRing(court, SPM::V3d(0, 0.5f, 300), 80, 8, 24, true, line);
        for (const float side : {1.0f, -1.0f}) {
            // The key: 160 wide, from the end line to the free-throw line.
            AddBox(court, SPM::V3d(side * 440, 0.5f, 220), SPM::V3d(120, 0.5f, 5), line);
            AddBox(court, SPM::V3d(side * 440, 0.5f, 380), SPM::V3d(120, 0.5f, 5), line);
            AddBox(court, SPM::V3d(side * 320, 0.5f, 300), SPM::V3d(5, 0.5f, 85), line);
            AddRing(court, SPM::V3d(side * 320, 0.5f, 300), 60, 6, 16, true, line);
            const SPM::V3d rim(side * 450, 305, 300);
            AddRing(court, rim, 23, 3, 16, true, ring);
            AddBox(court, SPM::V3d(side * 479, 305, 300), SPM::V3d(7, 1.5f, 3), ring);
            // The net hangs 40 under the ring, narrowing.
            for (int i = 0; i < 8; ++i) {
                const float a = 3.14159265f * float(i) / 4.0f;
                AddBox(court, rim + SPM::V3d(std::cos(a) * 18, -20, std::sin(a) * 18), SPM::V3d(1, 20, 1), net);
            }
            AddRing(court, rim + SPM::V3d(0, -20, 0), 18, 2, 12, true, net);
            AddRing(court, rim + SPM::V3d(0, -40, 0), 14, 2, 12, true, net);
            // The board, with the square over the ring, and its pole.
            AddBox(court, SPM::V3d(side * 490, 345, 300), SPM::V3d(3, 55, 90), board);
            AddBox(court, SPM::V3d(side * 487, 330, 300), SPM::V3d(1, 22, 30), ring);
            AddBox(court, SPM::V3d(side * 486, 330, 300), SPM::V3d(1, 19, 27), board);
            AddBox(court, SPM::V3d(side * 540, 170, 300), SPM::V3d(8, 170, 8), pole);
            AddBox(court, SPM::V3d(side * 515, 340, 300), SPM::V3d(25, 6, 6), pole);
        }
        models.push_back({"BasketCourt", court, SPM::V3d(0, 0, 250), 1260.0f});
        std::vector<Vertex> ball;
        AddSphere(ball, SPM::V3d(0, 0, 0), 12, 0xFFE6501Eu);
        models.push_back({"BasketBallModel", ball, SPM::V3d(0, 0, 0), 13.0f});
    }
    if (sport == "Golara" || sport == "Hoopra") {
        // The ball's shadow: a dark disc, drawn a tenth of its size.
        std::vector<Vertex> shadow;
        for (int i = 0; i < 16; ++i) {
            const float a0 = 2.0f * 3.14159265f * float(i) / 16.0f, a1 = 2.0f * 3.14159265f * float(i + 1) / 16.0f;
            const uint32_t dark = 0xFF1E1E1Eu;
            shadow.push_back(Vertex{0, 0, 0, 0, 1, 0, dark});
            shadow.push_back(Vertex{std::cos(a1) * 110, 0, std::sin(a1) * 110, 0, 1, 0, dark});
            shadow.push_back(Vertex{std::cos(a0) * 110, 0, std::sin(a0) * 110, 0, 1, 0, dark});
        }
        models.push_back({"BallShadowModel", shadow, SPM::V3d(0, 0, 0), 110.0f});
        for (NamedModel& part : AvatarParts())
            for (const char* worn : {"AvatarLegs", "AvatarShirtBlue", "AvatarShirtRed", "AvatarHead"})
                if (std::strcmp(part.name, worn) == 0)
                    models.push_back(std::move(part));
    }
    return models;
}

// XYZ | NORMAL | DIFFUSE | TEX1: a textured vertex.
const uint32_t kTexturedFormat = kFormat | 0x100u;

struct TexturedVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

template <class T>
T* Named(T* item, const std::string& name)
{
    item->SetKey(SYS::Symbol::FromString(name));
    return item;
}

// Every model names its shading effect (Models/Shaders/Lit.sha: the
// fixed-function stages, lit), so that no draw inherits the stages another
// one left; a textured one names its texture (sampler 0) as well.
struct Surface
{
    std::string effect = "Lit";
    std::string texture;
};

template <class V>
bool WriteModel(const std::string& path, const std::string& name, const std::vector<V>& vertices,
                const SPM::V3d& centre, float radius, uint32_t format = kFormat, const Surface& look = Surface())
{
    DPY::Mesh* const mesh = new DPY::Mesh;
    if (!mesh->Construct(DPY::PrimitiveType::eTriangleList, uint32_t(vertices.size()), 0, format)) {
        delete mesh;
        return false;
    }
    DPY::AbstractVertexBuffer* const buffer = mesh->GetVertexBuffer();
    void* const bits = buffer ? buffer->LockAll(0) : nullptr;
    if (!bits || buffer->GetByteSize() != vertices.size() * sizeof(V)) {
        delete mesh;
        return false;
    }
    std::memcpy(bits, vertices.data(), vertices.size() * sizeof(V));
    buffer->Unlock();

    MDL::DataArchive archive;
    MDL::RawMeshPtrData* const buffers = Named(new MDL::RawMeshPtrData(mesh), name + "Buffers");
    MDL::Geometry* const geometry = Named(new MDL::Geometry, name + "Geometry");
    geometry->SetBoundingVolume(new CLN::Sphere(centre, radius));
    MDL::SGGeometry* const group = Named(new MDL::SGGeometry, name + "Surface");
    group->buffers = buffers;
    group->primitiveCount = int32_t(vertices.size() / 3);
    const SYS::Symbol surface = SYS::Symbol::FromCString("surface");
    geometry->AddSubGeometry(surface, group);
    MDL::Shading* const shading = Named(new MDL::Shading, name + "Shading");
    MDL::Material& material = shading->GetMaterials()[surface];
    if (!look.effect.empty())
        material.SetShadingEffectByName(look.effect);
    if (!look.texture.empty()) {
        // The archive keeps the texture's name only: the game finds the file.
        DPY::TextureHandler& textures = DPY::CurrentRenderer()->GetTextureHandler();
        if (!textures.FindTexture(look.texture))
            textures.AddTexture(look.texture, DPY::Core::GetInstance()->CreateEmptyTexture(look.texture, 0));
        DPY::ShaderConstants* const constants = new DPY::ShaderConstants;
        constants->SetSamplerByName(look.texture, 0);
        material.SetShaderConstants(constants);
    }
    MDL::ModelDef* const model = Named(new MDL::ModelDef, name);
    model->GetGeometries()[SYS::Symbol::FromCString("main")] = geometry;
    model->GetShadings()[SYS::Symbol::FromCString("default")] = shading;
    model->SetDefaultGeometry(SYS::Symbol::FromCString("main"));
    model->SetDefaultShading(SYS::Symbol::FromCString("default"));
    for (MDL::ArchiveItem* const item :
         std::initializer_list<MDL::ArchiveItem*>{buffers, group, geometry, shading, model})
        archive.Insert(item);
    const bool written = archive.SaveArchive(path, false, false);
    delete model;
    return written;
}

} // namespace

const char* const kUsage = "usage: mdl-sample-models MODELS_DIR [Alpena|Sledra|Strida|Racqel|Golara|Hoopra]\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    if (argc != 2 && argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::NullRenderer* const renderer = new DPY::NullRenderer;
    core->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);

    // The colours the level check reads back.
    const uint32_t boxColour = 0xFFC83228u;
    const uint32_t floorColour = 0xFF3CA03Cu;
    const Face cube[6] = {{{0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                          {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}};
    std::vector<Vertex> box;
    for (const Face& face : cube)
        AddFace(box, face.normal * 50.0f, face, 50.0f, 50.0f, boxColour);
    std::vector<Vertex> floor;
    AddFace(floor, SPM::V3d(0, 0, 0), cube[3], 1500.0f, 1500.0f, floorColour);

    // The noticeboard: a panel 200 wide and 150 high, its lower edge 60 above
    // the ground, facing -z (the avatar walking +z sees it), on two posts; the
    // panel's texture is its only colour (white vertices).
    std::vector<TexturedVertex> board;
    {
        const float x0 = -100, x1 = 100, y0 = 60, y1 = 210;
        const TexturedVertex corners[4] = {{x0, y1, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                                           {x1, y1, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 0},
                                           {x0, y0, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 1},
                                           {x1, y0, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 1}};
        // Counter-clockwise seen from -z.
        for (const int corner : {0, 1, 2, 2, 1, 3})
            board.push_back(corners[corner]);
    }
    const std::string bin = std::string(argv[1]) + "/bin";
    SYS::CreateDirectories(bin);
    int status = 0;
    if (argc == 3) {
        const std::vector<NamedModel> models =
            std::string(argv[2]) == "Racqel" ? TennisModels() : RaceModels(argv[2]);
        if (models.empty()) {
            std::fprintf(stderr, "mdl-sample-models: no sample named %s\n", argv[2]);
            status = 2;
        }
        for (const NamedModel& model : models)
            if (!WriteModel(bin + "/" + model.name + ".mdx", model.name, model.vertices, model.centre, model.radius)) {
                std::fprintf(stderr, "mdl-sample-models: could not write %s in %s\n", model.name, bin.c_str());
                status = 1;
            }
        DPY::Core::ReleaseInstance();
        return status;
    }
    bool written = WriteModel(bin + "/SampleBox.mdx", "SampleBox", box, SPM::V3d(0, 0, 0), 87.0f) &&
                   WriteModel(bin + "/SampleFloor.mdx", "SampleFloor", floor, SPM::V3d(0, 0, 0), 2122.0f);
    // The city's avatar wears no red shirt.
    for (const NamedModel& part : AvatarParts())
        if (written && std::strcmp(part.name, "AvatarShirtRed") != 0)
            written = WriteModel(bin + "/" + part.name + ".mdx", part.name, part.vertices, part.centre, part.radius);
    if (!written || !WriteModel(bin + "/CityBoard.mdx", "CityBoard", board, SPM::V3d(0, 135, 0), 126.0f,
                                kTexturedFormat, Surface{"Lit", "CityBoard"})) {
        std::fprintf(stderr, "mdl-sample-models: could not write the models in %s\n", bin.c_str());
        status = 1;
    }
    DPY::Core::ReleaseInstance();
    return status;
}
