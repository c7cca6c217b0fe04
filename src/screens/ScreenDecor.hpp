// What many screens lay under and over their contents: the stage picture with a shade over it,
// panels over the screen with a shade behind them that keeps touches from what lies under them,
// the panel of the player's star coins and stickers shown where they are spent, and the word on
// the picture of a song without a cover.
#pragma once

#include "engine/Drawables.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace engine {
class Renderer;
struct InputEvent;
}  // namespace engine

// The shade behind a panel: touches stop here, so nothing under the panel reacts.
class ModalShade : public engine::ColorRect {
public:
    using ColorRect::ColorRect;
    void input(engine::InputEvent& ev) override;
};

// Adds the stage picture ("Background", the whole screen) and a shade of `shade` over it ("Shade")
// as the next children of `parent`. Returns the shade.
engine::ColorRect* add_backdrop(engine::Node& parent, engine::Renderer& r, engine::Color shade);

// A panel over the whole screen, shown by making `root` visible: the focus stays inside it while
// it is shown, and its shade ("Shade") stops touches. The panel ("Panel") is at `position`.
struct ModalPanel {
    engine::Node* root;
    engine::NinePatch* panel;
};
ModalPanel add_modal_panel(engine::Node& parent, engine::Renderer& r, const std::string& name, engine::Vec2 size,
                           engine::Vec2 position);

// One holding on a balance panel: its icon at `at` and its count ("name") beside it, returned.
engine::Label* add_balance_count(engine::Node& parent, engine::Renderer& r, const std::string& name,
                                 const std::string& icon, engine::Vec2 at);

// The word written along the lower band of the picture shown for a song without a cover, whose
// picture at `at` is `size` large; the caller shows it with that picture only.
engine::Label* add_no_cover_word(engine::Node& parent, const std::string& word, engine::Vec2 at, engine::Vec2 size);

// The player's star coins and stickers on a panel at the top right ("Balance").
struct BalancePanel {
    engine::Label* coins;
    engine::Label* stickers;
    // Shows the balances held in the player record `player`.
    void show(const nlohmann::json& player) const;
};
BalancePanel add_balance_panel(engine::Node& parent, engine::Renderer& r);
