/*
 * Checks the figures and overlays of a live (chibi, judgement label, skill cut-in, stage scenery)
 * on the screen layer of a booted game. A test places its element, calls it as gameplay would,
 * lets game time pass with frames() or seconds(), and reads node state such as texture, opacity,
 * position and the current animation. Checks made before any time passes pin what a call does at
 * once; those after a wait pin what its animation does. The suites share one fixture and differ in
 * name alone, so that one element's tests can be filtered by suite.
 */
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/LblAccuracy.hpp"
#include "gameplay_elements/SkillDisplay.hpp"
#include "gameplay_elements/StageScenery.hpp"
#include "scripts/Cards.hpp"
#include "support/DrawnRects.hpp"
#include "support/GameFixture.hpp"

#include <set>

using test_support::GameFixture;

namespace {

class Presentation : public GameFixture {
protected:
    // The base fixture is set up before boot(), and both run before the test body, which relies on
    // game and its screen layer being there.
    void SetUp() override
    {
        GameFixture::SetUp();
        boot();
    }
    // Hands the renderer to the element ahead of the other arguments. LblAccuracy is built without
    // a renderer, so its tests call add directly.
    template <class T, class... Args>
    T* place(Args&&... args)
    {
        return game->screen_layer->add<T>(game->app.renderer(), std::forward<Args>(args)...);
    }
    // Returns a chibi of lane N3 that has its card's pictures, loops idle and has lived through
    // one frame, so a test that starts a reaction starts it from idle.
    ChibiOnStage* chibi(const std::string& card = "reded_live")
    {
        auto* c = place<ChibiOnStage>("N3");
        c->set_textures(card);
        c->change_anim("idle");
        frames(1);
        return c;
    }
};

// One suite per element, so each can be run by its name.
class ChibiFigure : public Presentation {};
class LblAccuracyShow : public Presentation {};
class SkillDisplayShow : public Presentation {};
class StageSceneryShow : public Presentation {};

}  // namespace

