// The shipped client's frame on the measuring levels (deliverable/Levels/
// Boxes*.lvl): 1000 boxes, 5000 boxes, and 1000 in view with 4000 behind
// the camera (what culling saves). The client runs unlimited (every loop
// turn draws) and times its own frames (GameEngine:GetFrameTimes); the rows
// give the loop thread's CPU a frame on the memory back end (SDL's dummy
// driver) against 4 ms a 1000 elements, and, when an X display is there,
// the frame through OpenGL (Mesa) against plain-boxes-gl, a plain SDL2 + GL
// program drawing the same frame, run right after the client on the same
// cores: the wall time's ratio against 1.2 (the loop CPU's ratio, bound 1.5,
// is the counter cpu_ratio). Two rows pair levels on the memory back end:
// the cost an element linear from 1000 to 5000, and what culled boxes cost.
//   LUMEN_FRAME_BENCH_SECONDS  seconds timed a run (default 8)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

struct Figures
{
    bool ok = false;
    std::string problem;
    double frames = 0, meanMs = 0, cpuMeanMs = 0, p99Ms = 0;
};

std::string MakeTempDir()
{
    char pattern[] = "/tmp/lumen-frame-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

// "frames N mean M ... cpu-mean C ...": the value after a word.
double Read(const std::string& text, const std::string& word)
{
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == word) {
            double value = 0;
            in >> value;
            return value;
        }
    }
    return 0;
}

Figures RunClient(const std::string& level, bool opengl, int seconds)
{
    Figures figures;
    const std::string dir = MakeTempDir();
    if (dir.empty()) {
        figures.problem = "no temporary folder";
        return figures;
    }
    const std::string times = dir + "/times";
    {
        std::ofstream script(dir + "/frame.lua");
        script << "local started\n"
                  "local function Tick()\n"
                  "  if GameEngine:GetCurrentState() == GameEngine.States.Game then\n"
                  "    if not started then GameEngine:ResetFrameTimes() started = os.time()\n"
                  "    elseif os.time() - started >= "
               << seconds
               << " then\n"
                  "      local f = io.open(\""
               << times << ".part\", \"w\") f:write(GameEngine:GetFrameTimes()) f:close()\n"
               << "      os.rename(\"" << times << ".part\", \"" << times
               << "\") StartGame(\"Exit\") return\n"
                  "    end\n"
                  "  end\n"
                  "  GameEngine.RealTime:AddLuaCallback(Tick, 100)\n"
                  "end\n"
                  "GameEngine.RealTime:AddLuaCallback(Tick, 100)\n";
    }
    const std::string home = dir + "/home", runtime = dir + "/runtime";
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    std::vector<std::string> args = {LUMEN_CLIENT_PATH,
                                     std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE,
                                     "--render-api",
                                     "d3d9",
                                     "--window",
                                     "--width",
                                     "1280",
                                     "--height",
                                     "720",
                                     "--nomenu",
                                     "--firstlevel=" + level,
                                     "--maxfps=0",
                                     "--idle-maxfps=0",
                                     "--run-script-at-start",
                                     dir + "/frame.lua"};
    const std::string log = dir + "/client.log";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(LUMEN_DELIVERABLE_DIR) != 0)
            _exit(126);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("SDL_VIDEODRIVER", opengl ? "x11" : "dummy", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        unsetenv("Brisk_D3D9_BACKEND");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        figures.problem = std::string("fork failed: ") + std::strerror(errno);
        return figures;
    }
    // Generous for a loaded machine: the start, the level's loading and the
    // timed seconds.
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 180);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > ceiling) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            figures.problem = "the client gave no frame times within " + std::to_string(seconds + 180) +
                              " s (log: " + log + ")";
            return figures;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::ifstream in(times);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        figures.problem = "the client ended without frame times (log: " + log + ")";
        return figures;
    }
    figures.frames = Read(text.str(), "frames");
    figures.meanMs = Read(text.str(), "mean");
    figures.cpuMeanMs = Read(text.str(), "cpu-mean");
    figures.p99Ms = Read(text.str(), "p99");
    figures.ok = figures.frames > 0;
    if (!figures.ok)
        figures.problem = "no frame timed (log: " + log + ")";
    else
        std::system(("rm -rf '" + dir + "'").c_str());
    return figures;
}

// The plain program's figures for the same frame, the same seconds.
Figures RunPlain(int elements, int seconds)
{
    Figures figures;
    const std::string command = std::string("'") + LUMEN_PLAIN_GL_PATH + "' " + std::to_string(elements) + " " +
                                std::to_string(seconds) + " 2>&1";
    FILE* const pipe = popen(command.c_str(), "r");
    if (!pipe) {
        figures.problem = "plain-boxes-gl could not be started";
        return figures;
    }
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe))
        text += chunk;
    const int status = pclose(pipe);
    figures.frames = Read(text, "frames");
    figures.meanMs = Read(text, "mean");
    figures.cpuMeanMs = Read(text, "cpu-mean");
    figures.ok = status == 0 && figures.frames > 0;
    if (!figures.ok)
        figures.problem = "plain-boxes-gl gave no frames: " + text;
    return figures;
}

