// A hidden window with the software renderer, as in a headless run, for tests that draw and read
// the pixels back.
#pragma once

#include "engine/Math.hpp"
#include "engine/Renderer.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

namespace test_support {

// The colour of one pixel of what `r` has drawn, taken as opaque.
inline engine::Color read_pixel(engine::Renderer& r, int x, int y)
{
    Uint32 px = 0;
    SDL_Rect at{x, y, 1, 1};
    SDL_RenderReadPixels(r.sdl(), &at, SDL_PIXELFORMAT_ABGR8888, &px, 4);
    return {Uint8(px), Uint8(px >> 8), Uint8(px >> 16), 255};
}

// A fixture whose window and renderer are open for each test. A fixture that adds to SetUp calls
// this one first and stops when it failed; one that adds to TearDown calls this one last.
class HiddenWindowTest : public ::testing::Test {
protected:
    explicit HiddenWindowTest(int width = 1280, int height = 720) : m_width(width), m_height(height) {}

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, m_width, m_height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(renderer.init(window, true));
    }
    void TearDown() override
    {
        renderer.shutdown();
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    engine::Color pixel(int x, int y) { return read_pixel(renderer, x, y); }

    SDL_Window* window = nullptr;
    engine::Renderer renderer;

private:
    int m_width, m_height;
};

}  // namespace test_support
