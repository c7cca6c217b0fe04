/*
 * Passes straight on to the chapter screen the moment it is ready.
 */
#include "screens/SelectStory.hpp"

#include "Game.hpp"
#include "screens/SceneChanger.hpp"

SelectStory::SelectStory(Game& game) : Screen(game, "SelectStory") {}

void SelectStory::ready() { game().scene_changer->change_scene("SelectStory_Chapter"); }
