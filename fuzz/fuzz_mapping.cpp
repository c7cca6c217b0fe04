// Adds any bytes as the controller mapping line of the settings file, through the input layer the
// game uses, with one (virtual) pad plugged in. When the line maps that pad, every button, axis
// and hat is pressed and released and the pad's events go through the game's input translation,
// whose actions must follow what the buttons report.
// SDL forgets added mappings only when it quits, and starting it costs more than a run, so it is
// restarted every kRunsPerStart runs; each run first gives the pad the same plain mapping, so
// what a line does to the pad does not depend on the runs before it.
#include "engine/Input.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAxes = 6, kButtons = 20, kHats = 1;
constexpr int kRunsPerStart = 1024;
constexpr const char* kPlainMapping = "ff00c2f3091200000c0e000000007600,Encore Lane Pad,a:b0,b:b1,";

// Starts SDL with the pad plugged in.
struct Pad {
    SDL_Joystick* joystick = nullptr;

    Pad()
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        if (SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) std::abort();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = kAxes;
        desc.nbuttons = kButtons;
        desc.nhats = kHats;
        desc.vendor_id = 0x1209;
        desc.product_id = 0x0e0c;
        desc.name = "Encore Lane Pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        if (!joystick) std::abort();
    }
    ~Pad()
    {
        SDL_JoystickClose(joystick);
        SDL_Quit();
    }
    Pad(const Pad&) = delete;
    Pad& operator=(const Pad&) = delete;
};

void set_everything(SDL_Joystick* j, bool on)
{
    for (int b = 0; b < kButtons; ++b) SDL_JoystickSetVirtualButton(j, b, on ? 1 : 0);
    for (int a = 0; a < kAxes; ++a) SDL_JoystickSetVirtualAxis(j, a, on ? (a % 2 ? -32768 : 32767) : 0);
    for (int h = 0; h < kHats; ++h) SDL_JoystickSetVirtualHat(j, h, on ? SDL_HAT_RIGHTUP : SDL_HAT_CENTERED);
}

using Lanes = std::vector<std::pair<std::string, std::vector<SDL_GameControllerButton>>>;

// Hands the pad's events to the input layer and notes the last state each button reported.
void translate_pending(engine::Input& input, double time, std::map<int, bool>& button_down)
{
    std::vector<engine::InputEvent> out;
    input.begin_frame();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_CONTROLLERBUTTONDOWN || ev.type == SDL_CONTROLLERBUTTONUP)
            button_down[ev.cbutton.button] = ev.type == SDL_CONTROLLERBUTTONDOWN;
        input.translate(ev, time, out);
        for (const auto& e : out) input.record(e);
        out.clear();
    }
}

// An action is held exactly while one of its buttons last reported down, however often SDL
// repeats a report (two controls mapped to one button both report it).
void check_lanes(const engine::Input& input, const Lanes& lanes, const std::map<int, bool>& button_down,
                 const char* when)
{
    for (const auto& [action, buttons] : lanes) {
        bool down = false;
        for (auto b : buttons) {
            auto it = button_down.find(b);
            down = down || (it != button_down.end() && it->second);
        }
        if (input.is_action_pressed(action) != down) {
            std::fprintf(stderr, "%s is %s %s, while its buttons say otherwise\n", action.c_str(),
                         down ? "not held" : "held", when);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<Pad> pad;
    static int runs = 0;
    if (runs++ % kRunsPerStart == 0) {
        pad.reset();
        pad = std::make_unique<Pad>();
        // The seeds that map this pad carry its GUID; this prints it for whoever writes them.
        if (std::getenv("ENCORE_FUZZ_PRINT_GUID")) {
            char guid[33];
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad->joystick), guid, sizeof guid);
            std::printf("%s\n", guid);
        }
    }
    if (SDL_GameControllerAddMapping(kPlainMapping) < 0) std::abort();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const std::string line(reinterpret_cast<const char*>(data), size);

    engine::Input input;
    input.open_connected_gamepads();
    const int r = input.add_controller_mapping(line);
    if (r < -1 || r > 1) {
        std::fprintf(stderr, "SDL answered %d to a mapping line\n", r);
        std::abort();
    }
    if (input.gamepad_count() > 0) {
        // Two lane actions held by several controls each, as a player may bind them.
        const Lanes lanes = {
            {"lane_a",
             {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}},
            {"lane_b", {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_Y}}};
        for (const auto& [action, buttons] : lanes) {
            input.add_action(action);
            for (auto b : buttons) input.bind_button(action, b);
        }
        std::map<int, bool> button_down;
        set_everything(pad->joystick, true);
        SDL_JoystickUpdate();
        translate_pending(input, 1.0, button_down);
        check_lanes(input, lanes, button_down, "with every control pressed");
        set_everything(pad->joystick, false);
        SDL_JoystickUpdate();
        translate_pending(input, 2.0, button_down);
        check_lanes(input, lanes, button_down, "after every control was let go");
    }
    return 0;
}
