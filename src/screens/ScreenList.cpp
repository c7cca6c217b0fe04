#include "screens/DevScreen.hpp"
#include "screens/DevStage.hpp"
#include "screens/Scenario.hpp"
#include "screens/Screen.hpp"
#include "screens/SelectSongScr.hpp"

void register_screens(ScreenRegistry& r)
{
    r.add("DevScreen", [](Game& g) { return std::make_unique<DevScreen>(g); });
    r.add("DevIcons", [](Game& g) { return std::make_unique<DevIcons>(g); });
    r.add("DevStage", [](Game& g) { return std::make_unique<DevStage>(g); });
    r.add("SelectSongScr", [](Game& g) { return std::make_unique<SelectSongScr>(g); });
    r.add("Scenario", [](Game& g) { return std::make_unique<Scenario>(g); });
}
