/*
 * Builds the screen's widgets, fills them from the player's record and the story event table, and
 * leads on to a chapter or the event gifts. Two event numbers steer it: number_event picks the
 * title, picture and chapter buttons, while the running event in vars.current_event decides the
 * bonus and end date. When the two differ, the points panel and gifts button are hidden. The back,
 * chapter and gifts handlers share m_leaving, so one change of screen is asked for however many
 * presses arrive.
 */
#include "screens/SelectStory_Chapter.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/ScrollList.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/StoryEvent.hpp"

using namespace engine;

SelectStory_Chapter::SelectStory_Chapter(Game& game) : Screen(game, "SelectStory_Chapter") {}

// Only creates and places the widgets, several of them with empty text. ready() writes through the
// pointers set here, so this has to run before anything is filled in.
void SelectStory_Chapter::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    m_background = add<Sprite>("Background");
    m_background->centered = false;
    m_background->size = {1280, 720};
    add<ColorRect>("Shade", Vec2{1280, 720}, Color{10, 6, 26, 140});

    // Shared frame for the three boxes on the left. The texts are added as children of the
    // returned panel, so their positions count from its corner.
    auto panel = [&](const std::string& name, Vec2 pos, Vec2 size) {
        auto* p = add<NinePatch>(name, r.texture("assets/ui/panel.png"), size, 22);
        p->position = pos;
        return p;
    };
    auto* desc = panel("Description", {40, 100}, {640, 262});
    m_desc = desc->add<Label>("Text", g.tr("EVENT_NODESC"), 20);
    m_desc->position = {26, 20};
    m_desc->width = 588;

    auto* bonus = panel("Bonus", {40, 374}, {640, 112});
    m_bonus_panel = bonus;
    m_bonus_icon = bonus->add<Sprite>("Icon");
    m_bonus_icon->centered = false;
    m_bonus_icon->position = {22, 22};
    m_bonus_icon->size = {68, 68};
    m_bonus = bonus->add<Label>("Text", "", 20);
    m_bonus->position = {108, 24};
    m_bonus->width = 510;
    m_end_date = add<Label>("EndDate", "", 20);
    m_end_date->position = {52, 500};
    m_end_date->width = 620;
    m_end_date->color = {255, 214, 92, 255};
    m_end_date->shadow = {0, 0, 0, 180};

    auto* points = panel("Points", {40, 560}, {640, 104});
    m_points_panel = points;
    auto* star = points->add<Sprite>("Icon", r.texture("assets/star2.png"));
    star->centered = false;
    star->position = {24, 22};
    star->size = {60, 60};
    auto* caption = points->add<Label>("Caption", g.tr("EVENT_POINTS"), 22);
    caption->position = {104, 18};
    caption->color = {220, 200, 240, 255};
    m_points = points->add<Label>("Total", "", 34);
    m_points->bold = true;
    m_points->position = {104, 46};
    m_points->color = {255, 214, 92, 255};

    // The padding keeps the focused chapter's ring inside the list's edges.
    m_list = add<ScrollList>("Chapters", Vec2{480, 512});
    // With 10 of padding on both sides, the 480 width leaves 460, which is the width ready() gives
    // each chapter button.
    m_list->position = {730, 90};
    m_list->padding = 10;
    m_list->focus_margin = 10;
    m_gifts = apply_button_looks(r, add<Button>("Gifts", g.tr("EVENTGIFTS_OPEN"), Vec2{480, 66}), {.big = true});
    m_gifts->position = {740, 610};
    m_gifts->font_size = 26;
    m_gifts->bold = true;
    m_gifts->icon = r.texture("assets/gacha_ticket_4.png");
    m_gifts->icon_size = {44, 44};
    m_gifts->shortcut_action = "ui_select";
    m_gifts->pressed.connect(*this, [this] { open_gifts(); });
    m_gifts->add<element_btn_icon>(g, "SELECT", "IconSelect")->position = {-26, 33};

    m_title = add<element_ScreenTitle>(g, "");
    // The title is empty until ready() has looked up the event's name.
    m_title->back.connect(*this, [this] {
        if (m_leaving) return;
        m_leaving = true;
        game().scene_changer->change_scene("MainScr");
    });
}

