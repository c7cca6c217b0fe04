/*
 * Shows how a live went, records a new best and saves, then types out a band member's line. The
 * constructor draws the speaker and the phrase; ready() builds the widgets, reads the result from
 * vars.live, updates the record and starts the typing. process() then reveals the line letter by
 * letter, and its end enables the continue button. Until then go_on() refuses to leave. When the
 * timing figures justify it, the player can also accept a new audio offset here.
 */
#include "screens/SongResults.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Utf8.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/AudioOffset.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Config.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

#include <cmath>
#include <cstdio>

using namespace engine;

namespace {
// A count that is missing or not a whole number reads as 0, so callers can go through all five
// places of a short or damaged list.
long long count_at(const Json& counts, int i)
{
    return player_record::whole_number_at(counts, std::size_t(i)).value_or(0);
}
// The order matches the places in the live's counts: 0 is PERFECT and 4 is MISS. The words also
// complete the "JUDGE_" translation keys and the node names.
const char* kJudgements[5] = {"PERFECT", "GREAT", "GOOD", "BAD", "MISS"};
const Color kJudgementColors[5] = {
    {255, 214, 92, 255}, {255, 130, 200, 255}, {120, 220, 255, 255}, {170, 170, 255, 255}, {200, 200, 200, 255}};
}  // namespace

// The phrase is settled here, before the screen is built. An empty band slot gives an empty card,
// which means a fixed line and, in ready(), no character picture.
SongResults::SongResults(Game& game) : Screen(game, "SongResults")
{
    // The member who speaks: one of the six slots of the selected band, at random.
    const auto slot = std::size_t(game.random.index("results_member", player_record::kBandSlots));
    m_card = player_record::selected_band_cards(game.vars.player)[slot].value_or("");
    m_phrase = m_card.empty() ? "No phrase for this character."
                              : Cards(game.translation).get_random_phrase_char(m_card, "live_clear", game.random);
}

// Only PERFECT and GREAT keep a combo, so together they must make up the whole total. Counts of
// 200, 15, 0, 0, 0 give 215 against 215 and pass; a single GOOD raises the total to 216 and fails.
// Five zeros pass as well, since 0 equals 0.
bool SongResults::is_full_combo(const Json& counts)
{
    long long total = 0;
    for (int i = 0; i < 5; ++i) total += count_at(counts, i);
    return count_at(counts, 0) + count_at(counts, 1) == total;
}

// Changes the record in place. A score equal to the old best is no new best and leaves the stored
// score, counts and mark alone.
bool SongResults::record_result(Json& progress, int diff, long long score, const Json& counts)
{
    // Comes before the comparison, so a record that is not an object is replaced even when the
    // score turns out to be no best.
    if (!progress.is_object()) progress = Vars::new_progress_record();
    if (score <= player_record::best_score(progress, diff)) return false;
    // A part of another shape is made anew, so the new best has somewhere to go.
    const Json fresh = Vars::new_progress_record();
    // Indexing with a missing key inserts a null, which is no array either, so absent parts are
    // filled in the same way as misshapen ones.
    for (const char* part : {"score", "notes_played", "full_combo"})
        if (!progress[part].is_array()) progress[part] = fresh[part];
    // Score, counts and mark are written together, so they describe the same live for this
    // difficulty.
    progress["score"][diff] = score;
    // Rebuilt number by number, so the stored list has exactly five whole numbers whatever shape
    // the live's counts had.
    Json five = Json::array();
    for (int i = 0; i < 5; ++i) five.push_back(count_at(counts, i));
    progress["notes_played"][diff] = five;
    progress["full_combo"][diff] = is_full_combo(counts);
    return true;
}

