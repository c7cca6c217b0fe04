/*
 * Sets up the game state and builds its starting JSON records. Constructing Vars fills the save
 * key, the event table and a default player; resolve_game_folder must run before savedata_path
 * names a file in the game folder, and reset_live_vars before the live record holds its fields.
 * The record builders are static and return by value, so each caller gets a record of its own to
 * change.
 */
#include "scripts/Vars.hpp"

#include "BuildConfig.hpp"

Vars::Vars()
    : savedata_key(build_config::kSavePassphrase), story_events(default_story_events()), player(default_player_record())
{}

void Vars::resolve_game_folder(const std::string& documents_dir, const std::string& folder_name)
{
    // Matches the default records: the event table has an entry "1" and a new player's
    // event_points start with event 1.
    current_event = 1;
    user_path_root = documents_dir + "/" + folder_name;
}

void Vars::reset_live_vars()
{
    // The whole object is replaced, so fields added during an earlier live disappear too.
    live = Json{
        {"use_skills", true},
        {"score", 0},
        {"stamina_now", 1000},
        {"stamina_max", 1000},
        {"combo", 0},
        {"notes", Json::array({0, 0, 0, 0, 0})},
        {"active_skill", nullptr},
        {"active_skill_quantity", 0},
    };
}

Json Vars::new_progress_record()
{
    // Built once and copied: a scan makes one for every new song, and a copy costs a fraction of
    // building the tree from lists.
    static const Json prototype = [] {
        Json notes = Json::array();
        for (int d = 0; d < 4; ++d) notes.push_back(Json::array({0, 0, 0, 0, 0}));
        return Json{
            {"score", Json::array({0, 0, 0, 0})},
            {"notes_played", notes},
            {"full_combo", Json::array({false, false, false, false, false})},
        };
    }();
    // Returned as a copy, so changes to one song's record never reach the prototype.
    return prototype;
}

Json Vars::default_player_record()
{
    const Json band0 = Json::array({"vavoda_schoolday", "voduva_schoolday", "reded_schoolday", "devoz_schoolday",
                                    "darozo_schoolday", "dud_schoolday"});
    Json bands = Json::array({band0});
    // Ten bands in all: index 0 is the filled one that selected_band starts on, and 1 to 9 hold
    // six nulls each, keeping the same length.
    for (int i = 1; i < 10; ++i) bands.push_back(Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
    return Json{
        {"name", "Player"},
        {"email", ""},
        {"tutos", {{"howplay", false}, {"beforeselectsong", false}, {"selectsong", false}}},
        {"bands", bands},
        {"selected_band", 0},
        {"album_card", band0},
        {"live_db", {{"example_song000", new_progress_record()}}},
        {"custom_songs_db", Json::object()},
        {"selected_diff", 2},
        {"live_index_selected", 0},
        {"custom_songs_index_selected", 0},
        {"story_chapters_readed", Json::array()},
        {"event_points", Json::array({1, 0})},
        {"event_gifts", Json::array()},
        {"star_coins", 0},
        {"gacha_stickers", 0},
        {"gacha_ticket_4", 0},
        {"gacha_ticket_3", 0},
        {"energy_drink", 10},
        {"live_pass", 10},
    };
}

Json Vars::default_story_events()
{
    // Entry "0" describes having no event and has no end_date_text, so look that field up before
    // using it. The 7 chapters of "1" agree with kChapters in StoryEvent.hpp.
    return Json{
        {"0",
         {{"name", "No event."},
          {"desc", "No data."},
          {"total_chapters", 0},
          {"attribute_bonus", "unk"},
          {"members_bonus", Json::array()}}},
        {"1",
         {{"name", "EVENT1NAME"},
          {"desc", "EVENT1DESC"},
          {"total_chapters", 7},
          {"attribute_bonus", "happy"},
          {"members_bonus", Json::array({"Reded Zuvaduve", "Darozo Dadurada"})},
          {"end_date_text", "EVENT1ENDDATE"}}},
    };
}
