// The story list: the game has one story event, so entering it goes straight on to its chapters.
#pragma once

#include "screens/Screen.hpp"

class SelectStory : public Screen {
public:
    explicit SelectStory(Game& game);
    void ready() override;
};
