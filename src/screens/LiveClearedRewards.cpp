/*
 * Works out what a finished stage pays, shows it, and adds it to the player record. The
 * constructor gathers the band, judgements, score, difficulty, note speed and event and passes
 * them to compute, which takes its inputs as arguments apart from the card table. The result stays
 * in m_reward, and ready uses that one value both for the labels and for the payment, so what is
 * shown is what is paid. Because ready pays, running it twice on one screen would pay twice.
 * Button and key input both leave through go_on.
 */
#include "screens/LiveClearedRewards.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Config.hpp"
#include "scripts/Functions.hpp"
#include "scripts/SaveData.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace engine;

namespace {
std::string percent(const std::string& value) { return engine::format_placeholders("%s %%", {value}); }
}  // namespace

LiveClearedRewards::LiveClearedRewards(Game& game) : Screen(game, "LiveClearedRewards")
{
    const Json& p = game.vars.player;
    const Json& live = game.vars.live;
    const int perfect = int(live_record::judgement_count(live, 0));
    int ev = game.vars.current_event;
    // One branch is a temporary, so the whole expression is one too; binding it to a const
    // reference keeps it alive until the constructor ends. An event without an entry gets an empty
    // object and thus no member list.
    const Json& row = game.vars.story_events.contains(std::to_string(ev)) ? game.vars.story_events[std::to_string(ev)]
                                                                          : Json::object();
    // The speed the stage played at: the setting held to the registry's range, as the stage holds it.
    const double velocity = std::clamp(game.config->get_real("live", "notes_velocity"), game.vars.notes_velocity[0],
                                       game.vars.notes_velocity[1]);
    m_reward = compute(player_record::selected_band_cards(p), perfect, live_record::score(live),
                       player_record::selected_diff(p), velocity, ev, row);
}

int LiveClearedRewards::speed_bonus_for(double v)
{
    double raw = v / ((0.3 - 2.0) / 100.0) + 118.0;
    // The fraction is dropped before the comparison: 0.65 gives 79.76, which becomes 79 and
    // therefore no bonus. The last value that still earns one lies near 0.646.
    int bonus = int(std::trunc(raw));
    return bonus < 80 ? 0 : bonus;
}

LiveReward LiveClearedRewards::compute(const player_record::BandCards& band, int perfect, long long score, int diff,
                                       double velocity, int event, const Json& row)
{
    LiveReward r;
    // Integer division drops the remainder: 125 perfects give 20 coins, and a score of 51999 gives
    // 25 points.
    r.base_coins = perfect / 6;
    r.base_points = int(score / 2000);
    const OrderedJson& cards = Cards::cards();
    const Json members = row.contains("members_bonus") ? row["members_bonus"] : Json::array();
    const std::string attribute = row.value("attribute_bonus", std::string());
    for (const auto& slot : band) {
        // Empty slots and ids unknown to the card table are passed over, so the lookups below work
        // on an existing card.
        if (!slot || !cards.contains(*slot)) continue;
        const std::string& id = *slot;
        const auto& card = cards[id];
        const std::string member = card["name"].get<std::string>();
        // The loop stops at the first match, so a name listed twice in the event still counts the
        // card once.
        for (const auto& m : members)
            if (m.is_string() && m.get<std::string>() == member) {
                r.member_cards.push_back(id);
                break;
            }
        // Independent of the member check: a card that matches both goes into both lists and adds
        // 10 percent twice.
        if (card["attribute"].get<std::string>() == attribute) r.attribute_cards.push_back(id);
    }
    r.member_bonus = 10 * int(r.member_cards.size());
    r.attribute_bonus = 10 * int(r.attribute_cards.size());
    static const int percents[4] = {10, 30, 50, 100};
    // Keeps the index inside the four percentages; a difficulty of 7 is treated as 3 and one of -1
    // as 0.
    int d = std::clamp(diff, 0, 3);
    r.difficulty_key = Functions::difficulty_key(d);
    r.difficulty_bonus = percents[d];
    r.speed_bonus = speed_bonus_for(velocity);
    // The parts are added, not multiplied. Two member cards, one attribute card, difficulty 2 and
    // velocity 0.6 make 20 + 10 + 50 + 82 = 162 percent.
    r.total_bonus = r.member_bonus + r.attribute_bonus + r.difficulty_bonus + r.speed_bonus;
    // Without an event the total is zeroed and the bonus amounts are never computed, though the
    // separate percentages above stay filled in. ready hides their panels in that case.
    if (event == 0) {
        r.total_bonus = 0;
        return r;
    }
    // Rounds to the nearest whole number, halves away from zero. At 162 percent, 20 base coins
    // give 32.4 and so 32, while 25 base points give 40.5 and so 41.
    r.bonus_coins = int(std::lround(double(r.base_coins) * double(r.total_bonus) / 100.0));
    r.bonus_points = int(std::lround(double(r.base_points) * double(r.total_bonus) / 100.0));
    return r;
}

