/*
 * Shows the live's score, stamina, combo and judgement, and runs the pause, out-of-stamina and
 * end-of-live flows. The running numbers live in the shared live record, not in this node:
 * note_destroyed() turns each judged note into changes there and refreshes the labels, and
 * update_stamina() opens the fail panel when the bar runs empty. Pausing and failing share one
 * overlay, whose panels and countdown are told apart by which of them is visible. Resuming goes
 * through the countdown, and the stage stays paused until its timer ends. Menu keys are caught by
 * a hook that either swallows them or lets them travel on to the focused button.
 */
#include "gameplay_elements/Hud.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/InputHook.hpp"
#include "engine/SceneTree.hpp"
#include "engine/Timer.hpp"
#include "engine/Translation.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/ui/Button.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/LblAccuracy.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/LiveStageView.hpp"
#include "gameplay_elements/Pad.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/Vars.hpp"

#include <algorithm>
#include <cmath>

using namespace engine;
using live_rules::kLanes;

namespace {

// The HUD's figures never show a negative number.
std::string zero_padded(long long value, int width) { return Functions::zero_fill(std::max(0LL, value), width); }

Button* hud_button(Renderer& r, Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size)
{
    auto* b = parent->add<Button>(name, text, size);
    b->position = pos;
    b->font_size = 22;
    b->bold = true;
    return apply_button_looks(r, b);
}

// A label centred on its node's origin, so "show" animations can scale it about its middle.
Label* centred_label(Node* holder, const std::string& name, const std::string& text, int size, float width, Color color)
{
    auto* l = holder->add<Label>(name, text, size);
    l->bold = true;
    l->align = Align::Center;
    l->width = width;
    // Shifts the label by half its width and 0.62 of its font size, which puts the text's middle
    // near the holder's origin. An 88 point title 900 wide sits at {-450, -54.56}, so scaling the
    // holder grows it evenly instead of from a corner.
    l->position = {-width / 2, -float(size) * 0.62f};
    l->color = color;
    l->shadow = {0, 0, 0, 190};
    return l;
}

// A message of the table, or its English text while the table does not have the key yet.
std::string text_of(const Translation& translation, const std::string& key, const std::string& english)
{
    return translation.has(key) ? translation.tr(key) : english;
}

NinePatch* panel(Renderer& r, Node* parent, const std::string& name, Rect rect)
{
    auto* p = parent->add<NinePatch>(name, r.texture("assets/ui/panel.png"), Vec2{rect.w, rect.h}, 24);
    p->position = {rect.x, rect.y};
    return p;
}

}  // namespace

Hud::Hud(LiveStageView& stage) : Node("Hud"), m_stage(stage)
{
    // The stage is paused while the overlay is up, yet the countdown, the input guard and the
    // panels have to keep running.
    process_mode = ProcessMode::Always;
    next_screen = stage.has_screen("SongResults") ? "SongResults" : "DevScreen";
    build();
}

Json& Hud::live() const { return m_stage.services().vars.live; }

std::string Hud::song_selection_screen() const
{
    return m_stage.has_screen("SelectSongScr") ? "SelectSongScr" : "DevScreen";
}

