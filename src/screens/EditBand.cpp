#include "screens/EditBand.hpp"

#include "Game.hpp"
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_BandMemberDetails.hpp"
#include "screens/element_CardsViewer.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

using namespace engine;

namespace {

// The slots and their figures stand in one row; the figures' feet are on this line.
constexpr float kSlotX0 = 70, kSlotStep = 194, kSlotY = 230, kFloorY = 640;

}  // namespace

EditBand::EditBand(Game& game) : Screen(game, "EditBand") {}

void EditBand::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});
    add<ColorRect>("Floor", Vec2{1280, 110}, Color{20, 10, 40, 150})->position = {0, 560};

    m_group = std::make_shared<ButtonGroup>();
    for (int i = 0; i < kBandsOffered; ++i) {
        auto* b =
            apply_button_looks(r,
                               add<Button>("Band" + std::to_string(i + 1),
                                           g.translation.tr_format("BAND_N", {std::to_string(i + 1)}), Vec2{170, 54}));
        b->position = {40.f + float(i) * 182.f, 100};
        b->toggle_mode = true;
        b->focusable = true;
        b->set_button_group(m_group);
        b->pressed.connect(*this, [this, i] { change_band(i); });
        m_bands[std::size_t(i)] = b;
    }
    m_info = apply_button_looks(r, add<Button>("BandInfo", g.tr("EDITBAND_INFO"), Vec2{170, 54}));
    m_info->position = {960, 100};
    m_info->focusable = true;
    m_info->font_size = 21;
    m_info->pressed.connect(*this, [this] { show_band_info(); });
    m_reset = apply_button_looks(r, add<Button>("Reset", g.tr("EDITBAND_RESET"), Vec2{110, 54}));
    m_reset->position = {1140, 100};
    m_reset->focusable = true;
    m_reset->font_size = 21;
    m_reset->pressed.connect(*this, [this] { reset(); });

    auto* hint = add<Label>("Hint", g.tr("EDITBAND_HINT"), 19);
    hint->position = {40, 176};
    hint->width = 1200;
    hint->color = {225, 215, 245, 255};
    for (int i = 0; i < 6; ++i) {
        auto* slot = apply_button_looks(r, add<Button>("Slot" + std::to_string(i + 1), "", Vec2{170, 170}));
        slot->position = {kSlotX0 + float(i) * kSlotStep, kSlotY};
        slot->focusable = true;
        slot->icon_size = {150, 150};
        slot->pressed.connect(*this, [this, i] { press_slot(i + 1); });
        m_slots[std::size_t(i)] = slot;
        // The empty slot's picture holds only a sign; its word is written in the player's language.
        auto* empty = slot->add<Label>("EmptyWord", g.tr("SLOT_EMPTY"), 20);
        empty->bold = true;
        empty->color = {138, 147, 173, 255};
        empty->align = Align::Center;
        empty->position = {18, 124};
        empty->width = 134;
        empty->max_lines = 1;
        empty->visible = false;
        m_empty_words[std::size_t(i)] = empty;
        auto* fig = add<ChibiOnStage>(r, "N" + std::to_string(i + 1));
        fig->position = {kSlotX0 + float(i) * kSlotStep + 85, kFloorY};
        fig->scale = {1.3f, 1.3f};
        m_figures[std::size_t(i)] = fig;
    }
    for (int i = 0; i < 6; ++i) {
        m_slots[std::size_t(i)]->set_focus_neighbor(FocusDirection::Up, m_bands[std::size_t(std::min(i, 4))]);
    }

    m_title = add<element_ScreenTitle>(g, "EDITBAND_TITLE");
    m_title->back.connect(*this, [this] { back(); });

    // The band details come in over the editor.
    auto [root, panel] = add_modal_panel(*this, r, "BandInfoPanel", {1240, 560}, {20, 110});
    m_info_root = root;
    m_info_panel = panel;
    m_info_root->visible = false;
    m_details = panel->add<element_BandMemberDetails>(g);
    m_details->position = {28, 96};
    auto* heading = panel->add<Label>("Heading", g.tr("EDITBAND_INFO"), 28);
    heading->bold = true;
    heading->position = {32, 28};
    m_info_close = apply_button_looks(r, panel->add<Button>("Close", g.tr("CLOSE"), Vec2{200, 56}));
    m_info_close->position = {1012, 20};
    m_info_close->focusable = true;
    m_info_close->shortcut_action = "ui_cancel";
    m_info_close->pressed.connect(*this, [this] { hide_band_info(); });
    m_info_anim = add<AnimationPlayer>("BandInfoAnim");
    m_info_anim->add("show", 0.25)
        .key(m_info_root, Prop::Opacity, 0, 0)
        .key(m_info_root, Prop::Opacity, 0.25, 1)
        .key(m_info_panel, Prop::PositionY, 0, 160)
        .key(m_info_panel, Prop::PositionY, 0.25, 110);
    m_info_anim->animation_finished.connect(*this, [this](const std::string&) {
        if (m_info_closing) m_info_root->visible = false;
        m_info_closing = false;
    });

    m_viewer = add<element_CardsViewer>(g);
    m_viewer->mode = card_collection::kSelectMemberToBand;
    m_viewer->member_confirmed.connect(*this, [this](const std::string& res) { on_viewer_result(res); });

    // A hand-edited save may select a band the record lacks: the first one is edited then.
    if (const int s = player_record::selected_band(g.vars.player);
        s < 0 || s >= player_record::band_count(g.vars.player))
        player_record::set_selected_band(g.vars.player, 0);
    const int sel = player_record::selected_band(g.vars.player);
    if (sel >= 0 && sel < kBandsOffered) m_bands[std::size_t(sel)]->set_button_pressed(true);
    change_band(sel);
    if (!g.is_android()) m_slots[0]->grab_focus();
}

