/*
 * Runs one story chapter from entry to exit. ready() builds the script player and the exit button,
 * then either turns the reader away or loads the script and starts it. A running chapter ends
 * through leave(), which records nothing, or through on_script_end(), which records the reading
 * and announces a reward. Each way out sets m_leaving before it changes the scene, so only the
 * first one takes effect.
 */
#include "screens/story_events_vn_scenes/story1/Chapter.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/vn/VnPlayer.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "scripts/Audio.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/StoryEvent.hpp"

using namespace engine;

Chapter::Chapter(Game& game, int chapter) : Screen(game, "Chapter" + std::to_string(chapter)), m_chapter(chapter) {}

void Chapter::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    vn::Captions captions{g.tr("VN_AUTO"), g.tr("VN_SKIP"), g.tr("VN_LOG"), g.tr("VN_LOG_TITLE")};
    m_player = add<vn::VnPlayer>(
        r, g.mixer, [&g](const std::string& p) { return g.read_resource(p); }, "Music", "Effects", captions);
    m_player->set_box_texture(r.texture("assets/ui/panel.png"), r.texture("assets/ui/bigbutton_normal.png"));
    m_exit = add<Button>("Exit", g.tr("VN_EXIT"), Vec2{128, 46});
    m_exit->position = {16, 16};
    // It takes no focus; from the keyboard or a gamepad the way out is ui_cancel, handled in
    // input().
    m_exit->focusable = false;
    m_exit->font_size = 20;
    m_exit->pressed.connect(*this, [this] { leave(); });

    // The requirement is checked on every entry, also for a chapter read before.
    if (const auto required = story_event::points_missing_for(g.vars.player, m_chapter)) {
        m_refused = true;
        // The exit button is already connected here, so without this flag a press during the scene
        // change would run leave() and ask for a second change.
        m_leaving = true;
        g.error_msg->show_msg(g.translation.tr_format("YOUNEEDPTSTOREAD", {std::to_string(*required)}));
        g.scene_changer->change_scene("SelectStory_Chapter");
        return;
    }

    m_language = story_event::script_language(g.translation.language());
    std::string error;
    auto content = story_event::load_chapter([&g](const std::string& p) { return g.resources.read_text(p); }, kStory,
                                             m_chapter, m_language, &error);
    if (!content) {
        print_error("No se pudo abrir el capítulo: " + error);
        m_leaving = true;
        g.error_msg->show_msg("STORYNOTFOUND");
        g.scene_changer->change_scene("SelectStory_Chapter");
        return;
    }
    // A chapter read before may be skipped through from its start.
    if (player_record::chapter_read(g.vars.player, story_event::chapter_key(kStory, m_chapter)))
        m_player->set_read_until(content->script.size());
    // The move empties content, so the script size used for the read limit above has to be taken
    // before it.
    m_player->set_content(std::move(*content));
    // Connected before start(), so that an end reported while the script is starting is not
    // missed.
    m_player->script_finished.connect(*this, [this] { on_script_end(); });
    m_player->start();
}

void Chapter::input(InputEvent& ev)
{
    if (!ev.is_action_pressed("ui_cancel")) return;
    // Marked as handled even when leave() then does nothing because the scene is already changing.
    ev.handled = true;
    leave();
}

void Chapter::leave()
{
    if (m_leaving) return;
    m_leaving = true;
    Game& g = game();
    g.audio->play_sfx("btn_back");
    m_player->stop_sounds();
    g.scene_changer->change_scene("SelectStory_Chapter");
}

void Chapter::on_script_end()
{
    if (m_leaving) return;
    m_leaving = true;
    Game& g = game();
    Vars& v = g.vars;
    m_player->stop_sounds();
    // What gets recorded is the story and chapter selected in vars, not kStory and m_chapter, so
    // the selection must still name this chapter when the script ends.
    const auto reading = story_event::record_reading(v.player, v.selected_story, v.selected_chapter, v.current_event);
    // Being paid and being recorded are separate results: the message and its sound depend on the
    // first, the save below on the second.
    if (reading.paid) {
        g.error_msg->show_msg(g.translation.tr_format(
            "YOURECEIVEDFORREAD", {std::to_string(reading.star_coins), std::to_string(reading.event_points)}));
        g.audio->play_sfx("skill_activated");
    }
    // Saved on a first reading only, whether or not it paid; the result is not looked at.
    if (reading.recorded) SaveData(v, &g.resources).save_savedata();
    g.scene_changer->change_scene("SelectStory_Chapter");
}
