// plain-boxes-gl BOXES SECONDS: the baseline of the client-frame benchmark's
// OpenGL rows. A plain SDL2 + OpenGL 2.1 program drawing what the client's
// frame draws on the measuring levels (Boxes: 1000, Boxes5000: 5000): the
// floor and the sample box at each of the level's places, one draw a box
// from a static buffer of position, normal and colour, lit by one white
// directional light over a 0.3 ambient, vertex colours as the material, depth
// test and back faces culled, into a 1280 x 720 window with no swap wait.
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

    const float faces[6][2][3] = {{{0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                                  {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}};
    std::vector<Vertex> box, floor;
    for (const auto& face : faces)
        AddFace(box, face[0], face[1], 50.0f, 50.0f, 0xFFC83228u);
    AddFace(floor, faces[3][0], faces[3][1], 1500.0f, 0.0f, 0xFF3CA03Cu);
    GLuint buffers[2];
    genBuffers(2, buffers);
    bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(box.size() * sizeof(Vertex)), box.data(), GL_STATIC_DRAW);
    bindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(floor.size() * sizeof(Vertex)), floor.data(), GL_STATIC_DRAW);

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
