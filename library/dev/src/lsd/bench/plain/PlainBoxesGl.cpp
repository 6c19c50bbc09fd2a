// plain-boxes-gl BOXES SECONDS: the baseline of the client-frame benchmark's
// OpenGL rows. A plain SDL2 + OpenGL 2.1 program drawing what the client's
// frame draws on the measuring levels (Boxes: 1000, Boxes5000: 5000): the
// floor and the sample box at each of the level's places, one draw a box
// from a static buffer of position, normal and colour, lit by one white
// directional light over a 0.3 ambient, vertex colours as the material, depth
// test and back faces culled, into a 1280 x 720 window with no swap wait.
// Over them the city's interface, as the client draws it on these levels:
// eleven blended 2D draws from one dynamic buffer, text from a 2048 x 2048
// font texture and untextured panels in turn (kHud below).
// Prints the figures as the client's frame times do: "frames N mean M cpu-mean C".
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Vertex
{
    float x, y, z, nx, ny, nz;
    uint32_t colour; // 0xAARRGGBB, read as BGRA bytes
};

void AddFace(std::vector<Vertex>& out, const float n[3], const float up[3], float half, float depth,
             uint32_t colour)
{
    const float side[3] = {up[1] * n[2] - up[2] * n[1], up[2] * n[0] - up[0] * n[2], up[0] * n[1] - up[1] * n[0]};
    float corners[4][3];
    for (int i = 0; i < 3; ++i) {
        const float mid = n[i] * depth;
        corners[0][i] = mid - side[i] * half + up[i] * half;
        corners[1][i] = mid + side[i] * half + up[i] * half;
        corners[2][i] = mid - side[i] * half - up[i] * half;
        corners[3][i] = mid + side[i] * half - up[i] * half;
    }
    for (const int c : {0, 2, 1, 2, 3, 1})
        out.push_back({corners[c][0], corners[c][1], corners[c][2], n[0], n[1], n[2], colour});
}

// The interface's vertices, as the client's 2D quads: placed in window
// pixels, a colour and a texture place.
struct HudVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The client's interface on the measuring levels, draw by draw: a line of
// text (glyph quads from the font texture) or panels (untextured quads), in
// the client's order: the title, the map's button and its name, the bag's,
// the sports', the money, the chat's ground, field and button, the quest,
// the talents' button, and the chat button's name.
struct HudRect
{
    int x, y, w, h;
    uint32_t colour;
};
struct HudDraw
{
    bool text;
    int x, y, glyphs;
    uint32_t colour;
    std::vector<HudRect> panels;
};
const HudDraw kHud[] = {
    {true, 10, 4, 16, 0xFFFFFFFFu, {}},
    {false, 0, 0, 0, 0, {{80, 52, 160, 48, 0xFF2060D0u}}},
    {true, 146, 69, 3, 0xFFFFFFFFu, {}},
    {false, 0, 0, 0, 0, {{1052, 106, 140, 36, 0xFF806040u}}},
    {true, 1100, 117, 6, 0xFFFFFFFFu, {}},
    {false, 0, 0, 0, 0, {{1052, 146, 140, 36, 0xFF30A040u}}},
    {true, 977, 10, 7, 0xFFF0C060u, {}},
    {false, 0, 0, 0, 0, {{8, 562, 480, 150, 0xFF204030u}, {12, 674, 384, 32, 0xFFF0F0F0u}, {402, 674, 82, 32, 0xFF2060D0u}}},
    {true, 977, 42, 18, 0xFFFFFFFFu, {}},
    {false, 0, 0, 0, 0, {{1052, 186, 140, 36, 0xFF6040A0u}}},
    {true, 420, 683, 3, 0xFFFFFFFFu, {}},
};

void AddQuad(std::vector<HudVertex>& out, float x, float y, float w, float h, uint32_t colour, float u, float v,
             float du, float dv)
{
    out.push_back({x, y, 0, colour, u, v});
    out.push_back({x + w, y, 0, colour, u + du, v});
    out.push_back({x, y + h, 0, colour, u, v + dv});
    out.push_back({x + w, y + h, 0, colour, u + du, v + dv});
}