void ClientFrame(benchmark::State& state, const char* level, int elements, bool opengl)
{
    if (opengl && !std::getenv("DISPLAY")) {
        state.SkipWithError("no X display: the OpenGL rows need one");
        return;
    }
    const char* secondsText = std::getenv("LUMEN_FRAME_BENCH_SECONDS");
    const int seconds = secondsText ? std::max(1, std::atoi(secondsText)) : 8;
    Figures figures, plain;
    for (auto _ : state) {
        figures = RunClient(level, opengl, seconds);
        if (!figures.ok) {
            state.SkipWithError(figures.problem.c_str());
            return;
        }
        if (opengl) {
            plain = RunPlain(elements, seconds);
            if (!plain.ok) {
                state.SkipWithError(plain.problem.c_str());
                return;
            }
        }
        state.SetIterationTime((opengl ? figures.meanMs : figures.cpuMeanMs) / 1000.0);
    }
    state.counters["elements"] = elements;
    state.counters["frames"] = figures.frames;
    state.counters["frame_ms"] = figures.meanMs;
    state.counters["frame_cpu_ms"] = figures.cpuMeanMs;
    state.counters["cpu_us_per_element"] = figures.cpuMeanMs * 1000.0 / elements;
    // Linear in the elements: the bound of 1000 elements times the thousands.
    const double thousands = elements / 1000.0;
    if (opengl) {
        state.counters["plain_frame_ms"] = plain.meanMs;
        state.counters["plain_cpu_ms"] = plain.cpuMeanMs;
        state.counters["cpu_ratio"] = plain.cpuMeanMs > 0 ? figures.cpuMeanMs / plain.cpuMeanMs : 0;
        state.counters["ratio"] = plain.meanMs > 0 ? figures.meanMs / plain.meanMs : 0;
        state.counters["max_ratio"] = 1.2;
        state.SetLabel("plain-boxes-gl's frame (cpu_ratio: its loop CPU, bound 1.5)");
        return;
    } else {
        state.counters["ratio"] = figures.cpuMeanMs / (4.0 * thousands);
        state.SetLabel("4 ms of CPU a frame a 1000 elements");
    }
    state.counters["max_ratio"] = 1.0;
}

// The memory back end's cost linear in the elements: the loop CPU an element
// of the 5000-box level over that of the 1000-box level, bound 1.3; and what
// culled boxes cost: the 4000 behind the camera's extra CPU over the 4000
// drawn ones' (the 5000-box level's extra over the 1000-box level), bound
// 0.15. The levels run in turn in each repetition, on the same cores.
void MemoryScaling(benchmark::State& state, bool culled)
{
    const char* secondsText = std::getenv("LUMEN_FRAME_BENCH_SECONDS");
    const int seconds = secondsText ? std::max(1, std::atoi(secondsText)) : 8;
    Figures small, large, behind;
    for (auto _ : state) {
        small = RunClient("Boxes", false, seconds);
        large = small.ok ? RunClient("Boxes5000", false, seconds) : small;
        behind = culled && large.ok ? RunClient("BoxesBehind", false, seconds) : large;
        for (const Figures* f : {&small, &large, &behind}) {
            if (!f->ok) {
                state.SkipWithError(f->problem.c_str());
                return;
            }
        }
        state.SetIterationTime(large.cpuMeanMs / 1000.0);
    }
    state.counters["cpu_ms_1000"] = small.cpuMeanMs;
    state.counters["cpu_ms_5000"] = large.cpuMeanMs;
    if (culled) {
        state.counters["cpu_ms_1000_plus_4000_behind"] = behind.cpuMeanMs;
        const double drawn = large.cpuMeanMs - small.cpuMeanMs;
        state.counters["ratio"] = drawn > 0 ? (behind.cpuMeanMs - small.cpuMeanMs) / drawn : 1e9;
        state.counters["max_ratio"] = 0.15;
        state.SetLabel("4000 drawn boxes' CPU (behind the camera over drawn)");
    } else {
        state.counters["ratio"] = small.cpuMeanMs > 0 ? (large.cpuMeanMs / 5000) / (small.cpuMeanMs / 1000) : 1e9;
        state.counters["max_ratio"] = 1.3;
        state.SetLabel("1000 boxes' CPU an element (5000 over 1000)");
    }
}

} // namespace

// One run each: a run is a whole client start and seconds of frames.
BENCHMARK_CAPTURE(ClientFrame, Memory1000, "Boxes", 1000, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClientFrame, Memory5000, "Boxes5000", 5000, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClientFrame, Memory1000Plus4000Behind, "BoxesBehind", 5000, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemoryScaling, MemoryLinearInElements, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemoryScaling, MemoryCulledBoxes, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClientFrame, OpenGL1000, "Boxes", 1000, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClientFrame, OpenGL5000, "Boxes5000", 5000, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