// Animation keys take node pointers, so each node is created before the animation that moves it.
// Positions are fixed points of a 1280x720 layout.
void Hud::build()
{
    const StageServices& services = m_stage.services();
    Renderer& r = services.renderer;
    const Translation& tr = services.translation;

    // Score, top left.
    auto* score_panel = panel(r, this, "ScorePanel", {18, 12, 300, 84});
    score_panel->opacity = 0.85f;
    auto* score_title = add<Label>("ScoreTitle", text_of(tr, "HUD_SCORE", "SCORE"), 15);
    score_title->position = {36, 20};
    score_title->bold = true;
    score_title->color = {255, 200, 230, 255};
    m_score = add<Label>("Score", zero_padded(0, 8), 40);
    m_score->position = {34, 38};
    m_score->bold = true;
    m_score->shadow = {0, 0, 0, 170};
    auto* added_holder = add<Node>("AddedScore");
    added_holder->position = {392, 54};
    m_added = centred_label(added_holder, "Label", "", 24, 160, Color{255, 226, 120, 255});
    // Invisible until the first points arrive; the "show" animation raises the opacity and fades
    // it back to 0.
    m_added->opacity = 0;
    m_added_anim = add<AnimationPlayer>("AddedScoreAnim");
    m_added_anim->add("show", 0.7)
        .key(m_added, Prop::Opacity, 0, 1.f)
        .key(m_added, Prop::Opacity, 0.45, 1.f)
        .key(m_added, Prop::Opacity, 0.7, 0.f)
        .key(added_holder, Prop::PositionY, 0, 62.f)
        .key(added_holder, Prop::PositionY, 0.25, 52.f)
        .key(added_holder, Prop::PositionY, 0.7, 46.f);

    // Stamina, top right.
    auto* bar_panel = panel(r, this, "StaminaPanel", {772, 12, 430, 84});
    bar_panel->opacity = 0.85f;
    auto* bar_title = add<Label>("StaminaTitle", text_of(tr, "HUD_STAMINA", "STAMINA"), 15);
    bar_title->position = {792, 20};
    bar_title->bold = true;
    bar_title->color = {200, 235, 255, 255};
    auto* bar_back = add<ColorRect>("StaminaBack", Vec2{400, 24}, Color{14, 10, 30, 230});
    bar_back->position = {787, 52};
    m_bar_fill = add<Sprite>("StaminaFill", r.texture("assets/stamina_green_bar.png"));
    m_bar_fill->centered = false;
    m_bar_fill->position = {787, 52};
    // The fill is cut by its region rather than scaled, so a shrinking bar loses its right end
    // without squeezing the picture.
    m_bar_fill->has_region = true;
    m_bar_fill->region = {0, 0, 400, 24};
    m_stamina = add<Label>("Stamina", "1000 / 1000", 20);
    m_stamina->bold = true;
    m_stamina->align = Align::Right;
    m_stamina->width = 200;
    m_stamina->position = {987, 20};

    m_pause_button = hud_button(r, this, "PauseButton", "II", {1214, 26}, {50, 50});
    m_pause_button->font_size = 20;
    m_pause_button->pressed.connect(*this, [this] {
        // The same three conditions that menu_key() checks for the keys: no overlay yet, live not
        // ended, stamina left. At zero stamina a pause would put the wrong panel over a lost live.
        if (!overlay_shown() && !m_ended && live().value("stamina_now", 0) > 0) pause();
    });

    // Combo, in the right margin beside the lanes, level with the outer pads of the arc.
    m_combo_panel = add<Node>("ComboPanel");
    m_combo_panel->position = kComboPos;
    m_combo = centred_label(m_combo_panel, "Combo", zero_padded(0, 3), kComboSize, 220, Color{255, 255, 255, 255});
    auto* combo_title = centred_label(m_combo_panel, "ComboTitle", text_of(tr, "HUD_COMBO", "COMBO"), 20, 220,
                                      Color{255, 170, 215, 255});
    combo_title->position.y += 42;
    m_combo_anim = add<AnimationPlayer>("ComboAnim");
    m_combo_anim->add("bump", 0.15).key_scale(m_combo_panel, 0, {1.1f, 1.1f}).key_scale(m_combo_panel, 0.15, {1, 1});

    // The judgement, in the top band right above the point the notes come from.
    m_accuracy = add<LblAccuracy>();
    m_accuracy->position = kJudgementPos;

    // End titles.
    m_title_cleared = centred_label(add<Node>("TitleCleared"), "Label", text_of(tr, "HUD_LIVE_CLEAR", "LIVE CLEAR!"),
                                    88, 900, Color{255, 222, 110, 255});
    m_title_failed = centred_label(add<Node>("TitleFailed"), "Label", text_of(tr, "HUD_LIVE_FAILED", "LIVE FAILED"), 88,
                                   900, Color{255, 110, 130, 255});
    for (Label* t : {m_title_cleared, m_title_failed}) {
        t->parent()->position = {640, 330};
        t->parent()->visible = false;
    }
    m_title_anim = add<AnimationPlayer>("TitleAnim");
    for (auto [name, t] : {std::pair{"show_cleared", m_title_cleared}, std::pair{"show_failed", m_title_failed}}) {
        Node* holder = t->parent();
        m_title_anim->add(name, 0.6)
            .key_scale(holder, 0, {1.8f, 1.8f})
            .key_scale(holder, 0.35, {0.94f, 0.94f})
            .key_scale(holder, 0.6, {1, 1})
            .key(holder, Prop::Opacity, 0, 0.f)
            .key(holder, Prop::Opacity, 0.3, 1.f);
    }

    // The pause overlay with its two panels and the countdown.
    m_overlay = add<ColorRect>("PauseOverlay", Vec2{1280, 720}, Color{4, 2, 16, 175});
    m_overlay->visible = false;
    build_pause_panel();
    build_fail_panel();

    auto* countdown_holder = m_overlay->add<Node>("Countdown");
    countdown_holder->position = {640, 330};
    m_countdown = centred_label(countdown_holder, "Label", "3", 140, 400, Color{255, 255, 255, 255});
    countdown_holder->visible = false;

    m_timer_continue = add<Timer>("TimerToContinue", kCountdownWait, true);
    m_timer_continue->timeout.connect(*this, [this] { on_countdown_end(); });
    m_timer_end = add<Timer>("TimerToEnd", kEndWait, true);
    // next_screen is read when the timer fires, not now, so start_timertoend() can still redirect
    // a failed live.
    m_timer_end->timeout.connect(*this, [this] { m_stage.change_screen(next_screen); });

    // Last, so it sees the keys before the panels' buttons do.
    add<InputHook>([this](InputEvent& ev) { return menu_key(ev); }, "MenuKeys");
}