double Ms(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Column-major, as glLoadMatrixf takes it.
void Multiply(const float a[16], const float b[16], float out[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
}

} // namespace

int main(int argc, char** argv)
{
    const int boxes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 8.0;
    if ((boxes != 1000 && boxes != 5000) || seconds <= 0) {
        std::fprintf(stderr, "usage: plain-boxes-gl 1000|5000 SECONDS\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain-boxes-gl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("plain-boxes-gl", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "plain-boxes-gl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    auto genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(SDL_GL_GetProcAddress("glGenBuffers"));
    auto bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(SDL_GL_GetProcAddress("glBindBuffer"));
    auto bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(SDL_GL_GetProcAddress("glBufferData"));
    auto bufferSubData = reinterpret_cast<PFNGLBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glBufferSubData"));
    auto blendFuncSeparate =
        reinterpret_cast<PFNGLBLENDFUNCSEPARATEPROC>(SDL_GL_GetProcAddress("glBlendFuncSeparate"));

    const float faces[6][2][3] = {{{0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                                  {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}};
    std::vector<Vertex> box, floor;
    for (const auto& face : faces)
        AddFace(box, face[0], face[1], 50.0f, 50.0f, 0xFFC83228u);
    AddFace(floor, faces[3][0], faces[3][1], 1500.0f, 0.0f, 0xFF3CA03Cu);
    // The interface's quads, each draw's after the other's.
    std::vector<HudVertex> hud;
    std::vector<std::size_t> hudFirst;
    for (const HudDraw& draw : kHud) {
        hudFirst.push_back(hud.size());
        for (int g = 0; g < draw.glyphs; ++g)
            AddQuad(hud, float(draw.x + 8 * g), float(draw.y), 7, 13, draw.colour, float(g % 64) / 64.0f, 0,
                    7.0f / 2048, 13.0f / 2048);
        for (const HudRect& r : draw.panels)
            AddQuad(hud, float(r.x), float(r.y), float(r.w), float(r.h), r.colour, 0, 0, 0, 0);
    }
    hudFirst.push_back(hud.size());
    std::vector<uint16_t> quadIndices;
    for (uint16_t q = 0; q < 64; ++q)
        for (const int corner : {0, 1, 2, 2, 1, 3})
            quadIndices.push_back(uint16_t(q * 4 + corner));
    // The font texture: glyph cells of 32 x 32 with their coverage as alpha.
    std::vector<uint32_t> font(2048 * 2048);
    for (std::size_t i = 0; i < font.size(); ++i)
        font[i] = ((i % 32) > 4 && (i / 2048) % 32 > 6 && ((i ^ (i / 2048)) & 4)) ? 0xFFFFFFFFu : 0x00FFFFFFu;
    GLuint fontTexture = 0;
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, font.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    GLuint buffers[4];
    genBuffers(4, buffers);
    bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(box.size() * sizeof(Vertex)), box.data(), GL_STATIC_DRAW);
    bindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(floor.size() * sizeof(Vertex)), floor.data(), GL_STATIC_DRAW);
    bindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(hud.size() * sizeof(HudVertex)), nullptr, GL_DYNAMIC_DRAW);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
    bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices.size() * sizeof(uint16_t)), quadIndices.data(),
               GL_STATIC_DRAW);

    // The levels' grids: 20 units apart from (-90, 10, -90), z fastest.
    std::vector<float> places;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < boxes / 100; ++z)
                places.insert(places.end(), {-90.0f + 20 * x, 10.0f + 20 * y, -90.0f + 20 * z});

    // The level camera: at (0, 100, -1000) looking along +z, 60 degrees
    // high at the window's shape, clipped at 100 and 2500.
    glViewport(0, 0, 1280, 720);
    glMatrixMode(GL_PROJECTION);
    const double n = 100, f = 2500, t = n * std::tan(30.0 * M_PI / 180.0), r = t * 1280.0 / 720.0;
    glLoadIdentity();
    glFrustum(-r, r, -t, t, n, f);
    glMatrixMode(GL_MODELVIEW);
    const float view[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, -100, -1000, 1};
    glLoadMatrixf(view);
    const float hudProjection[16] = {2.0f / 1280, 0, 0, 0, 0, -2.0f / 720, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    double perspective[16];
    glGetDoublev(GL_PROJECTION_MATRIX, perspective);
    const GLfloat towardsLight[4] = {0, 1, -1, 0}, white[4] = {1, 1, 1, 1}, ambient[4] = {0.3f, 0.3f, 0.3f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, towardsLight);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    const auto point = [&](GLuint buffer) {
        bindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
        glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(12));
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(24));
    };
    double frames = -1, wallSum = 0, cpuSum = 0, lastWall = 0, lastCpu = 0;
    const double end = Ms(CLOCK_MONOTONIC) + seconds * 1000.0;
    for (bool running = true; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            running = running && event.type != SDL_QUIT;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        point(buffers[1]);
        glLoadMatrixf(view);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(floor.size()));
        point(buffers[0]);
        for (std::size_t i = 0; i < places.size(); i += 3) {
            const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, places[i], places[i + 1], places[i + 2], 1};
            float modelView[16];
            Multiply(view, world, modelView);
            glLoadMatrixf(modelView);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(box.size()));
        }
        // The interface: blended, in window pixels, each draw's quads written
        // into the dynamic buffer before it, the font texture on for text.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(hudProjection);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        bindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glVertexPointer(3, GL_FLOAT, sizeof(HudVertex), reinterpret_cast<const void*>(0));
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(HudVertex), reinterpret_cast<const void*>(12));
        glTexCoordPointer(2, GL_FLOAT, sizeof(HudVertex), reinterpret_cast<const void*>(16));
        for (std::size_t d = 0; d + 1 < hudFirst.size(); ++d) {
            const std::size_t first = hudFirst[d], count = hudFirst[d + 1] - first;
            bufferSubData(GL_ARRAY_BUFFER, GLintptr(first * sizeof(HudVertex)), GLsizeiptr(count * sizeof(HudVertex)),
                          &hud[first]);
            if (kHud[d].text)
                glEnable(GL_TEXTURE_2D);
            else
                glDisable(GL_TEXTURE_2D);
            glDrawElements(GL_TRIANGLES, GLsizei(count / 4 * 6), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(first / 4 * 6 * sizeof(uint16_t)));
        }
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(perspective);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_BLEND);
        glEnable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        SDL_GL_SwapWindow(window);
        const double wall = Ms(CLOCK_MONOTONIC), cpu = Ms(CLOCK_THREAD_CPUTIME_ID);
        if (frames >= 0) {
            wallSum += wall - lastWall;
            cpuSum += cpu - lastCpu;
        }
        ++frames;
        lastWall = wall;
        lastCpu = cpu;
        running = running && wall < end;
    }
    std::printf("frames %.0f mean %.3f cpu-mean %.3f\n", frames, frames > 0 ? wallSum / frames : 0.0,
                frames > 0 ? cpuSum / frames : 0.0);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
