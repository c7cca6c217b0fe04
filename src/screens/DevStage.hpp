// Development screen of the stage presentation: the scenery with its lightsticks, six chibis
// cycling their looks and hops, judgement labels, skill-ready notices and skill pictures crossing
// the stage, all on a loop. Back (cancel) returns to the development screen.
#pragma once

#include "screens/Screen.hpp"

#include <memory>

class ChibiOnStage;
class Cards;
class LblAccuracy;
class SkillDisplay;
class StageScenery;

class DevStage : public Screen {
public:
    explicit DevStage(Game& game);
    ~DevStage() override;
    void ready() override;
    void input(engine::InputEvent& event) override;

private:
    void beat();

    std::unique_ptr<Cards> m_cards;
    StageScenery* m_scenery = nullptr;
    ChibiOnStage* m_chibis[6] = {};
    LblAccuracy* m_judgement = nullptr;
    SkillDisplay* m_skills = nullptr;
    int m_beat = 0;
};
