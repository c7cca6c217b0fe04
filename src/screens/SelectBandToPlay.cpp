/*
 * Lets the player pick one of five bands and starts the live with it. ready() builds the controls
 * and works out which bands are complete; touches and menu keys then both go through
 * select_band(), which writes the choice to the player record and sets whether Start can be used.
 * start() may first show the how-to-play pages, then spends a pass, saves and changes the screen.
 * Once m_leaving is set, neither start() nor back() acts again.
 */
#include "screens/SelectBandToPlay.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_BandMemberDetails.hpp"
#include "screens/element_HelpScreen.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "screens/help_tuto/Tutorial.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

#include <algorithm>

using namespace engine;
using player_record::Holding;

SelectBandToPlay::SelectBandToPlay(Game& game) : Screen(game, "SelectBandToPlay") {}

void SelectBandToPlay::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 200});

    const Json& player = g.vars.player;
    // Bands are counted from 0 here and in the record, while the button names and captions count
    // from 1. The record may hold more bands than the five buttons.
    for (int i = 0; i < player_record::band_count(player); ++i)
        if (player_record::band_complete(player, i)) m_complete.push_back(i);

    m_group = std::make_shared<ButtonGroup>();
    for (int i = 0; i < 5; ++i) {
        auto* b =
            apply_button_looks(r,
                               add<Button>("Band" + std::to_string(i + 1),
                                           g.translation.tr_format("BAND_N", {std::to_string(i + 1)}), Vec2{200, 54}));
        b->position = {40.f + float(i) * 212.f, 100};
        b->toggle_mode = true;
        b->set_button_group(m_group);
        // An incomplete band keeps its button, switched off, so the five places stay the same for
        // every player.
        b->disabled = std::find(m_complete.begin(), m_complete.end(), i) == m_complete.end();
        b->pressed.connect(*this, [this, i] { select_band(i); });
        m_bands[std::size_t(i)] = b;
    }
    add<element_btn_icon>(g, "LEFT", "IconLeft")->position = {22, 127};
    add<element_btn_icon>(g, "RIGHT", "IconRight")->position = {1100, 127};

    m_details = add<element_BandMemberDetails>(g);
    m_details->position = {40, 180};

    // Drinks and passes left, under the band.
    auto* drink_icon = add<Sprite>("DrinkIcon", r.texture("assets/energy_drink.png"));
    drink_icon->position = {80, 664};
    drink_icon->size = {52, 52};
    m_drinks = add<Label>("Drinks", "", 30);
    m_drinks->bold = true;
    m_drinks->position = {112, 646};
    auto* pass_icon = add<Sprite>("PassIcon", r.texture("assets/live_pass.png"));
    pass_icon->position = {260, 664};
    pass_icon->size = {52, 52};
    m_passes = add<Label>("Passes", "", 30);
    m_passes->bold = true;
    m_passes->position = {292, 646};
    m_drinks->text = std::to_string(player_record::holding(player, Holding::EnergyDrinks));
    m_passes->text = std::to_string(player_record::holding(player, Holding::LivePasses));
    // Without a pass the live plays without skills: say so before it starts, not after.
    m_no_pass = add<Label>("NoPassNotice", g.tr("NO_LIVE_PASS_NOTICE"), 20);
    m_no_pass->position = {360, 640};
    m_no_pass->width = 580;
    m_no_pass->color = {255, 200, 120, 255};
    // Worked out once: the number of passes changes only in start(), which leaves the screen.
    m_no_pass->visible = player_record::holding(player, Holding::LivePasses) <= 0;

    m_start = apply_button_looks(r, add<Button>("Start", g.tr("START_LIVE"), Vec2{260, 72}));
    m_start->position = {980, 620};
    m_start->font_size = 30;
    m_start->bold = true;
    m_start->pressed.connect(*this, [this] { start(); });
    m_start->add<element_btn_icon>(g, "B", "IconAccept")->position = {-28, 36};

    m_title = add<element_ScreenTitle>(g, "SELECTBAND_TITLE");
    m_title->back.connect(*this, [this] { back(); });
    m_tuto_band = add<BeforeSelectSong>(g);
    m_tuto_play = add<HowPlay>(g);
    // Closing these pages calls start() again, so the live goes on without a second press,
    // provided the tutorial's flag is set by then.
    m_tuto_play->help()->closed.connect(*this, [this] { start(); });

    const int sel = player_record::selected_band(player);
    if (sel >= 0 && sel < 5) m_bands[std::size_t(sel)]->set_button_pressed(true);
    // Called even when the record's choice has no button, so that the details and Start match the
    // record from the beginning.
    select_band(sel);
    if (!m_tuto_band->flag_set()) m_tuto_band->show();
}

