// Adds any bytes as the controller mapping line of the settings file, through the input layer the
// game uses, with one (virtual) pad plugged in. When the line maps that pad, every button, axis
// and hat is pressed and released and the pad's events go through the game's input translation.
// Each run starts from SDL's own mappings: the game-controller layer is restarted between runs.
#include "engine/Input.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kAxes = 6, kButtons = 20, kHats = 1;

struct Pad {
    SDL_Joystick* joystick = nullptr;

    Pad()
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) std::abort();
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
        // The seeds that map this pad carry its GUID; this prints it for whoever writes them.
        if (std::getenv("ENCORE_FUZZ_PRINT_GUID")) {
            char guid[33];
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
            std::printf("%s\n", guid);
        }
    }
};

void set_everything(SDL_Joystick* j, bool on)
{
    for (int b = 0; b < kButtons; ++b) SDL_JoystickSetVirtualButton(j, b, on ? 1 : 0);
    for (int a = 0; a < kAxes; ++a) SDL_JoystickSetVirtualAxis(j, a, on ? (a % 2 ? -32768 : 32767) : 0);
    for (int h = 0; h < kHats; ++h) SDL_JoystickSetVirtualHat(j, h, on ? SDL_HAT_RIGHTUP : SDL_HAT_CENTERED);
}

void translate_pending(engine::Input& input, double time)
{
    std::vector<engine::InputEvent> out;
    input.begin_frame();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        input.translate(ev, time, out);
        for (const auto& e : out) input.record(e);
        out.clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Pad pad;
    const std::string line(reinterpret_cast<const char*>(data), size);

    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) std::abort();
    {
        engine::Input input;
        input.open_connected_gamepads();
        const int r = input.add_controller_mapping(line);
        if (r < -1 || r > 1) {
            std::fprintf(stderr, "SDL answered %d to a mapping line\n", r);
            std::abort();
        }
        if (input.gamepad_count() > 0) {
            // Two lane actions held by several controls each, as a player may bind them.
            const std::vector<std::pair<std::string, std::vector<SDL_GameControllerButton>>> lanes = {
                {"lane_a",
                 {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}},
                {"lane_b", {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_Y}}};
            for (const auto& [action, buttons] : lanes) {
                input.add_action(action);
                for (auto b : buttons) input.bind_button(action, b);
            }
            set_everything(pad.joystick, true);
            SDL_JoystickUpdate();
            translate_pending(input, 1.0);
            set_everything(pad.joystick, false);
            SDL_JoystickUpdate();
            translate_pending(input, 2.0);
            // Some mappings hold a button while the pad rests; no action may stay held beyond those.
            SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(pad.joystick));
            for (const auto& [action, buttons] : lanes) {
                bool held = false;
                for (auto b : buttons) held = held || (controller && SDL_GameControllerGetButton(controller, b));
                if (input.is_action_pressed(action) && !held) {
                    std::fprintf(stderr, "%s is still held after its controls were let go\n", action.c_str());
                    std::abort();
                }
            }
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return 0;
}