void LiveClearedRewards::ready()
{
    Game& g = game();
    Renderer& rd = g.app.renderer();
    const LiveReward& r = m_reward;
    bool event = g.vars.current_event != 0;
    add_backdrop(*this, rd, Color{12, 6, 30, 200});
    auto* song = add<Label>("Song", g.vars.song_to_play_data.name, 34);
    song->bold = true;
    song->position = {50, 24};
    song->width = 1180;
    song->max_lines = 1;
    auto* heading = add<Label>("Heading", g.tr("REWARDS_TITLE"), 22);
    heading->position = {50, 70};
    heading->color = {255, 190, 225, 255};

    // Shared frame for the boxes on this screen; it returns the panel so that callers can add
    // content and later hide it as a whole.
    auto panel = [&](const std::string& name, Vec2 pos, Vec2 size, const std::string& title) {
        auto* n = add<NinePatch>(name, rd.texture("assets/ui/panel.png"), size, 22);
        n->position = pos;
        auto* t = n->add<Label>("Title", title, 22);
        t->bold = true;
        t->position = {24, 16};
        t->width = size.x - 48;
        t->max_lines = 1;
        return n;
    };
    // Thumbnails are 80 wide and placed 88 apart, which leaves a gap of 8. An empty list adds
    // nothing.
    auto thumbs = [&](Node* parent, const std::vector<std::string>& ids) {
        float x = 24;
        for (const auto& id : ids) {
            auto* s = parent->add<Sprite>("Thumb_" + id, rd.texture("character_cards/" + id + "/thumb.png"));
            s->centered = false;
            s->position = {x, 56};
            s->size = {80, 80};
            x += 88;
        }
    };
    auto value = [&](Node* parent, const std::string& name, const std::string& text, Vec2 pos, int size = 30) {
        auto* l = parent->add<Label>(name, text, size);
        l->bold = true;
        l->position = pos;
        return l;
    };

    auto* members = panel("MemberBonus", {50, 110}, {560, 160}, g.tr("MEMBER_BONUS"));
    thumbs(members, r.member_cards);
    value(members, "Percent", percent(std::to_string(r.member_bonus)), {440, 16});
    // Both lookups have defaults, so a missing event or field ends in an empty string and the
    // panel falls back to the heading without a name.
    std::string attr = g.vars.story_events.value(std::to_string(g.vars.current_event), Json::object())
                           .value("attribute_bonus", std::string());
    if (!attr.empty()) attr = Cards(g.translation).attribute_title(attr);
    auto* attrib =
        panel("AttributeBonus", {50, 285}, {560, 160},
              attr.empty() ? g.tr("ATTRIBUTE_BONUS") : g.translation.tr_format("ATTRIBUTE_BONUS_NAMED", {attr}));
    thumbs(attrib, r.attribute_cards);
    value(attrib, "Percent", percent(std::to_string(r.attribute_bonus)), {440, 16});
    auto* diff = panel("DifficultyBonus", {50, 460}, {270, 110}, g.tr("DIFFICULTY_BONUS"));
    auto* diff_name = value(diff, "Title", g.tr(r.difficulty_key), {24, 56}, 26);
    diff_name->width = 118;
    diff_name->max_lines = 1;
    value(diff, "Percent", percent(Functions::zero_fill(r.difficulty_bonus, 2)), {150, 56}, 26);
    auto* speed = panel("SpeedBonus", {340, 460}, {270, 110}, g.tr("SPEED_BONUS"));
    value(speed, "Percent", percent(Functions::zero_fill(r.speed_bonus, 2)), {24, 56}, 26);
    auto* total = panel("TotalBonus", {50, 585}, {560, 80}, "");
    value(total, "Text", g.translation.tr_format("REWARDS_TOTAL_BONUS", {Functions::zero_fill(r.total_bonus, 2)}),
          {24, 22});

    auto reward_panel = [&](const std::string& name, Vec2 pos, const std::string& title, int coins, int points) {
        auto* n = panel(name, pos, {560, 200}, title);
        auto* coin = n->add<Sprite>("CoinIcon", rd.texture("assets/star_coin_icon.png"));
        coin->position = {60, 100};
        coin->size = {56, 56};
        value(n, "Coins", Functions::zero_fill(coins, 3), {100, 80}, 40);
        // Caption and number hang under one node, so a single flag hides both when no event is
        // running while the coins stay visible.
        auto* points_row = n->add<Node>("PointsRow");
        points_row->add<Label>("PointsCaption", g.tr("EVENT_POINTS"), 20)->position = {300, 70};
        value(points_row, "Points", Functions::zero_fill(points, 3), {300, 100}, 40);
        points_row->visible = event;
        return n;
    };
    reward_panel("BaseReward", {660, 110}, g.tr("BASE_REWARD"), r.base_coins, r.base_points);
    auto* bonus_panel = reward_panel("BonusReward", {660, 330}, g.tr("BONUS_REWARD"), r.bonus_coins, r.bonus_points);
    // The bonus panels are built in either case and then hidden, which leaves the base reward as
    // the one box on show. Their labels still exist in the tree.
    if (!event)
        for (Node* n : {static_cast<Node*>(members), static_cast<Node*>(attrib), static_cast<Node*>(diff),
                        static_cast<Node*>(speed), static_cast<Node*>(total), static_cast<Node*>(bonus_panel)})
            n->visible = false;

    m_continue =
        apply_button_looks(rd, add<Button>("Continue", g.tr("CONTINUE"), Vec2{260, 70}), {.focus_frame = false});
    m_continue->position = {960, 600};
    m_continue->font_size = 28;
    m_continue->bold = true;
    m_continue->pressed.connect(*this, [this] { go_on(); });
    m_continue->add<element_btn_icon>(g, "B", "IconAccept")->position = {-28, 35};
    m_continue->grab_focus();

    // Paid once, when the screen is shown.
    g.audio->play_sfx("skill_activated");
    using player_record::Holding;
    Json& p = g.vars.player;
    // Base and bonus are added to what the player already holds: 1000 coins with 20 base and 32
    // bonus become 1052.
    player_record::set_holding(p, Holding::StarCoins,
                               player_record::holding(p, Holding::StarCoins) + r.base_coins + r.bonus_coins);
    const int ev = g.vars.current_event;
    // With no event running the stored points are set to 0 instead of being carried on.
    player_record::set_event_points(p, ev,
                                    ev == 0 ? 0 : player_record::event_points(p) + r.base_points + r.bonus_points);
    // Saved after coins and points are both in the record, so one write covers them. On an error
    // the code is shown as text, and the reward stays in the record in memory.
    int err = SaveData(g.vars, &g.resources).save_savedata();
    if (err != 0) g.error_msg->show_msg(std::to_string(err));
}

// Accept goes on from anywhere; the focused continue button takes it before the screen does.
void LiveClearedRewards::input(InputEvent& ev)
{
    // Other input is left unhandled and can go on to whoever else wants it.
    if (!ev.is_action_pressed("ui_accept")) return;
    ev.handled = true;
    go_on();
}

void LiveClearedRewards::go_on()
{
    // The button and the accept action can both arrive here; the flag lets the first one through,
    // so the sound and the scene change happen once.
    if (m_leaving) return;
    m_leaving = true;
    game().audio->play_sfx("btn_accept");
    game().scene_changer->change_scene("SelectSongScr");
}

// Returns a copy, and an empty string when no label is found at the path, so a missing label and a
// blank one look the same to the caller.
std::string LiveClearedRewards::label_text(const std::string& path) const
{
    auto* l = find_as<engine::Label>(path);
    return l ? l->text : std::string();
}

bool LiveClearedRewards::panel_visible(const std::string& name) const
{
    Node* n = find(name);
    // Looks at the node's own flag and not at its parents; a name that is not found counts as not
    // visible.
    return n && n->visible;
}