void Hud::build_pause_panel()
{
    const StageServices& services = m_stage.services();
    Renderer& r = services.renderer;
    const Translation& tr = services.translation;
    m_pause_panel = m_overlay->add<Node>("PausePanel");
    m_pause_panel->add_to_group(Control::kFocusScopeGroup);
    const Rect box{340, 150, 600, 420};
    panel(r, m_pause_panel, "Panel", box);
    auto* title = m_pause_panel->add<Label>("Title", text_of(tr, "PAUSE", "PAUSE"), 44);
    title->bold = true;
    title->align = Align::Center;
    title->width = box.w;
    title->position = {box.x, 180};
    static const char* kDiffNames[4] = {"Easy", "Medium", "Hard", "Pro"};
    // Clamped because it indexes the four names below.
    const int diff = std::clamp(m_stage.difficulty(), 0, 3);
    auto* song = m_pause_panel->add<Label>("Song",
                                           services.vars.song_to_play_data.name + "  \u00B7  " +
                                               text_of(tr, Functions::difficulty_key(diff), kDiffNames[diff]),
                                           20);
    song->align = Align::Center;
    song->width = box.w - 40;
    song->max_lines = 1;
    song->position = {box.x + 20, 248};
    song->color = {255, 200, 230, 255};
    m_continue = hud_button(r, m_pause_panel, "Continue", text_of(tr, "CONTINUE", "Continue"), {520, 300}, {240, 62});
    m_continue->pressed.connect(*this, [this] { continue_live(); });
    m_exit = hud_button(r, m_pause_panel, "Exit", text_of(tr, "EXIT", "Exit"), {520, 380}, {240, 62});
    m_exit->pressed.connect(*this, [this] { exit_live(); });
    m_pause_hints = add_key_hints(m_pause_panel, {640, 510}, box.w - 40,
                                  {{{"UP", "DOWN"}, text_of(tr, "PAUSE_HINT_CHOOSE", "Choose")},
                                   {{"B"}, text_of(tr, "PAUSE_HINT_CONFIRM", "Confirm")},
                                   {{"A"}, text_of(tr, "CONTINUE", "Continue")}});
}

