/*
 * Builds a help pager from a list of message keys and pictures and ties its opening to a flag in
 * the player record. show() only opens the pager; the handler connected in the constructor then
 * sets the flag and writes the save. The three subclasses add no behaviour and differ only in node
 * name, flag, title and pages.
 */
#include "screens/help_tuto/Tutorial.hpp"

#include "Game.hpp"
#include "screens/element_HelpScreen.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

Tutorial::Tutorial(Game& game, std::string name, std::string flag, const std::string& title,
                   const std::vector<std::pair<std::string, std::string>>& pages)
    : Node(std::move(name)), m_game(game), m_flag(std::move(flag))
{
    m_help = add<element_HelpScreen>(game, title);
    for (const auto& [key, picture] : pages) m_help->add_page(key, picture);
    // Hooked to the pager's signal and not to show(), so a pager opened directly through help()
    // marks its tutorial as seen too.
    m_help->shown.connect(*this, [this] {
        player_record::set_tutorial_seen(m_game.vars.player, m_flag);
        SaveData(m_game.vars, &m_game.resources).save_savedata();
    });
}

void Tutorial::show() { m_help->show(); }

// Reads the record on each call and keeps no copy, so the answer follows a player record that is
// replaced later.
bool Tutorial::flag_set() const { return player_record::tutorial_seen(m_game.vars.player, m_flag); }

HowPlay::HowPlay(Game& game)
    : Tutorial(game, "HowPlay", "howplay", "TUTO_HOWPLAY_TITLE",
               {{"HELP_HOWPLAY_1", "assets/note.png"},
                {"HELP_HOWPLAY_2", "assets/pad.png"},
                {"HELP_HOWPLAY_3", "assets/note_end.png"},
                {"HELP_HOWPLAY_4", "assets/note_flick.png"},
                {"HELP_HOWPLAY_5", "assets/energy_drink.png"},
                {"HELP_HOWPLAY_6", "assets/live_pass.png"}})
{}

SelectSong::SelectSong(Game& game)
    : Tutorial(game, "SelectSong", "selectsong", "TUTO_SELECTSONG_TITLE",
               {{"HELP_SELECTSONG_1", "assets/no_cover.jpg"},
                {"HELP_SELECTSONG_2", "assets/star_coin_icon.png"},
                {"HELP_SELECTSONG_3", "assets/story_events_bg/1.jpg"}})
{}

BeforeSelectSong::BeforeSelectSong(Game& game)
    : Tutorial(game, "BeforeSelectSong", "beforeselectsong", "TUTO_BEFORESELECTSONG_TITLE",
               {{"HELP_BEFORESELECTSONG_1", "character_cards/reded_schoolday/thumb.png"},
                {"HELP_BEFORESELECTSONG_2", "assets/happy_icon.png"},
                {"HELP_BEFORESELECTSONG_3", "assets/live_pass.png"}})
{}
