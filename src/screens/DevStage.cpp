#include "screens/DevStage.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/Timer.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/Hud.hpp"
#include "gameplay_elements/LblAccuracy.hpp"
#include "gameplay_elements/SkillDisplay.hpp"
#include "gameplay_elements/StageScenery.hpp"
#include "screens/SceneChanger.hpp"
#include "scripts/Audio.hpp"
#include "scripts/Cards.hpp"
#include "scripts/Config.hpp"

using namespace engine;

namespace {

// The band a new player starts with, lanes "N1" to "N6".
const char* const kBand[6] = {"vavoda_schoolday", "voduva_schoolday", "reded_schoolday",
                              "devoz_schoolday",  "darozo_schoolday", "dud_schoolday"};
const char* const kLooks[3] = {"normal", "good", "fail"};
const char* const kHops[3] = {"hit_note", "jump_simple", "jump"};
constexpr double kBeat = 0.4;

}  // namespace

DevStage::DevStage(Game& game) : Screen(game, "DevStage") {}

DevStage::~DevStage() = default;

void DevStage::ready()
{
    Game& g = game();
    m_cards = std::make_unique<Cards>(g.translation);
    Renderer& r = g.app.renderer();
    m_scenery = add<StageScenery>(r);
    m_scenery->set_darkness_alpha(float(g.config->get_real("live", "stage_alpha")));
    for (int i = 0; i < 6; ++i) {
        auto* c = m_scenery->chibi_row()->add<ChibiOnStage>(r, "N" + std::to_string(i + 1), StageScenery::kChibiHop);
        c->position = StageScenery::chibi_position(i);
        c->scale = {StageScenery::kChibiScale, StageScenery::kChibiScale};
        c->set_textures(std::string(kBand[i]));
        c->change_anim("idle");
        m_chibis[i] = c;
    }
    m_scenery->play_lightsticks();

    m_skills = add<SkillDisplay>(r);
    m_skills->set_character_alpha(float(g.config->get_real("live", "skill_char_alpha")));
    m_judgement = add<LblAccuracy>();
    m_judgement->position = Hud::kJudgementPos;

    auto* caption = add<Label>("Caption", "Stage presentation - looks and hops cycle per lane; cancel goes back", 16);
    caption->position = {16, 12};
    caption->color = {220, 220, 235, 255};
    caption->shadow = {0, 0, 0, 200};

    auto* timer = add<Timer>("Beat", kBeat, false);
    timer->timeout.connect(*this, [this] { beat(); });
    timer->start();
    beat();
}

void DevStage::beat()
{
    Renderer& r = game().app.renderer();
    const int b = m_beat++;
    // Every eight beats the looks move one place along the band.
    if (b % 8 == 0)
        for (int i = 0; i < 6; ++i) {
            m_chibis[i]->status = kLooks[(i + b / 8) % 3];
            m_chibis[i]->change_sprite();
        }
    m_chibis[b % 6]->change_anim(kHops[(b / 6) % 3]);
    m_judgement->show_judgement(b % 5 == 4 ? -1 : b % 5);

    // A skill every six beats, alternating sides; the next lane's notice shows it is waiting.
    if (b % 6 == 2) {
        const int lane = (b / 6 * 4 + 1) % 6;
        Json card = m_cards->get_card_data(std::string(kBand[lane]));
        m_skills->set_title(card["skill_type_title"].get<std::string>());
        m_skills->show_character(r.texture("character_cards/" + std::string(kBand[lane]) + "/character.png"),
                                 "N" + std::to_string(lane + 1));
    }
    if (b % 6 == 3)
        m_skills->show_ready(r.texture("character_cards/" + std::string(kBand[(b / 6 + 3) % 6]) + "/thumb.png"));
}

void DevStage::input(InputEvent& event)
{
    if (!event.is_action_pressed("ui_cancel")) return;
    event.handled = true;
    game().audio->play_sfx("btn_back");
    game().scene_changer->change_scene("DevScreen");
}