void Hud::build_fail_panel()
{
    const StageServices& services = m_stage.services();
    Renderer& r = services.renderer;
    const Translation& tr = services.translation;
    m_fail_panel = m_overlay->add<Node>("FailPanel");
    m_fail_panel->add_to_group(Control::kFocusScopeGroup);
    // The pause panel is the overlay's resting state and the fail panel starts hidden;
    // show_overlay() sets both each time, so the two are not up together.
    m_fail_panel->visible = false;
    const Rect box{300, 120, 680, 480};
    panel(r, m_fail_panel, "Panel", box);
    auto* drink = m_fail_panel->add<Sprite>("Drink", r.texture("assets/energy_drink.png"));
    drink->position = {640, 186};
    drink->size = {72, 72};
    m_fail_label = m_fail_panel->add<Label>("Text", "", 22);
    m_fail_label->align = Align::Center;
    m_fail_label->width = box.w - 40;
    m_fail_label->position = {box.x + 20, 236};
    m_fail_accept = hud_button(r, m_fail_panel, "Accept", text_of(tr, "ACCEPT", "Accept"), {520, 344}, {240, 62});
    m_fail_accept->pressed.connect(*this, [this] { spend_energy_drink(); });
    m_fail_decline = hud_button(r, m_fail_panel, "Decline", text_of(tr, "GIVEUP", "Give up"), {520, 424}, {240, 62});
    m_fail_decline->pressed.connect(*this, [this] { live_fail(); });
    m_fail_hints = add_key_hints(m_fail_panel, {640, 552}, box.w - 40,
                                 {{{"UP", "DOWN"}, text_of(tr, "PAUSE_HINT_CHOOSE", "Choose")},
                                  {{"B"}, text_of(tr, "PAUSE_HINT_CONFIRM", "Confirm")},
                                  {{"A"}, text_of(tr, "GIVEUP", "Give up")}});
}

// Lays icons and texts out from left to right while x tracks the row's width so far, then places
// the row by that width. For a first hint with two keys the icons are centred at 22 and 68, x
// reaches 90, and the text starts at 98.
Node* Hud::add_key_hints(Node* panel, Vec2 center, float max_width,
                         const std::vector<std::pair<std::vector<std::string>, std::string>>& hints)
{
    constexpr float kIcon = 44, kIconGap = 2, kTextGap = 8, kHintGap = 30;
    constexpr int kFont = 18;
    const StageServices& services = m_stage.services();
    auto* row = panel->add<Node>("KeyHints");
    // Touch screens have no keys, and the "hidden" layout shows no key anywhere.
    row->visible = !m_stage.is_android() && services.config.get_string("controls", "layout") != "hidden";
    float x = 0;
    for (const auto& [keys, text] : hints) {
        if (x > 0) x += kHintGap;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Node* icon = row->add_child(m_stage.make_input_icon(keys[i]));
            icon->position = {x + kIcon / 2, 0};
            x += kIcon + (i + 1 < keys.size() ? kIconGap : 0.f);
        }
        x += kTextGap;
        auto* label = row->add<Label>("Hint", text, kFont);
        label->color = {225, 215, 245, 255};
        label->position = {x, -float(kFont) * 0.62f};
        x += services.renderer.measure_text(text, kFont).x;
    }
    // A row too wide for its panel (a long translation) is narrowed to fit.
    const float k = x > max_width ? max_width / x : 1.f;
    // With 560 available, a row 700 wide gets k = 0.8 and is drawn 560 wide. The left edge must
    // use the scaled width: around 640 it lands at 360, whereas the unscaled width would push the
    // row off centre.
    row->scale = {k, k};
    row->position = {center.x - x * k / 2, center.y};
    return row;
}

void Hud::entered_tree()
{
    m_combo_panel->visible = false;
    // Adding 0 with the limit on leaves the stored value as it is, even one above the maximum, and
    // paints the bar, its text and its colour from it.
    update_stamina(0, "+", true);
    const player_record::BandCards cards = player_record::selected_band_cards(m_stage.services().vars.player);
    for (int i = 0; i < live_rules::kLaneCount; ++i) {
        const std::string lane = kLanes[i];
        const std::optional<std::string>& card = cards[std::size_t(i)];
        if (Pad* pad = m_stage.pad(lane)) {
            // The thumb goes in before init_pad(), and an empty card slot gives an empty name, the
            // same case that makes set_textures() hide the chibi.
            pad->thumb = card.value_or("");
            pad->init_pad();
        }
        if (ChibiOnStage* chibi = m_stage.chibi(lane)) chibi->set_textures(card);
    }
    // Comes after the cards are loaded, so each look is already in its chibi's map when the
    // picture is chosen. Disabling comes last because it drops those pictures again.
    change_chibis_sprite("normal");
    if (m_stage.visual_fx_disabled())
        for (const char* lane : kLanes)
            if (ChibiOnStage* chibi = m_stage.chibi(lane)) chibi->disable_chibi();
}

