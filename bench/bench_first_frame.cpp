// Start to first frame in a real window: wall time of a launch of the game that quits on its first
// frame, with the fullscreen setting on (the default), off, and overridden by --windowed, beside
// the floor of a launch of a minimal SDL2 program that opens a window and presents one frame, and of
// the same program drawing what the game's first frame draws. Target: every launch within 1.3 times
// the minimal window. Needs a display: run it under
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench_first_frame
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// With `textured`, the frame also holds what the game's first frame draws: a blended black quad
// over the stage and one small blended picture (the version line), so the graphics driver builds
// the same kinds of shaders.
int minimal_window(bool fullscreen, bool textured)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                         (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!w) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (textured) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        const SDL_FRect stage{0, 0, 1280, 720};
        SDL_RenderFillRectF(r, &stage);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 149, 21, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return 1;
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 160));
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
        if (!t) return 1;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        const SDL_FRect at{1100, 690, 149, 21};
        SDL_RenderCopyExF(r, t, nullptr, &at, 0, nullptr, SDL_FLIP_NONE);
        SDL_DestroyTexture(t);
    }
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

fs::path self_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A home of its own with the fullscreen setting as given and a script that quits at once.
struct Home {
    fs::path dir;
    explicit Home(const char* fullscreen)
    {
        char pattern[] = "/tmp/encore_first_frame_XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directories(dir / ".local/share/Encore");
        fs::create_directories(dir / "Documents");
        std::ofstream(dir / ".local/share/Encore/settings.cfg") << "[video]\nfullscreen=" << fullscreen << "\n";
        std::ofstream(dir / "quit.txt") << "quit\n";
    }
    ~Home() { fs::remove_all(dir); }
};

double launch(const std::vector<std::string>& args, const fs::path& home)
{
    std::vector<std::string> env_text = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                         "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                         "XDG_CACHE_HOME=" + (home / ".cache").string(), "SDL_AUDIODRIVER=dummy"};
    if (const char* d = std::getenv("DISPLAY")) env_text.push_back(std::string("DISPLAY=") + d);
    if (const char* x = std::getenv("XAUTHORITY")) env_text.push_back(std::string("XAUTHORITY=") + x);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ok = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data()) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&quiet);
    return ok ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

enum class Launch { Game, Floor, TexturedFloor };

void run(benchmark::State& state, const char* fullscreen, bool windowed_flag, Launch what)
{
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display: run under xvfb-run");
    Home home(fullscreen);
    std::vector<std::string> args;
    if (what != Launch::Game) {
        args = {(self_dir() / "bench_first_frame").string(),
                std::string("--minimal-window") + (what == Launch::TexturedFloor ? "=textured" : "") +
                    (std::string(fullscreen) == "true" ? "=fullscreen" : "")};
    } else {
        args = {(self_dir() / "encore").string(), "--script", (home.dir / "quit.txt").string()};
        if (windowed_flag) args.push_back("--windowed");
    }
    for (auto _ : state) {
        const double s = launch(args, home.dir);
        if (s < 0) return state.SkipWithError("the launch failed");
        state.SetIterationTime(s);
    }
}

void BM_Floor_MinimalSdlWindow(benchmark::State& s) { run(s, "false", false, Launch::Floor); }
void BM_Floor_MinimalSdlWindowDrawingAPicture(benchmark::State& s) { run(s, "false", false, Launch::TexturedFloor); }
void BM_Floor_MinimalSdlFullscreenWindow(benchmark::State& s) { run(s, "true", false, Launch::Floor); }
void BM_FirstFrame_FullscreenSetting(benchmark::State& s) { run(s, "true", false, Launch::Game); }
void BM_FirstFrame_WindowedSetting(benchmark::State& s) { run(s, "false", false, Launch::Game); }
void BM_FirstFrame_WindowedFlag(benchmark::State& s) { run(s, "true", true, Launch::Game); }

#define ENCORE_LAUNCH_BENCH(name)                                                                                      \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7)->Repetitions(3)
ENCORE_LAUNCH_BENCH(BM_Floor_MinimalSdlWindow);
ENCORE_LAUNCH_BENCH(BM_Floor_MinimalSdlWindowDrawingAPicture);
ENCORE_LAUNCH_BENCH(BM_Floor_MinimalSdlFullscreenWindow);
ENCORE_LAUNCH_BENCH(BM_FirstFrame_FullscreenSetting);
ENCORE_LAUNCH_BENCH(BM_FirstFrame_WindowedSetting);
ENCORE_LAUNCH_BENCH(BM_FirstFrame_WindowedFlag);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]).starts_with("--minimal-window")) {
        const std::string mode = argv[1];
        return minimal_window(mode.ends_with("=fullscreen"), mode.find("=textured") != std::string::npos);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
