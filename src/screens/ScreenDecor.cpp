/*
 * Builds the parts that screens share around their own contents, and stops touches from passing
 * through an open panel. The add functions hang their nodes on the parent they are given and
 * return plain pointers to those the caller will show, hide or fill later. Shades are added after
 * the picture they darken and before the panel they lie behind.
 */
#include "screens/ScreenDecor.hpp"

#include "engine/Input.hpp"
#include "engine/Renderer.hpp"
#include "engine/ui/Control.hpp"
#include "scripts/PlayerRecord.hpp"

#include <algorithm>

using namespace engine;

void ModalShade::input(InputEvent& ev)
{
    // A hidden panel keeps its shade in the tree, so without this test the shade would go on
    // taking touches meant for the screen.
    if (!is_visible_in_tree()) return;
    if (ev.type == InputEvent::Type::TouchDown || ev.type == InputEvent::Type::TouchUp ||
        ev.type == InputEvent::Type::TouchMove)
        ev.handled = true;
}

ColorRect* add_backdrop(Node& parent, Renderer& r, Color shade)
{
    auto* bg = parent.add<Sprite>("Background", r.texture("assets/stage_bg.jpg"));
    bg->centered = false;
    bg->size = {1280, 720};
    return parent.add<ColorRect>("Shade", Vec2{1280, 720}, shade);
}

ModalPanel add_modal_panel(Node& parent, Renderer& r, const std::string& name, Vec2 size, Vec2 position)
{
    auto* root = parent.add<Node>(name);
    root->add_to_group(Control::kFocusScopeGroup);
    root->add<ModalShade>("Shade", Vec2{1280, 720}, Color{4, 4, 12, 200});
    auto* panel = root->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), size, 24);
    panel->position = position;
    return {root, panel};
}

Label* add_no_cover_word(Node& parent, const std::string& word, Vec2 at, Vec2 size)
{
    // For a 250 by 250 cover at 30, 30 the word gets size 22, starts at 45, 230 and may be 220
    // wide.
    auto* label = parent.add<Label>("NoCoverWord", word, std::max(10, int(size.y * 0.09f)));
    label->bold = true;
    label->align = Align::Center;
    label->position = {at.x + size.x * 0.06f, at.y + size.y * 0.8f};
    label->width = size.x * 0.88f;
    label->max_lines = 1;
    label->min_font_size = 7;
    return label;
}

Label* add_balance_count(Node& parent, Renderer& r, const std::string& name, const std::string& icon, Vec2 at)
{
    auto* sprite = parent.add<Sprite>(name + "Icon", r.texture(icon));
    sprite->centered = false;
    sprite->size = {44, 44};
    sprite->position = at;
    auto* label = parent.add<Label>(name, "", 28);
    label->bold = true;
    label->position = {at.x + 54, at.y + 4};
    // A large balance shrinks to stay on the panel, clear of the next count.
    label->width = 120;
    // On the balance panel the stickers' label starts at 230 + 54 = 284, so it ends at 404 at
    // most, inside the 420 of the panel.
    label->max_lines = 1;
    label->min_font_size = 16;
    return label;
}

BalancePanel add_balance_panel(Node& parent, Renderer& r)
{
    auto* panel = parent.add<NinePatch>("Balance", r.texture("assets/ui/panel.png"), Vec2{420, 72}, 24);
    panel->position = {836, 96};
    return {add_balance_count(*panel, r, "Coins", "assets/star_coin_icon.png", {20, 14}),
            add_balance_count(*panel, r, "Stickers", "assets/gacha_sticker.png", {230, 14})};
}
void BalancePanel::show(const Json& player) const
{
    coins->text = std::to_string(player_record::holding(player, player_record::Holding::StarCoins));
    stickers->text = std::to_string(player_record::holding(player, player_record::Holding::GachaStickers));
}