// Applies one judged note to the live and returns whether it counted. The order matters: the skill
// may change the judgement first, and the combo, score, stamina cost and tally that follow all use
// the changed one.
bool Hud::note_destroyed(int code, int score)
{
    Json& l = live();
    // Once stamina is gone, by failing or by exit_live(), later notes change nothing. This also
    // keeps a second empty-bar alert from opening over the first.
    if (l.value("stamina_now", 0) <= 0) return false;
    live_rules::Judged judged{code, score};
    // Skills are applied to hits and not to misses, so an active skill cannot rescue a missed
    // note.
    if (!l["active_skill"].is_null() && live_rules::is_hit_code(code))
        judged =
            live_rules::apply_skill(l["active_skill"].get<std::string>(), l.value("active_skill_quantity", 0), judged);
    const int c = judged.code;
    const int s = judged.score;
    // Every hit charges the band's skills, whatever its judgement.
    if (c >= live_rules::PERFECT)
        for (const char* lane : kLanes)
            if (Pad* pad = m_stage.pad(lane)) pad->add_note_played_count();

    int combo = live_rules::keeps_combo(c) ? l.value("combo", 0) + 1 : 0;
    l["combo"] = combo;
    // The record's combo falls back to 0 on a break, so the best run is kept separately.
    m_max_combo = std::max(m_max_combo, combo);
    m_combo->text = zero_padded(combo, 3);
    // Four digits and more take a smaller size, so the number stays within the margin.
    m_combo->font_size = m_combo->text.size() > 3 ? kComboSize * 3 / 4 : kComboSize;
    // The vertical offset depends on the font size, as in centred_label(), and has to follow when
    // the size changes or the number would drift off its centre.
    m_combo->position.y = -float(m_combo->font_size) * 0.62f;
    m_combo_panel->visible = combo >= live_rules::kComboShownFrom;
    if (combo >= live_rules::kComboShownFrom) m_combo_anim->play("bump");

    m_accuracy->show_judgement(c);

    l["score"] = l.value("score", 0) + s;
    show_score();
    if (s > 0) {
        m_added->text = "+" + std::to_string(s);
        // Stopped first, so points that come while the previous ones are still fading start the
        // animation over.
        m_added_anim->stop(true);
        m_added_anim->play("show");
    }

    // When this cost empties the bar, update_stamina() pauses the stage and opens the fail panel
    // before returning. The note that caused it is still tallied below.
    if (const int cost = live_rules::stamina_cost(c, m_stage.difficulty()); cost > 0) update_stamina(cost, "-");
    // A cost can overshoot, for example 30 - 50 = -20. Left negative, a refill of 1000 would end
    // at 980; from 0 it reaches the full 1000.
    if (l.value("stamina_now", 0) <= 0) l["stamina_now"] = 0;

    // The tally must already hold a number in this slot, since the value is read as an int before
    // one is added.
    auto& slot = l["notes"][live_rules::count_slot(c)];
    slot = slot.get<int>() + 1;
    return true;
}

void Hud::show_score() { m_score->text = zero_padded(live().value("score", 0), 8); }