// A failed chibi answers every reaction with idle, while the other looks play it and then fall
// back to idle. The expected animation is checked on return from change_anim and again 0.1 seconds
// later, so a redirect that arrives late or gets overwritten by the next frames fails as well.
TEST_F(ChibiFigure, ReactionsEndInIdleAndAFailedChibiNeverJumps)
{
    struct Case {
        const char* look;
        const char* anim;
        const char* right_after;  // the animation playing once change_anim returns
    };
    const Case cases[] = {
        {"fail", "jump", "idle"},  // a flick hit while failing
        {"fail", "hit_note", "idle"},       {"fail", "jump_simple", "idle"},
        {"good", "jump", "jump"},  // a fired skill
        {"normal", "hit_note", "hit_note"}, {"normal", "jump_simple", "jump_simple"},
        {"normal", "idle", "idle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.look) + " " + c.anim);
        ChibiOnStage* ch = chibi();
        // The status must be in place before change_anim, as the failed look is what turns a
        // requested jump into idle. For {"fail", "jump"} the animation is idle at once; for
        // {"good", "jump"} it is jump until the reaction is over.
        ch->status = c.look;
        ch->change_sprite();
        ch->change_anim(c.anim);
        EXPECT_EQ(ch->anim()->current_animation(), c.right_after);
        EXPECT_TRUE(ch->anim()->is_playing());
        seconds(0.1);
        EXPECT_EQ(ch->anim()->current_animation(), c.right_after);
        // Every reaction is over within a second; idle loops on.
        seconds(1.0);
        EXPECT_EQ(ch->anim()->current_animation(), "idle");
        EXPECT_TRUE(ch->anim()->is_playing());
        // Each case works on a chibi of its own; the frame after queue_free lets the old one go
        // before the next is placed, so no status or animation carries over.
        ch->queue_free();
        frames(1);
    }
}

TEST_F(ChibiFigure, ShowsTheLookOfItsStatusAndHidesWithoutACard)
{
    ChibiOnStage* ch = chibi("darozo_live");
    EXPECT_TRUE(ch->visible);
    // Collects the raw texture pointers: three looks give a set of three, and two looks sharing
    // one picture would give two.
    std::set<engine::Texture*> distinct;
    for (const char* look : {"normal", "good", "fail"}) {
        // Stops at a look without a picture, whose null pointer would otherwise be counted as a
        // texture of its own.
        ASSERT_TRUE(ch->chibis_texture[look]) << look;
        distinct.insert(ch->chibis_texture[look].get());
    }
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(ch->sprite()->texture, ch->chibis_texture["normal"]);
    ch->status = "fail";
    EXPECT_EQ(ch->sprite()->texture, ch->chibis_texture["normal"]) << "the look changes only with change_sprite";
    ch->change_sprite();
    EXPECT_EQ(ch->sprite()->texture, ch->chibis_texture["fail"]);
    // A new card keeps the current look.
    ch->set_textures(std::string("reded_schoolday"));
    // The status is still "fail" from the step above, hence chibi_fail.png of the new card.
    // Texture handles are compared, not pixels, so this also needs the renderer to give the same
    // texture for the same path.
    EXPECT_EQ(ch->sprite()->texture, game->app.renderer().texture("character_cards/reded_schoolday/chibi_fail.png"));

    // No value and an empty name both mean no card. show() comes first in each round, so the
    // second one cannot pass on the hidden state left by the first.
    for (const auto& none : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ch->show();
        ch->set_textures(none);
        EXPECT_FALSE(ch->visible);
    }
    // A real card brings the chibi back by itself, without a call to show().
    ch->set_textures(std::string("reded_schoolday"));
    EXPECT_TRUE(ch->visible);
}

TEST_F(ChibiFigure, DisabledChibiStaysOffWhateverComesLater)
{
    // The chibi is switched off 0.2 seconds into a jump, so there is a running animation to cut as
    // well as pictures to drop, the shadow's included.
    ChibiOnStage* ch = chibi();
    ch->change_anim("jump");
    seconds(0.2);
    ch->disable_chibi();
    EXPECT_TRUE(ch->disabled_chibi);
    EXPECT_FALSE(ch->visible);
    EXPECT_FALSE(ch->sprite()->texture);
    EXPECT_FALSE(ch->shadow()->texture);

    // Repeats the calls that would normally bring a chibi back: a new card, a new look and a new
    // reaction. Once disabled, it must ignore them all, down to loading no textures.
    ch->set_textures(std::string("reded_live"));
    ch->status = "good";
    ch->change_sprite();
    ch->change_anim("jump");
    EXPECT_FALSE(ch->visible);
    EXPECT_FALSE(ch->sprite()->texture);
    EXPECT_TRUE(ch->chibis_texture.empty());
    EXPECT_FALSE(ch->anim()->is_playing());
    // The jump that was cut off does not come back as idle either.
    seconds(1.5);
    // 1.5 seconds is longer than a reaction lasts, so a fall back to idle still pending from the
    // jump would have shown by now.
    EXPECT_FALSE(ch->anim()->is_playing());
    EXPECT_NE(ch->anim()->current_animation(), "idle");
}

TEST_F(LblAccuracyShow, NamesEachJudgementInItsOwnColour)
{
    auto* lbl = game->screen_layer->add<LblAccuracy>();
    const std::pair<int, const char*> cases[] = {{0, "PERFECT"}, {1, "GREAT"}, {2, "GOOD"}, {3, "BAD"},
                                                 {-1, "MISS"},   {4, "MISS"},  {-7, "MISS"}};
    std::set<std::uint32_t> colours;
    for (const auto& [code, text] : cases) {
        lbl->show_judgement(code);
        EXPECT_EQ(lbl->text(), text) << code;
        engine::Color c = lbl->color();
        // Gathers one colour for each of the five judgements, -1 for a miss and 0 to 3 for the
        // hits, packed into one number without alpha. Codes 4 and -7 must read MISS too, but their
        // colour is not looked at.
        if (code >= -1 && code <= 3) colours.insert(c.r << 16 | c.g << 8 | c.b);
    }
    EXPECT_EQ(colours.size(), 5u);
}

TEST_F(LblAccuracyShow, RestartsItsShowOnEveryJudgement)
{
    auto* lbl = game->screen_layer->add<LblAccuracy>();
    auto* pop = lbl->find("Pop");
    EXPECT_EQ(pop->opacity, 0) << "nothing shows before the first judgement";
    lbl->show_judgement(0);
    seconds(0.25);
    EXPECT_GT(pop->opacity, 0.5f);
    // The bound lies a little below the 0.25 seconds waited, which leaves room for time advancing
    // in whole frames.
    EXPECT_GT(lbl->anim()->position(), 0.2);
    // The second judgement comes while the first is still showing. No frame runs before the next
    // check, so the position must be exactly 0: the show is rewound, not left to play on.
    lbl->show_judgement(1);
    EXPECT_EQ(lbl->anim()->position(), 0);
    EXPECT_TRUE(lbl->anim()->is_playing());
    EXPECT_EQ(lbl->anim()->current_animation(), "show");
    seconds(1.0);
    EXPECT_FALSE(lbl->anim()->is_playing());
    EXPECT_LT(pop->opacity, 0.05f) << "the label fades out after its show";
}

// Runs the six lanes one after another on the same display, so each cut-in also starts from what
// the previous one left behind. N1 to N3 use the left slot and N4 to N6 the right one.
TEST_F(SkillDisplayShow, CutInSlidesInFromItsSideAndTheSongPanelGivesWay)
{
    // The display receives this plain node as its song panel and changes its opacity; the test
    // reads the result straight from the node.
    auto* song_panel = game->screen_layer->add<engine::Node>("SongDetails");
    auto* sd = place<SkillDisplay>(song_panel);
    struct Case {
        const char* lane;
        const char* anim;
        float slot_x;
    };
    const Case cases[] = {
        {"N1", "show_card_character_L_to_R", SkillDisplay::kLeftPlate.x},
        {"N2", "show_card_character_L_to_R", SkillDisplay::kLeftPlate.x},
        {"N3", "show_card_character_L_to_R", SkillDisplay::kLeftPlate.x},
        {"N4", "show_card_character_R_to_L", SkillDisplay::kRightPlate.x},
        {"N5", "show_card_character_R_to_L", SkillDisplay::kRightPlate.x},
        {"N6", "show_card_character_R_to_L", SkillDisplay::kRightPlate.x},
    };
    auto art = game->app.renderer().texture("character_cards/reded_live/character.png");
    ASSERT_TRUE(art);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lane);
        sd->show_character(art, c.lane);
        EXPECT_EQ(sd->last_character_animation(), c.anim);
        EXPECT_EQ(sd->character()->texture, art);
        // Read before any time passes, so this is where the slide begins. A left card has to end
        // at a greater x than this and a right card at a smaller one.
        const float start = sd->card()->position.x;
        seconds(1.0);
        const bool left_to_right = std::string(c.anim).find("L_to_R") != std::string::npos;
        EXPECT_EQ(sd->card()->position.x > start, left_to_right) << start << " -> " << sd->card()->position.x;
        EXPECT_FLOAT_EQ(sd->card()->position.x, c.slot_x) << "the card rests in its slot";
        EXPECT_FLOAT_EQ(sd->card()->opacity, 1.f);
        // The song panel fades out of the left slot while a left card shows there, and only then.
        EXPECT_FLOAT_EQ(song_panel->opacity, left_to_right ? 0.f : 1.f);
        // Two seconds after the start the cut-in is over: the card has faded and the panel is
        // back, whichever side was used.
        seconds(1.0);
        EXPECT_FALSE(sd->character_playing());
        EXPECT_LT(sd->card()->opacity, 0.05f);
        EXPECT_FLOAT_EQ(song_panel->opacity, 1.f);
    }
    // A left card cut short by a right one leaves the left slot to the song panel at once.
    sd->show_character(art, "N1");
    seconds(0.5);
    // card() follows the side shown last, so the left card is kept here, before the call for N6
    // makes card() return the right one.
    engine::Node* left_card = sd->card();
    sd->show_character(art, "N6");
    EXPECT_FLOAT_EQ(left_card->opacity, 0.f);
    EXPECT_FLOAT_EQ(song_panel->opacity, 1.f);
    // Without a picture (visual effects off) the card shows the title alone.
    sd->show_character(nullptr, "N2");
    EXPECT_FALSE(sd->character()->texture);
    EXPECT_FALSE(sd->character()->is_visible_in_tree());
    EXPECT_TRUE(sd->character_playing());
    seconds(2.5);
    EXPECT_FALSE(sd->character_playing());
    EXPECT_LT(sd->card()->opacity, 0.05f);
}

