/*
 * Checks the starting values of a Vars object, the JSON records it gives out and the game folder
 * it works out. The tests share no state. The record tests write to one record and then read
 * another, so they fail if two records shared their storage.
 */
#include "scripts/Vars.hpp"

#include <gtest/gtest.h>

TEST(Vars, NewPlayerHasFullFirstBandEmptyOthersAndStartingGoods)
{
    Vars v;
    const Json& p = v.player;
    ASSERT_EQ(p["bands"].size(), 10u);
    for (const auto& slot : p["bands"][0]) EXPECT_TRUE(slot.is_string());
    // A free slot is a null element, not a shorter array: bands 1 to 9 keep size 6.
    for (int b = 1; b < 10; ++b) {
        ASSERT_EQ(p["bands"][b].size(), 6u);
        for (const auto& slot : p["bands"][b]) EXPECT_TRUE(slot.is_null());
    }
    EXPECT_EQ(p["album_card"], p["bands"][0]);
    EXPECT_EQ(p["energy_drink"], 10);
    EXPECT_EQ(p["live_pass"], 10);
    EXPECT_EQ(p["selected_diff"], 2);
    EXPECT_TRUE(p["live_db"].contains("example_song000"));
    EXPECT_EQ(p["live_db"]["example_song000"]["full_combo"].size(), 5u);
    EXPECT_EQ(p["event_points"], Json::array({1, 0}));
}

TEST(Vars, ResetLiveVarsGivesIndependentRecords)
{
    Vars v;
    v.reset_live_vars();
    Json first = v.live;  // a screen that kept the old record
    v.reset_live_vars();
    // These writes go to the record of the second reset; `first` must still hold zeros.
    v.live["notes"][4] = 7;
    v.live["score"] = 500;
    EXPECT_EQ(first["notes"][4], 0);
    EXPECT_EQ(first["score"], 0);
    EXPECT_TRUE(v.live["active_skill"].is_null());
    EXPECT_EQ(v.live["stamina_now"], 1000);
    EXPECT_TRUE(v.live["use_skills"].get<bool>());
}

TEST(Vars, GameFolderIsDocumentsSlashNameWithoutTrailingSeparator)
{
    Vars v;
    // Set to 0 beforehand, so the 1 checked below can only come from resolve_game_folder.
    v.current_event = 0;
    v.resolve_game_folder("/home/ana/Documents", "Encore");
    EXPECT_EQ(v.user_path_root, "/home/ana/Documents/Encore");
    EXPECT_EQ(v.savedata_path(), "/home/ana/Documents/Encore/savedata.dat");
    EXPECT_EQ(v.current_event, 1);
}

TEST(Vars, StoryEventTableHasNoEventRowAndFirstEvent)
{
    Vars v;
    EXPECT_EQ(v.story_events["0"]["name"], "No event.");
    EXPECT_FALSE(v.story_events["0"].contains("end_date_text"));
    EXPECT_EQ(v.story_events["1"]["total_chapters"], 7);
    EXPECT_EQ(v.story_events["1"]["attribute_bonus"], "happy");
}

TEST(Vars, NewProgressRecordsAreIndependentRecordsOfOneShape)
{
    Json first = Vars::new_progress_record();
    // Comparing the text also pins key order and number types: a floating zero would print as 0.0.
    EXPECT_EQ(first.dump(),
              "{\"full_combo\":[false,false,false,false,false],"
              "\"notes_played\":[[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0]],"
              "\"score\":[0,0,0,0]}");
    // A song's record is changed in place: the next new one stays fresh.
    first["score"][2] = 1000;
    first["notes_played"][3][0] = 7;
    first["full_combo"][1] = true;
    first["extra"] = 1;
    const Json second = Vars::new_progress_record();
    EXPECT_EQ(second["score"][2], 0);
    EXPECT_EQ(second["notes_played"][3][0], 0);
    EXPECT_EQ(second["full_combo"][1], false);
    EXPECT_FALSE(second.contains("extra"));
    // Needed on its own, since the JSON comparison with 0 also accepts 0.0.
    EXPECT_TRUE(second["score"][0].is_number_integer());
}