// Builds everything first, since the result below is written into the labels made here.
void SongResults::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{12, 6, 30, 185});
    if (!m_card.empty()) {
        auto* art = add<Sprite>("Character", r.texture("character_cards/" + m_card + "/character.png"));
        art->position = {1010, 420};
        art->scale = {0.62f, 0.62f};
    }
    auto* panel = add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{760, 470}, 24);
    panel->position = {50, 40};
    auto* title = panel->add<Label>("Title", g.tr("RESULTS_TITLE"), 24);
    title->position = {40, 28};
    title->color = {255, 190, 225, 255};
    m_song = panel->add<Label>("Song", g.vars.song_to_play_data.name, 34);
    m_song->bold = true;
    m_song->position = {40, 60};
    m_song->width = 680;
    m_song->max_lines = 1;
    m_score = panel->add<Label>("Score", "", 64);
    m_score->bold = true;
    m_score->position = {40, 110};
    m_score->shadow = {0, 0, 0, 160};
    m_new_best = panel->add<Label>("NewBest", g.tr("NEW_BEST_SCORE"), 26);
    m_new_best->bold = true;
    m_new_best->color = {255, 214, 92, 255};
    m_new_best->position = {350, 140};
    m_new_best->width = 386;
    m_new_best->max_lines = 1;
    m_full_combo = panel->add<Label>("FullCombo", g.tr("FULL_COMBO"), 26);
    m_full_combo->bold = true;
    m_full_combo->color = {120, 220, 255, 255};
    m_full_combo->position = {350, 176};
    m_full_combo->width = 386;
    m_full_combo->max_lines = 1;
    // Rows are 44 apart: the names sit at 236, 280, 324, 368 and 412. The counts start 2 higher
    // because their font is larger.
    for (int i = 0; i < 5; ++i) {
        auto* name =
            panel->add<Label>(std::string("Name") + kJudgements[i], g.tr(std::string("JUDGE_") + kJudgements[i]), 26);
        name->bold = true;
        name->color = kJudgementColors[i];
        name->position = {40, 236.f + float(i) * 44.f};
        m_counts[std::size_t(i)] = panel->add<Label>(std::string("Count") + kJudgements[i], "", 28);
        m_counts[std::size_t(i)]->position = {260, 234.f + float(i) * 44.f};
    }

    auto* timing_title = panel->add<Label>("TimingTitle", g.tr("HITERROR_TITLE"), 22);
    timing_title->bold = true;
    timing_title->color = {255, 190, 225, 255};
    timing_title->position = {430, 240};
    m_timing = panel->add<Label>("Timing", "", 28);
    m_timing->bold = true;
    m_timing->position = {430, 272};
    m_spread = panel->add<Label>("Spread", "", 20);
    m_spread->color = {200, 200, 225, 255};
    m_spread->position = {430, 312};
    // The timing column keeps within the panel.
    for (Label* l : {timing_title, m_timing, m_spread}) {
        l->width = 306;
        l->max_lines = 1;
    }

    // Stays hidden unless show_timing() finds an offset worth suggesting.
    m_offset = apply_button_looks(r, panel->add<Button>("AdjustOffset", "", Vec2{300, 50}));
    m_offset->position = {430, 372};
    m_offset->font_size = 18;
    m_offset->visible = false;
    m_offset->pressed.connect(*this, [this] { adjust_offset(); });

    auto* speech = add<NinePatch>("Speech", r.texture("assets/ui/panel.png"), Vec2{760, 150}, 24);
    speech->position = {50, 530};
    m_speech = speech->add<Label>("Line", "", 26);
    m_speech->position = {36, 30};
    m_speech->width = 690;

    m_continue =
        apply_button_looks(r, add<Button>("Continue", g.tr("CONTINUE"), Vec2{260, 70}), {.focus_frame = false});
    m_continue->position = {860, 610};
    m_continue->font_size = 28;
    m_continue->bold = true;
    // Disabled until the line is fully typed; type_next_letter() turns it on.
    m_continue->disabled = true;
    m_continue->pressed.connect(*this, [this] { go_on(); });
    m_continue->add<element_btn_icon>(g, "B", "IconAccept")->position = {288, 35};

    // Shown: the counts, the record, the save, then the line typed out.
    g.audio->play_sfx("live_completed_scr");
    const Json& live = g.vars.live;
    const long long score = live_record::score(live);
    // A live without counts is shown as five zeros.
    const Json counts = live.contains("notes") ? live["notes"] : Json::array({0, 0, 0, 0, 0});
    // Padded with zeros to six digits, so 4520 reads "004520".
    m_score->text = Functions::zero_fill(score, 6);
    for (int i = 0; i < 5; ++i) m_counts[std::size_t(i)]->text = Functions::zero_fill(count_at(counts, i), 4);
    const int diff = player_record::selected_diff(g.vars.player);
    Json* progress =
        player_record::song_progress_for_update(g.vars.player, g.vars.current_mode, g.vars.song_to_play_data.id);
    // The recording happens inside this expression: the label appears only if there is a record to
    // update and the score beat it. Without a record, record_result() is not called at all.
    m_new_best->visible = progress && record_result(*progress, diff, score, counts);
    m_full_combo->visible = is_full_combo(counts);
    show_timing(live.contains("hit_error_ms") ? live["hit_error_ms"] : Json());
    // Has to follow the recording, or the new best would be missing from this save.
    SaveData(g.vars, &g.resources).save_savedata();

    // From here process() types the line.
    m_typing = true;
}

// The sign is dropped because the caption already says early or late. For example, -12.34 gives
// "12.3", or "12,3" when the language is "es".
std::string SongResults::one_decimal(double value, const std::string& language)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::abs(value));
    std::string text = buf;
    if (language == "es")
        for (char& c : text)
            if (c == '.') c = ',';
    return text;
}