TEST_F(SkillDisplayShow, TitleAlphaAndReadyNotice)
{
    // Placed without a song panel, which the display must accept.
    auto* sd = place<SkillDisplay>();
    sd->set_title("Score Increase");
    EXPECT_EQ(sd->title(), "Score Increase");
    sd->set_character_alpha(0.5f);
    EXPECT_FLOAT_EQ(sd->character_alpha(), 0.5f);
    // The card's own fades keep their shape under the setting's opacity, which only the picture takes.
    sd->show_character(game->app.renderer().texture("character_cards/reded_live/character.png"), "N1");
    seconds(0.9);
    EXPECT_FLOAT_EQ(sd->card()->opacity, 1.f);
    // Opacities multiply down the tree: the card at 1 times the picture at 0.5 gives 0.5, while
    // the title beside it stays at 1. Had the setting gone to the card, the title would read 0.5
    // as well.
    EXPECT_NEAR(sd->character()->global_opacity(), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(sd->card()->find("Title")->global_opacity(), 1.f);

    EXPECT_FALSE(sd->ready_notice_playing());
    auto thumb = game->app.renderer().texture("character_cards/voduva_schoolday/thumb.png");
    sd->show_ready(thumb);
    EXPECT_TRUE(sd->ready_notice_playing());
    EXPECT_EQ(sd->ready_thumb()->texture, thumb);
    // The second notice starts at one second. At two seconds it must still play and at three it
    // must be over, so a notice lasts between one and two seconds; without the restart the first
    // would already have ended at the check made at two.
    seconds(1.0);
    sd->show_ready(thumb);  // a second skill waiting restarts the notice
    seconds(1.0);
    EXPECT_TRUE(sd->ready_notice_playing());
    seconds(1.0);
    EXPECT_FALSE(sd->ready_notice_playing());
}

TEST_F(SkillDisplayShow, EverySkillTitleFitsItsCardInBothLanguages)
{
    auto* sd = place<SkillDisplay>();
    engine::Renderer& r = game->app.renderer();
    for (const char* lang : {"en", "es"}) {
        // The locale is set before Cards is built from the translation, so the titles read below
        // are in the language of this round.
        game->translation.set_locale(lang);
        const Cards cards(game->translation);
        for (const auto& [id, record] : Cards::cards().items()) {
            const std::string title = cards.get_card_data(id)["skill_type_title"].get<std::string>();
            SCOPED_TRACE(std::string(lang) + " " + id + ": " + title);
            sd->set_title(title);
            // One set_title has to reach both cards, as each side is measured without being shown
            // first.
            for (const char* side : {"CutInLeft", "CutInRight"}) {
                SCOPED_TRACE(side);
                engine::Node* card = sd->find(side);
                const auto text = test_support::drawn_rects(*card->find("Title"), r);
                const auto plate = test_support::drawn_rects(*card->find("Plate"), r);
                const auto portrait = test_support::drawn_rects(*card->find("Portrait/Frame"), r);
                // Exactly one rectangle each, so index 0 below stands for the whole title, plate
                // and frame.
                ASSERT_EQ(text.size(), 1u);
                ASSERT_EQ(plate.size(), 1u);
                ASSERT_EQ(portrait.size(), 1u);
                const engine::Rect t = text[0].rect, p = plate[0].rect;
                // Touching the plate's edge still counts as fitting. On a plate from x 100 to 400,
                // a title at 120 may be 280 wide but not 281.
                EXPECT_GE(t.x, p.x);
                EXPECT_GE(t.y, p.y);
                EXPECT_LE(t.x + t.w, p.x + p.w);
                EXPECT_LE(t.y + t.h, p.y + p.h);
                EXPECT_FALSE(test_support::overlaps(t, portrait[0].rect)) << "the title runs under the portrait";
            }
        }
    }
}

TEST_F(StageSceneryShow, LayersAndChibiPlaces)
{
    auto* sc = place<StageScenery>();
    ASSERT_FALSE(sc->children().empty());
    // Gives a node's place among the scenery's direct children, where a later child is drawn in
    // front of an earlier one, or -1 for a node that is not among them.
    auto order = [&](const engine::Node* n) {
        const auto& kids = sc->children();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == n) return int(i);
        return -1;
    };
    // The darkness dims the picture and the crowd; the band stands lit in front of them.
    for (const engine::Node* dimmed : {sc->find("Background"), sc->lightstick_group(0), sc->lightstick_group(1)})
        EXPECT_LT(order(dimmed), order(sc->darkness()));
    EXPECT_GT(order(sc->chibi_row()), order(sc->darkness()));
    sc->set_darkness_alpha(0.55f);
    EXPECT_FLOAT_EQ(sc->darkness()->opacity, 0.55f);
    // Along the front edge, the left lanes' members left of the middle and the right lanes' right
    // of it, in lane order, each clear of its neighbour.
    const float chibi_width = 200.f * ChibiOnStage::kStageScale * StageScenery::kChibiScale;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const engine::Vec2 p = StageScenery::chibi_position(i);
        EXPECT_GT(p.y, 690.f);
        EXPECT_LT(p.y, 720.f);
        // 640 is the middle of the stage: places 0 to 2 lie left of it, 3 to 5 right.
        EXPECT_EQ(p.x < 640.f, i < 3);
        if (i > 0) {
            EXPECT_GE(p.x - StageScenery::chibi_position(i - 1).x, chibi_width);
        }
    }
    // Fills the row before the scenery is hidden, since the visibility loop further down would
    // check nothing on an empty row.
    for (int i = 0; i < 6; ++i) {
        auto* c = sc->chibi_row()->add<ChibiOnStage>(game->app.renderer(), "N" + std::to_string(i + 1));
        c->set_textures(std::string("reded_live"));
    }
    // A video hides the picture, the chibis and the lightsticks; the darkness still dims the video.
    sc->hide_scenery();
    EXPECT_FALSE(sc->lightsticks_visible());
    EXPECT_FALSE(sc->find("Background")->visible);
    // Asks through the parents, so hiding the row as a whole is enough and the chibis' own visible
    // flags may stay set.
    for (const auto& c : sc->chibi_row()->children()) EXPECT_FALSE(c->is_visible_in_tree());
    EXPECT_TRUE(sc->darkness()->is_visible_in_tree());
}