// "+" adds and any other direction subtracts. With `limited`, a gain stops at the maximum but a
// value already above it is kept: with a maximum of 1000, 900 + 200 gives 1000 and 1100 stays
// 1100. Without it, 900 + 200 gives 1100. The bar, the chibis and possibly the fail panel then
// follow from the new value.
void Hud::update_stamina(int amount, const std::string& direction, bool limited)
{
    Json& l = live();
    int v = l.value("stamina_now", 1000);
    const int max = l.value("stamina_max", 1000);
    if (direction == "+") {
        if (!limited) v += amount;
        else if (v <= max) v = std::min(v + amount, max);
    } else {
        v -= amount;
    }
    l["stamina_now"] = v;

    Renderer& r = m_stage.services().renderer;
    if (v <= 0) {
        m_bar_fill->visible = false;
        m_stamina->text = "0000 / " + zero_padded(max, 4);
    } else {
        m_bar_fill->visible = true;
        // 250 of 1000 gives 0.25 and a region 100 wide. Values above the maximum are held at the
        // full 400, so the region never runs past the bar.
        const float frac = max > 0 ? std::clamp(float(v) / float(max), 0.f, 1.f) : 1.f;
        m_bar_fill->region = {0, 0, 400.f * frac, 24};
        m_stamina->text = zero_padded(v, 4) + " / " + zero_padded(max, 4);
    }
    // The length of the bar follows the maximum, but its colour follows fixed limits. With a
    // maximum of 1200, a value of 1100 fills about 367 of 400 and is already blue.
    if (v > 0 && v <= live_rules::kLowStamina) {
        change_chibis_sprite("fail");
        m_fill = "red";
        m_bar_fill->texture = r.texture("assets/stamina_red_bar.png");
    } else if (v > live_rules::kLowStamina && v <= 1000) {
        change_chibis_sprite("normal");
        m_fill = "green";
        m_bar_fill->texture = r.texture("assets/stamina_green_bar.png");
    } else if (v > 1000) {
        m_fill = "blue";
        m_bar_fill->texture = r.texture("assets/stamina_blue_bar.png");
    } else {
        m_fill.clear();
        // A note missed after the song's end cannot turn the ended live into a given-up one.
        if (m_ended) return;
        const StageServices& services = m_stage.services();
        services.audio.play_sfx("alert");
        const long long drinks = player_record::holding(services.vars.player, player_record::Holding::EnergyDrinks);
        // Set before the overlay opens, because show_overlay() hands out the focus: with too few
        // drinks the accept button refuses it and the give-up button gets it.
        m_fail_accept->disabled = drinks < required_energy_drinks;
        m_stage.set_stage_paused(true);
        m_fail_label->text = services.translation.tr_format(
            "YOURSTAMINABARISEMPTY", {std::to_string(required_energy_drinks), std::to_string(drinks)});
        show_overlay(true);
    }
}

void Hud::change_chibis_sprite(const std::string& look)
{
    for (const char* lane : kLanes) {
        ChibiOnStage* chibi = m_stage.chibi(lane);
        if (!chibi) continue;
        // The looks are switched together, so one chibi already in "fail" means the rest are too.
        // This spares the work on each further loss at low stamina.
        if (look == "fail" && chibi->status == "fail") return;
        chibi->status = look;
        chibi->change_sprite();
    }
}

void Hud::show_overlay(bool fail_panel)
{
    m_overlay->visible = true;
    m_fail_panel->visible = fail_panel;
    m_pause_panel->visible = !fail_panel;
    m_countdown->parent()->visible = false;
    // The guard is for presses meant for notes: while a song runs, a lane key struck just as the
    // overlay opens could otherwise confirm a button. Before the song starts there is nothing to
    // guard against, and the panel answers at once.
    if (m_stage.song_started()) m_guard = kInputGuard;
    // Must follow the visibility changes, since panel_buttons() finds the buttons by which panel
    // is showing.
    focus_first_panel_button();
}

// These states are read from the nodes' visibility and not stored anywhere else, so hiding or
// showing a panel is itself a change of state. Each one also needs the overlay, because a panel
// keeps its own flag while the overlay is hidden.
bool Hud::overlay_shown() const { return m_overlay->visible; }
bool Hud::pause_panel_shown() const { return m_overlay->visible && m_pause_panel->visible; }
bool Hud::fail_panel_shown() const { return m_overlay->visible && m_fail_panel->visible; }
bool Hud::counting_down() const { return m_overlay->visible && m_countdown->parent()->visible; }
bool Hud::key_hints_shown() const
{
    if (pause_panel_shown()) return m_pause_hints->visible;
    if (fail_panel_shown()) return m_fail_hints->visible;
    return false;
}
bool Hud::combo_panel_shown() const { return m_combo_panel->visible; }
bool Hud::end_title_shown(bool failed) const { return (failed ? m_title_failed : m_title_cleared)->parent()->visible; }
std::string Hud::stamina_text() const { return m_stamina->text; }
std::string Hud::score_text() const { return m_score->text; }
std::string Hud::added_score_text() const { return m_added->text; }
std::string Hud::combo_text() const { return m_combo->text; }
std::string Hud::fail_text() const { return m_fail_label->text; }