void SelectStory_Chapter::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    Vars& v = g.vars;
    Json& p = v.player;
    build_layout();

    // Kept in the shared vars, so the choice outlives this screen.
    v.selected_story = number_event;
    g.audio->play_random_bgm();
    const std::string event_id = std::to_string(number_event);
    // The table is keyed by the number as text, such as "1". An unknown event becomes an empty
    // object, so the value() calls below fall back to an empty title and zero chapters.
    const Json event = v.story_events.contains(event_id) ? v.story_events[event_id] : Json::object();
    m_title->set_title(event.value("name", std::string()));
    if (v.current_event == 1) m_desc->text = g.tr("EVENT1DESC");
    m_background_path = "assets/story_events_bg/" + event_id + ".jpg";
    m_background->texture = r.texture(m_background_path);
    const long long points = player_record::event_points(p);
    m_points->text = std::to_string(points);
    // For an event that is not the running one the button is disabled as well as hidden, because
    // open_gifts() tests the disabled flag and so refuses a direct call too.
    if (number_event != v.current_event) {
        m_gifts->disabled = true;
        m_gifts->visible = false;
    }

    // A total that is absent or not a whole number counts as 0 and gives no chapter buttons.
    const long long total = player_record::whole_number(event.value("total_chapters", Json(0))).value_or(0);
    const bool android = g.is_android();
    // Numbering starts at 1, and the limit of 99 keeps every number within the two digits of its
    // caption: chapter 3 reads "03".
    for (int c = 1; c <= total && c <= 99; ++c) {
        auto* b =
            m_list->add_item<Button>("Chapter" + std::to_string(c),
                                     g.translation.tr_format("CHAPNUM", {Functions::zero_fill(c, 2)}), Vec2{460, 62});
        apply_button_looks(r, b, {.big = true});
        b->font_size = 26;
        b->bold = true;
        b->disabled = !story_event::chapter_enabled(p, number_event, c);
        // The chapter number is captured by value, since the loop variable is gone by the time the
        // button is pressed.
        b->pressed.connect(*this, [this, c] { open_chapter(c); });
        m_chapters.push_back(b);
    }
    // Stacked once, after the last button has been added.
    m_list->stack_items(8);
    if (number_event != v.current_event) m_points_panel->visible = false;

    const std::string running_id = std::to_string(v.current_event);
    // The bonus is read from the running event, even when the screen shows another one. With no
    // running event, or one the table lacks, both the bonus and the end date are hidden.
    if (v.current_event > 0 && v.story_events.contains(running_id)) {
        const Json& running = v.story_events[running_id];
        const std::string attribute = running.value("attribute_bonus", std::string());
        m_bonus_icon->texture = r.texture("assets/" + attribute + "_icon.png");
        std::vector<std::string> members;
        // Entries that are not text are skipped, and a missing or misshapen list leaves no names.
        if (running.contains("members_bonus") && running["members_bonus"].is_array())
            for (const auto& m : running["members_bonus"])
                if (m.is_string()) members.push_back(m.get<std::string>());
        m_bonus->text = g.translation.tr_format(
            "EVENTINFOBONUS", {g.translation.tr_list(members), Cards(g.translation).attribute_title(attribute)});
        if (v.current_event == 1) m_end_date->text = g.tr("EVENT1ENDDATE");
        else m_end_date->visible = false;
    } else {
        m_bonus_panel->visible = false;
        m_end_date->visible = false;
    }
    story_event::cap_event_points(p);

    // On Android no button is focused at the start. The empty test also guards the front() calls
    // below, which need at least one chapter.
    if (android || m_chapters.empty()) return;
    // A message that came with the change of screen (a reward, a refusal) keeps the focus until
    // it is closed; then the first chapter takes it.
    if (g.error_msg->is_shown())
        g.error_msg->msg_closed.connect(*this, [this] {
            // Focus that something else has taken by then is left where it is.
            if (!game().app.tree().focus_owner()) m_chapters.front()->grab_focus();
        });
    else m_chapters.front()->grab_focus();
}

// Looks the chapter up by its scene name: event 1, chapter 3 gives "story1/Chapter3". An
// unregistered scene only brings up a message, and since m_leaving is set after that test, the
// screen stays usable.
void SelectStory_Chapter::open_chapter(int chapter)
{
    if (m_leaving) return;
    Game& g = game();
    const std::string scene = "story" + std::to_string(number_event) + "/Chapter" + std::to_string(chapter);
    if (!g.screens.has(scene)) {
        g.error_msg->show_msg("COMINGSOON");
        return;
    }
    m_leaving = true;
    // Stored before the change is requested, so the number is in place when the next screen
    // starts.
    g.vars.selected_chapter = chapter;
    g.audio->stop_bgm();
    g.audio->play_sfx("btn_accept");
    g.scene_changer->change_scene(scene);
}

// Pressing the button and calling this directly meet the same two guards.
void SelectStory_Chapter::open_gifts()
{
    if (m_leaving || m_gifts->disabled) return;
    m_leaving = true;
    game().audio->play_sfx("btn_accept");
    game().scene_changer->change_scene("EventGifts");
}

const std::string& SelectStory_Chapter::title_text() const { return m_title->shown_title(); }
const std::string& SelectStory_Chapter::points_text() const { return m_points->text; }
bool SelectStory_Chapter::points_shown() const { return m_points_panel->visible; }
const std::string& SelectStory_Chapter::description_text() const { return m_desc->text; }
const std::string& SelectStory_Chapter::bonus_text() const { return m_bonus->text; }
const std::string& SelectStory_Chapter::end_date_text() const { return m_end_date->text; }
bool SelectStory_Chapter::end_date_shown() const { return m_end_date->visible; }