// Without any hits, or with a mean or spread that is no number, it shows the "none" text and
// returns early, which leaves the offset button hidden.
void SongResults::show_timing(const Json& errors)
{
    Game& g = game();
    const std::string lang = g.translation.language();
    const long long count =
        errors.is_object() ? player_record::whole_number(errors.value("count", Json())).value_or(0) : 0;
    const Json mean_value = errors.is_object() ? errors.value("mean", Json()) : Json();
    const Json spread_value = errors.is_object() ? errors.value("spread", Json()) : Json();
    if (count <= 0 || !mean_value.is_number() || !spread_value.is_number()) {
        m_timing->text = g.tr("HITERROR_NONE");
        m_spread->text.clear();
        return;
    }
    const double mean = mean_value.get<double>();
    // A mean that one decimal shows as 0.0 reads as on time.
    if (std::abs(mean) < 0.05) m_timing->text = g.tr("HITERROR_ONTIME");
    else
        m_timing->text =
            g.translation.tr_format(mean > 0 ? "HITERROR_LATE" : "HITERROR_EARLY", {one_decimal(mean, lang)});
    m_spread->text = g.translation.tr_format("HITERROR_SPREAD", {one_decimal(spread_value.get<double>(), lang)});

    // Hits that come late on average mean the sound reaches the player late: the offset grows by
    // the mean, so the next live starts the song that much earlier.
    const double current = audio_offset::current_ms(*g.config);
    // With an offset of 20 and a mean of 12 the suggestion is 32, unless the clamp holds it back.
    // The test below compares the clamped value, so an offset already at its limit is not offered
    // again.
    m_suggested_ms = audio_offset::clamp_ms(current + mean);
    if (count >= kMinHitsForOffset && std::abs(m_suggested_ms - current) >= kMinOffsetChangeMs) {
        m_offset->text = g.translation.tr_format("HITERROR_ADJUST", {signed_whole(m_suggested_ms)});
        m_offset->visible = true;
    }
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives "+13", -3.2 gives "-3",
// and 0.4 gives "0" without a sign.
std::string SongResults::signed_whole(double ms)
{
    const long long v = std::llround(ms);
    return (v > 0 ? "+" : "") + std::to_string(v);
}

// Works once: the button is disabled afterwards, so the same suggestion cannot be applied twice.
void SongResults::adjust_offset()
{
    Game& g = game();
    if (!m_offset->visible || m_offset->disabled) return;
    apply_audio_offset(*g.config, m_suggested_ms);
    g.audio->play_sfx("btn_accept");
    // Read back from the config, so the text states the offset now in force.
    m_offset->text = g.translation.tr_format("HITERROR_ADJUSTED", {signed_whole(audio_offset::current_ms(*g.config))});
    m_offset->disabled = true;
    // Focus moves off the disabled button. While the line is still being typed, this is left to
    // type_next_letter(), which focuses the continue button at the end.
    if (!m_continue->disabled) m_continue->grab_focus();
}

bool SongResults::offset_offered() const { return m_offset->visible && !m_offset->disabled; }
std::string SongResults::offset_text() const { return m_offset->text; }

// m_typed counts bytes but advances by whole UTF-8 characters, so the substring never cuts an
// accented letter in two. The last letter and the end of typing fall in the same call; an empty
// phrase goes straight to the end.
void SongResults::type_next_letter()
{
    if (m_typed < m_phrase.size()) {
        m_typed = utf8_next(m_phrase, m_typed);
        m_speech->text = m_phrase.substr(0, m_typed);
        game().audio->play_sfx("text_bip");
    }
    if (m_typed >= m_phrase.size()) {
        m_typing = false;
        m_continue->disabled = false;
        m_continue->grab_focus();
    }
}

void SongResults::process(double dt)
{
    // Letters follow the clock, not the frames, so a slow frame types the letters it owes.
    if (m_typing) {
        m_type_clock += dt;
        // The tiny margin lets a sum of frame times that falls just short of the wait through
        // rounding still count. A frame of 0.05 from an empty clock types two letters and carries
        // 0.01 over. m_typing is tested each round because the last letter clears it.
        while (m_typing && m_type_clock >= kLetterWait - 1e-9) {
            m_type_clock -= kLetterWait;
            type_next_letter();
        }
    }
}

// Accept goes on from anywhere; the focused continue button takes it before the screen does.
void SongResults::input(InputEvent& ev)
{
    if (!ev.is_action_pressed("ui_accept")) return;
    // The event is used up even while the line is being typed, when go_on() does nothing.
    ev.handled = true;
    go_on();
}

// Reached from the button and from the accept action; m_leaving makes the second of two quick
// calls do nothing.
void SongResults::go_on()
{
    if (m_leaving || m_continue->disabled) return;
    m_leaving = true;
    game().audio->play_sfx("btn_accept");
    game().scene_changer->change_scene("LiveClearedRewards");
}

bool SongResults::new_best_shown() const { return m_new_best->visible; }
bool SongResults::full_combo_shown() const { return m_full_combo->visible; }
bool SongResults::continue_enabled() const { return !m_continue->disabled; }
std::string SongResults::score_text() const { return m_score->text; }
// The index is not checked, so j must be from 0 to 4, in the order of kJudgements.
std::string SongResults::count_text(int j) const { return m_counts[std::size_t(j)]->text; }
std::string SongResults::typed_text() const { return m_speech->text; }
std::string SongResults::timing_text() const { return m_timing->text; }
std::string SongResults::spread_text() const { return m_spread->text; }
