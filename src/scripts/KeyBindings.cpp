/*
 * Maps the player's keys to input actions through one table, slots(), whose order is also the
 * index order of every Keys array. load turns the stored names into keys and repairs bad or
 * repeated ones, assign changes one slot in memory, store writes the names back, and apply hands
 * the keys to the input actions. assign neither saves nor applies, so a caller that wants both
 * must call store and apply afterwards.
 */
#include "scripts/KeyBindings.hpp"

#include "engine/Console.hpp"
#include "engine/Input.hpp"
#include "engine/Translation.hpp"
#include "engine/ui/Utf8.hpp"
#include "scripts/Config.hpp"

#include <algorithm>

namespace key_bindings {

const std::array<Slot, kSlots>& slots()
{
    // The pause of a live is the menu's select action, which nothing else uses.
    static const std::array<Slot, kSlots> table = {{
        {"n1", "n1", "key_n1", SDL_SCANCODE_S},
        {"n2", "n2", "key_n2", SDL_SCANCODE_D},
        {"n3", "n3", "key_n3", SDL_SCANCODE_F},
        {"n4", "n4", "key_n4", SDL_SCANCODE_J},
        {"n5", "n5", "key_n5", SDL_SCANCODE_K},
        {"n6", "n6", "key_n6", SDL_SCANCODE_L},
        {"pause", "ui_select", "key_pause", SDL_SCANCODE_TAB},
    }};
    return table;
}

int slot_index(std::string_view id)
{
    for (int i = 0; i < kSlots; ++i)
        if (id == slots()[i].id) return i;
    return -1;
}

Keys defaults()
{
    Keys k{};
    for (int i = 0; i < kSlots; ++i) k[i] = slots()[i].fallback;
    return k;
}

bool is_reserved(SDL_Scancode key)
{
    switch (key) {
    case SDL_SCANCODE_UNKNOWN:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_F11: return true;
    // Values outside SDL's table count as reserved too, so assign turns them down before it asks
    // SDL for their name.
    default: return key < 0 || key >= SDL_NUM_SCANCODES;
    }
}

std::string key_name(SDL_Scancode key)
{
    const char* n = SDL_GetScancodeName(key);
    return n ? n : "";
}

std::optional<SDL_Scancode> key_from_name(std::string_view name)
{
    if (name.empty()) return std::nullopt;
    SDL_Scancode sc = SDL_GetScancodeFromName(std::string(name).c_str());
    // SDL answers an unknown name with SDL_SCANCODE_UNKNOWN, which becomes an empty result here so
    // that callers have one failure case to test.
    if (sc == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return sc;
}

std::string key_label(SDL_Scancode key)
{
    std::string n = key_name(key);
    // Replaces a prefix only. The trailing space in each pattern matters: "Left Shift" becomes
    // "LShift", while the arrow key named just "Left" stays whole.
    auto shorten = [&](std::string_view from, std::string_view to) {
        if (n.rfind(from, 0) == 0) n = std::string(to) + n.substr(from.size());
    };
    shorten("Left ", "L");
    shorten("Right ", "R");
    shorten("Keypad ", "KP");
    n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
    // Counted in characters, not bytes, so the cut cannot split a multi-byte letter. "Keypad
    // Enter" is "KPEnter" by now and ends as "KPEnte".
    if (engine::utf8_count(n, n.size()) > 6) n = n.substr(0, engine::utf8_offset(n, 6));
    return n.empty() ? "?" : n;
}

const std::vector<NamedKey>& named_keys()
{
    static const std::vector<NamedKey> table = {
        {SDL_SCANCODE_SPACE, "KEY_SPACE"},
        {SDL_SCANCODE_RETURN, "KEY_RETURN"},
        {SDL_SCANCODE_KP_ENTER, "KEY_KP_ENTER"},
        {SDL_SCANCODE_BACKSPACE, "KEY_BACKSPACE"},
        {SDL_SCANCODE_TAB, "KEY_TAB"},
        {SDL_SCANCODE_ESCAPE, "KEY_ESCAPE"},
        {SDL_SCANCODE_LSHIFT, "KEY_LSHIFT"},
        {SDL_SCANCODE_RSHIFT, "KEY_RSHIFT"},
        {SDL_SCANCODE_LCTRL, "KEY_LCTRL"},
        {SDL_SCANCODE_RCTRL, "KEY_RCTRL"},
        {SDL_SCANCODE_LALT, "KEY_LALT"},
        {SDL_SCANCODE_RALT, "KEY_RALT"},
        {SDL_SCANCODE_UP, "KEY_UP"},
        {SDL_SCANCODE_DOWN, "KEY_DOWN"},
        {SDL_SCANCODE_LEFT, "KEY_LEFT"},
        {SDL_SCANCODE_RIGHT, "KEY_RIGHT"},
        {SDL_SCANCODE_DELETE, "KEY_DELETE"},
        {SDL_SCANCODE_INSERT, "KEY_INSERT"},
        {SDL_SCANCODE_HOME, "KEY_HOME"},
        {SDL_SCANCODE_END, "KEY_END"},
        {SDL_SCANCODE_PAGEUP, "KEY_PAGEUP"},
        {SDL_SCANCODE_PAGEDOWN, "KEY_PAGEDOWN"},
        {SDL_SCANCODE_CAPSLOCK, "KEY_CAPSLOCK"},
    };
    return table;
}

std::string key_label(SDL_Scancode key, const engine::Translation& tr)
{
    // A key whose message is absent from the table falls through to the short SDL name instead of
    // showing a raw message key.
    for (const NamedKey& k : named_keys())
        if (k.key == key && tr.has(k.message)) return tr.tr(k.message);
    return key_label(key);
}

bool assign(Keys& keys, int slot, SDL_Scancode key)
{
    // A key without an SDL name is refused because the settings store keys by name, so it could
    // not be read back.
    if (slot < 0 || slot >= kSlots || is_reserved(key) || SDL_GetScancodeName(key)[0] == '\0') return false;
    const SDL_Scancode old = keys[slot];
    // With n1 on S and n2 on D, giving D to n1 moves n2 to S. If the slot already holds the key,
    // old equals key and nothing changes.
    for (auto& k : keys)
        if (k == key) k = old;
    keys[slot] = key;
    return true;
}

Keys load(const Config& config)
{
    Keys keys{};
    std::array<bool, kSlots> set{};
    // Looks only at slots already filled in this pass; the others still hold zero and must not
    // count as taken.
    auto taken = [&](SDL_Scancode k) {
        for (int i = 0; i < kSlots; ++i)
            if (set[i] && keys[i] == k) return true;
        return false;
    };
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = slots()[i];
        auto stored = key_from_name(config.get_string("controls", s.setting));
        if (stored && !is_reserved(*stored) && !taken(*stored)) {
            keys[i] = *stored;
            set[i] = true;
            continue;
        }
        engine::print_line(std::string("tecla invalida o repetida en config: controls/") + s.setting);
        SDL_Scancode pick = s.fallback;
        // At most six slots are filled here and the seven defaults all differ, so a free one is
        // always found. If n1 is stored as D and n2 has no valid name, n2 finds its default D
        // taken and gets S.
        if (taken(pick))
            for (const Slot& d : slots())
                if (!taken(d.fallback)) {
                    pick = d.fallback;
                    break;
                }
        keys[i] = pick;
        set[i] = true;
    }
    return keys;
}

void store(Config& config, const Keys& keys)
{
    for (int i = 0; i < kSlots; ++i) config.set_conf_value("controls", slots()[i].setting, key_name(keys[i]));
}

void apply(engine::Input& input, const Keys& keys)
{
    for (int i = 0; i < kSlots; ++i) input.set_keys(slots()[i].action, {keys[i]});
}

}  // namespace key_bindings