void Hud::pause()
{
    if (m_ended) return;
    m_stage.services().audio.play_sfx("btn_back");
    m_stage.set_stage_paused(true);
    show_overlay(false);
}

// Swaps the panels for the number but leaves the overlay up and the stage paused. That keeps
// overlay_shown() true, so neither the pause button nor a key can start another pause during the
// count.
void Hud::start_countdown()
{
    release_panel_focus();
    m_pause_panel->visible = false;
    m_fail_panel->visible = false;
    m_countdown->parent()->visible = true;
    m_timer_continue->start();
    m_countdown->text = std::to_string(int(kCountdownWait));
}

void Hud::on_countdown_end()
{
    m_stage.set_stage_paused(false);
    m_overlay->visible = false;
    m_countdown->parent()->visible = false;
    // Puts the pause panel back as the overlay's resting state after start_countdown() hid it.
    m_pause_panel->visible = true;
}

void Hud::continue_live()
{
    m_stage.services().audio.play_sfx("btn_accept");
    start_countdown();
}

void Hud::spend_energy_drink()
{
    const StageServices& services = m_stage.services();
    using player_record::Holding;
    const long long drinks = player_record::holding(services.vars.player, Holding::EnergyDrinks);
    // Checked again although the button is disabled without enough drinks: menu_key() calls this
    // method directly when no button has the focus, and then the disabled button stops nothing.
    if (drinks < required_energy_drinks) return;
    player_record::set_holding(services.vars.player, Holding::EnergyDrinks, drinks - required_energy_drinks);
    // Adding the whole maximum with the limit on fills the bar from 0 exactly to the maximum. It
    // also recolours the bar and takes the chibis out of their "fail" look while the value is at
    // most 1000.
    update_stamina(live().value("stamina_max", 1000), "+", true);
    // Saved after the drink is taken and before play resumes, so leaving the live later does not
    // give the drink back.
    SaveData(services.vars, &services.resources).save_savedata();
    start_countdown();
}

// Reached from the give-up button and from the cancel key. Stamina stays at 0, so notes still in
// flight are ignored by note_destroyed() while the live ends.
void Hud::live_fail()
{
    release_panel_focus();
    m_overlay->visible = false;
    m_stage.set_stage_paused(false);
    m_stage.song_failed();
}

void Hud::exit_live()
{
    // Nothing of a live that is left counts: no note is judged while the screen changes.
    live()["stamina_now"] = 0;
    release_panel_focus();
    m_stage.services().audio.play_sfx("btn_back");
    m_stage.set_stage_paused(false);
    // The stage is released just above, so the song is paused on its own to stay silent while the
    // screen changes.
    m_stage.song_player().set_paused(true);
    go_to_song_selection();
}

void Hud::go_to_song_selection() { m_stage.change_screen(song_selection_screen()); }

// Ends the live either way. m_ended is set first: from here on pausing is refused and an emptied
// bar no longer opens the fail panel. The title plays while the timer runs, and the timer then
// changes the screen.
void Hud::start_timertoend(bool failed)
{
    m_ended = true;
    Audio& audio = m_stage.services().audio;
    audio.play_sfx("skill_activated_oneshot_bus_sfx");
    if (failed) {
        next_screen = song_selection_screen();
        audio.play_sfx("people_boo");
        m_title_failed->parent()->visible = true;
        m_title_anim->play("show_failed");
    } else {
        m_title_cleared->parent()->visible = true;
        // The crowd cheers only for a clear above the low-stamina limit; a narrower one gets the
        // title without it.
        if (live().value("stamina_now", 0) > live_rules::kLowStamina) audio.play_sfx("people_cheer");
        m_title_anim->play("show_cleared");
    }
    m_timer_end->start();
}

// The order counts: the first button is the one that gets the focus when a panel opens. During the
// countdown both panels are hidden, so the list is empty.
std::vector<Button*> Hud::panel_buttons() const
{
    if (pause_panel_shown()) return {m_continue, m_exit};
    if (fail_panel_shown()) return {m_fail_accept, m_fail_decline};
    return {};
}