// Changes the record in memory only; start() is what writes it to the save. Any band may be
// selected, but only a complete one enables Start.
void SelectBandToPlay::select_band(int idx)
{
    Game& g = game();
    g.audio->play_sfx("btn_change");
    player_record::set_selected_band(g.vars.player, idx);
    m_details->update_details(idx);
    if (std::find(m_complete.begin(), m_complete.end(), idx) != m_complete.end()) m_start->disabled = false;
    else m_start->disabled = true;
}

// The menu keys reach the band choice only when neither its help pages nor the message box took them.
void SelectBandToPlay::input(InputEvent& ev)
{
    Game& g = game();
    if (ev.type != InputEvent::Type::Action || !ev.pressed) return;
    if (m_leaving || g.scene_changer->changing_scene) return;
    if (ev.action == "ui_accept") {
        start();
    } else if (ev.action == "ui_right" || ev.action == "ui_left") {
        const int cur = player_record::selected_band(g.vars.player);
        // The keys step over all five bands, incomplete ones included, which is how Start can
        // become disabled after the screen has opened.
        int next = Functions::get_new_position_on_array(5, cur, ev.action == "ui_right" ? "next" : "prev");
        m_bands[std::size_t(next)]->set_button_pressed(true);
        select_band(next);
        m_start->disabled = m_bands[std::size_t(next)]->disabled;
    } else {
        return;
    }
    ev.handled = true;
}

void SelectBandToPlay::start()
{
    Game& g = game();
    // Checked here as well as on the button, because the accept key calls start() directly.
    if (m_leaving || m_start->disabled) return;
    if (!m_tuto_play->flag_set()) {
        m_tuto_play->show();
        return;
    }
    m_leaving = true;
    g.audio->play_sfx("btn_accept");
    g.audio->stop_preview_song();
    // The reset comes before use_skills is set below, so that it cannot undo the value.
    g.vars.reset_live_vars();
    const long long passes = player_record::holding(g.vars.player, Holding::LivePasses);
    // With 3 passes, 2 are left and skills are on; with 0, the count stays 0 and skills are off.
    // The save follows, so it holds the reduced count.
    if (passes > 0) {
        player_record::set_holding(g.vars.player, Holding::LivePasses, passes - 1);
        g.vars.live["use_skills"] = true;
    } else {
        g.vars.live["use_skills"] = false;
    }
    SaveData(g.vars, &g.resources).save_savedata();
    g.scene_changer->change_scene("Scenario");
}

void SelectBandToPlay::back()
{
    Game& g = game();
    if (m_leaving) return;
    // Going back is refused while the selected band is incomplete. m_leaving is still false at
    // this point, so the player can choose another band and try again.
    if (m_start->disabled) {
        g.error_msg->show_msg("SELECTVALIDBAND");
        return;
    }
    m_leaving = true;
    g.scene_changer->change_scene("SelectSongScr");
}

bool SelectBandToPlay::start_enabled() const { return !m_start->disabled; }
// idx counts from 0 and must be below 5.
bool SelectBandToPlay::band_button_enabled(int idx) const { return !m_bands[std::size_t(idx)]->disabled; }
std::string SelectBandToPlay::drinks_text() const { return m_drinks->text; }
std::string SelectBandToPlay::passes_text() const { return m_passes->text; }
bool SelectBandToPlay::no_pass_notice_shown() const { return m_no_pass->visible; }
const std::string& SelectBandToPlay::no_pass_notice() const { return m_no_pass->text; }