void EditBand::change_band(int num)
{
    Game& g = game();
    Json& player = g.vars.player;
    m_details->update_details(num);
    // A band is left complete or empty, never half made.
    const int left = player_record::selected_band(player);
    if (!player_record::band_complete(player, left)) {
        card_collection::empty_band(player, left);
        refresh_slots();
    }
    g.audio->play_sfx("btn_change");
    player_record::set_selected_band(player, num);
    refresh_slots();
}

void EditBand::refresh_slots()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    const int sel = player_record::selected_band(g.vars.player);
    m_details->update_details(sel);
    const player_record::BandCards band = player_record::band_cards(g.vars.player, sel);
    for (std::size_t i = 0; i < band.size(); ++i) {
        Button* slot = m_slots[i];
        ChibiOnStage* fig = m_figures[i];
        if (band[i]) {
            slot->icon = r.texture("character_cards/" + *band[i] + "/thumb.png");
            m_empty_words[i]->visible = false;
            fig->set_textures(band[i]);
            fig->change_anim("jump");
        } else {
            slot->icon = r.texture("character_cards/empty_thumb.png");
            m_empty_words[i]->visible = true;
            fig->set_textures(std::nullopt);
        }
    }
}

void EditBand::press_slot(int k)
{
    if (m_leaving || k < 1 || k > 6) return;
    game().audio->play_sfx("on_list_next_song");
    m_viewer->list_closed_focus = m_slots[std::size_t(k - 1)];
    m_viewer->load_list(k - 1);
}

void EditBand::reset()
{
    if (m_leaving) return;
    Game& g = game();
    g.audio->play_sfx("btn_back");
    card_collection::empty_band(g.vars.player, player_record::selected_band(g.vars.player));
    refresh_slots();
}

void EditBand::on_viewer_result(const std::string& result)
{
    Game& g = game();
    if (result == "OK") {
        refresh_slots();
    } else if (result == "MEMBER_REPEAT") {
        g.error_msg->show_msg("MEMBERALREADYBAND");
    }
}

void EditBand::show_band_info()
{
    if (m_leaving) return;
    Game& g = game();
    g.audio->play_sfx("btn_back");
    m_info_closing = false;
    m_info_root->visible = true;
    m_info_anim->play("show");
    if (!g.is_android()) m_info_close->grab_focus();
}

void EditBand::hide_band_info()
{
    if (!m_info_root->visible || m_info_closing) return;
    Game& g = game();
    g.audio->play_sfx("btn_back");
    m_info_closing = true;
    m_info_anim->play_backwards("show");
    if (!g.is_android()) m_info->grab_focus();
}

bool EditBand::band_info_shown() const { return m_info_root->visible && !m_info_closing; }

void EditBand::back()
{
    Game& g = game();
    if (m_leaving) return;
    if (!player_record::band_complete(g.vars.player, player_record::selected_band(g.vars.player))) {
        g.error_msg->show_msg("BANDINCOMPLETE");
        return;
    }
    m_leaving = true;
    SaveData(g.vars, &g.resources).save_savedata();
    g.scene_changer->change_scene("MainScr");
}
