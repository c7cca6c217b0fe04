// The keyboard keys the player chose for the six lanes and the pause: stored in the settings by
// their SDL names, applied to the input actions, and changed one at a time so that no two of
// them ever share a key (the key taken from another slot hands that slot the old one).
#pragma once

#include <SDL.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Input;
class Translation;
}  // namespace engine
class Config;

namespace key_bindings {

struct Slot {
    const char* id;       // "n1" to "n6", "pause"
    const char* action;   // the input action the key raises
    const char* setting;  // the key of section "controls"
    SDL_Scancode fallback;
};
constexpr int kSlots = 7;
using Keys = std::array<SDL_Scancode, kSlots>;

const std::array<Slot, kSlots>& slots();
// The slot's index, or -1.
int slot_index(std::string_view id);
Keys defaults();

// Keys that keep their own meaning everywhere (back, accept, the fullscreen key): never bound.
bool is_reserved(SDL_Scancode key);
// The name stored in the settings, and the key of a stored name (none for an unknown name).
std::string key_name(SDL_Scancode key);
std::optional<SDL_Scancode> key_from_name(std::string_view name);
// The short name a button icon shows: a letter as it is, longer names cut to fit the plate.
std::string key_label(SDL_Scancode key);
// The same in the player's language for the common keys named by the message table ("Espacio",
// "Mayús izq.", arrows); other keys keep their short SDL name.
std::string key_label(SDL_Scancode key, const engine::Translation& tr);

// The keys the message table names, with the message of each.
struct NamedKey {
    SDL_Scancode key;
    const char* message;
};
const std::vector<NamedKey>& named_keys();

// Gives the slot the key. A slot that held the key takes the slot's old one, so none is lost.
// False, and nothing changes, for a reserved or unknown key or a slot out of range.
bool assign(Keys& keys, int slot, SDL_Scancode key);

// The stored keys. A missing, unknown or reserved name, or a key an earlier slot already holds,
// gives the slot its default key, or the first default no other slot holds.
Keys load(const Config& config);
void store(Config& config, const Keys& keys);
// Each slot's action is raised by its key alone; gamepad buttons are left as they are.
void apply(engine::Input& input, const Keys& keys);

}  // namespace key_bindings