TEST_F(StageSceneryShow, LightsticksSwayStopAndSpeedUp)
{
    auto* sc = place<StageScenery>();
    for (int g = 0; g < 2; ++g) {
        // The sticks must be there before front() is called on each group below, which is
        // undefined on an empty list.
        ASSERT_EQ(sc->lightstick_group(g)->children().size(), std::size_t(StageScenery::kSticksPerGroup));
        for (const auto& stick : sc->lightstick_group(g)->children())
            EXPECT_TRUE(stick->find_as<engine::Sprite>("Light")->texture);
    }
    engine::Node* front = sc->lightstick_group(1)->children().front().get();
    engine::Node* back = sc->lightstick_group(0)->children().front().get();
    EXPECT_TRUE(sc->lightsticks_visible());
    EXPECT_FALSE(sc->lightsticks_playing());

    float before = front->rotation;
    seconds(0.5);
    EXPECT_FLOAT_EQ(front->rotation, before) << "still until played";

    sc->play_lightsticks();
    seconds(0.5);
    EXPECT_TRUE(sc->lightsticks_playing());
    EXPECT_GT(std::abs(front->rotation - before), 0.3f);
    // The two groups swing against each other.
    EXPECT_LT(front->rotation * back->rotation, 0);

    // The cheer after a cleared song: faster, from where the sway is.
    double pos = sc->anim()->position();
    // A new speed must not rewind the sway. No frame runs between the two position reads, so they
    // have to be equal.
    sc->play_lightsticks(7);
    EXPECT_DOUBLE_EQ(sc->anim()->position(), pos);
    EXPECT_FLOAT_EQ(sc->lightsticks_speed(), 7);
    sc->stop_lightsticks();
    // Stopping leaves the sticks at the angle they had, not back at rest.
    float stopped = front->rotation;
    seconds(0.3);
    EXPECT_FALSE(sc->lightsticks_playing());
    EXPECT_FLOAT_EQ(front->rotation, stopped);

    sc->hide_lightsticks();
    EXPECT_FALSE(sc->lightsticks_visible());
    sc->show_lightsticks();
    EXPECT_TRUE(sc->lightsticks_visible());
}