Button* Hud::focused_panel_button() const
{
    const Node* owner = tree() ? tree()->focus_owner() : nullptr;
    for (Button* b : panel_buttons())
        if (b == owner) return b;
    return nullptr;
}

void Hud::focus_first_panel_button()
{
    // On touch screens nothing holds a focus.
    if (m_stage.is_android()) return;
    // Stops at the first button that accepts the focus, which skips a disabled one.
    for (Button* b : panel_buttons())
        if (b->grab_focus()) return;
}

void Hud::release_panel_focus()
{
    // All four are released, so callers need not know which panel was up and a hidden button does
    // not keep the focus.
    for (Button* b : {m_continue, m_exit, m_fail_accept, m_fail_decline}) b->release_focus();
}

bool Hud::plays_a_lane(const InputEvent& ev) const
{
    const Input& input = m_stage.services().input;
    for (int i = 0; i < live_rules::kLaneCount; ++i) {
        const std::string lane = live_rules::lane_action(i);
        if (input.is_action_pressed(lane) && input.action_press_time(lane) == ev.time) return true;
    }
    return false;
}

// Returns true to swallow the event and false to let it travel on. Without the overlay it looks
// for a press that pauses; with the overlay it answers for the visible panel.
bool Hud::menu_key(InputEvent& ev)
{
    if (ev.type != InputEvent::Type::Action) return false;
    static const char* const kMenuActions[] = {"ui_select", "ui_accept", "ui_cancel", "ui_up",
                                               "ui_down",   "ui_left",   "ui_right"};
    if (std::none_of(std::begin(kMenuActions), std::end(kMenuActions), [&](const char* a) { return ev.action == a; }))
        return false;
    if (!overlay_shown()) {
        // Select (Tab) and back (Esc) both pause a running live.
        if (!ev.pressed || (ev.action != "ui_select" && ev.action != "ui_cancel")) return false;
        // Left unswallowed when the live has ended or stamina is gone, as there is nothing to
        // pause.
        if (m_ended || live().value("stamina_now", 0) <= 0) return false;
        // On a gamepad back (circle) also plays a lane: that press is the lane's only.
        if (ev.action == "ui_cancel" && plays_a_lane(ev)) return false;
        pause();
        return true;
    }
    // Behind the overlay no menu key reaches anything else, and none acts while the guard runs,
    // so the press that brought the overlay up cannot also answer it.
    if (m_guard > 0 || counting_down()) return true;
    // A release goes on to the focused button, which ends its hold.
    if (!ev.pressed) return false;
    const bool fail = fail_panel_shown();
    // Cancel takes a different side on each panel: it gives up on the fail panel but resumes from
    // the pause panel, so leaving a paused live needs the exit button.
    if (ev.action == "ui_cancel") {
        if (fail) live_fail();
        else continue_live();
        return true;
    }
    // Taken once, before any focus moves. The loop further down compares against this button, so
    // one key press moves the focus a single step.
    Button* focused = focused_panel_button();
    if (ev.action == "ui_accept") {
        // The focused button takes it; with none focused (touch was used), accept answers as the
        // panel's first button would.
        if (focused) return false;
        if (fail) spend_energy_drink();
        else continue_live();
        return true;
    }
    if (ev.action == "ui_up" || ev.action == "ui_down") {
        if (!focused) {
            focus_first_panel_button();
            return true;
        }
        // Two buttons, one above the other: either key goes to the other one when it can take the
        // focus (the accept button without drinks cannot).
        for (Button* b : panel_buttons())
            if (b != focused && b->can_take_focus()) b->grab_focus();
    }
    // Left, right and select do nothing on the panels but are still swallowed, so they cannot
    // reach anything behind the overlay.
    return true;
}

void Hud::process(double dt)
{
    if (m_guard > 0) m_guard = std::max(0.0, m_guard - dt);
    // Rounds up so the number stands for the second in progress: 2.4 s left shows 3 and 0.3 s
    // shows 1, never 0 while time remains.
    if (counting_down()) m_countdown->text = std::to_string(int(std::floor(m_timer_continue->time_left())) + 1);
}
