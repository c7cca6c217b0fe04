/*
 * Shows help pages one at a time in a panel over the host screen. The host adds its pages first,
 * then show() rewinds to page one; the pages stay alive between visits and only their visibility
 * changes. Button presses and the input handler meet in the same action methods. A step hides all
 * pages, moves m_current, shows the new page and then calls update_buttons(), which derives the
 * counter, disabled states, focus and m_last_page from m_current and the page count.
 */
#include "screens/element_HelpScreen.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Functions.hpp"

using namespace engine;

namespace {
Button* pager_button(Renderer& r, Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size)
{
    auto* b = apply_button_looks(r, parent->add<Button>(name, text, size));
    b->position = pos;
    return b;
}
}  // namespace

element_HelpScreen::element_HelpScreen(Game& game, std::string title) : Node("element_HelpScreen"), m_game(game)
{
    visible = false;
    add_to_group("ui_focus_scope");  // the focus stays inside the pager while it is shown
    Renderer& r = game.app.renderer();
    add<ColorRect>("Shade", Vec2{1280, 720}, Color{4, 4, 12, 200});
    auto* panel = add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{1040, 600}, 24);
    panel->position = {120, 60};
    auto* heading = panel->add<Label>("Heading", game.tr(title), 34);
    heading->bold = true;
    heading->position = {48, 30};
    m_counter = panel->add<Label>("Counter", "", 22);
    m_counter->position = {940, 40};
    m_counter->align = Align::Right;
    m_counter->color = {220, 200, 240, 255};
    m_page_root = panel->add<Node>("Pages");
    m_page_root->position = {48, 100};
    m_prev = pager_button(r, panel, "Prev", game.tr("PREVIOUS"), {48, 512}, {220, 60});
    m_next = pager_button(r, panel, "Next", game.tr("NEXT"), {772, 512}, {220, 60});
    m_close = pager_button(r, panel, "CloseX", "X", {960, 24}, {52, 52});
    m_prev->pressed.connect(*this, [this] { action_prev(); });
    m_next->pressed.connect(*this, [this] { action_next(); });
    m_close->pressed.connect(*this, [this] { action_close(); });
    m_prev->add<element_btn_icon>(game, "LEFT")->position = {-24, 30};
    m_next->add<element_btn_icon>(game, "RIGHT")->position = {244, 30};
}

// Pages start hidden and are named from "Page1" upwards. Adding one while the pager is open leaves
// the counter and buttons as they were until the next step or show() recomputes them.
Node* element_HelpScreen::add_page(const std::string& text_key, const std::string& picture)
{
    auto* page = m_page_root->add<Node>("Page" + std::to_string(m_pages.size() + 1));
    float text_x = 0;
    if (!picture.empty()) {
        auto* pic = page->add<Sprite>("Picture", m_game.app.renderer().texture(picture));
        pic->position = {170, 190};
        Vec2 sz = pic->drawn_size();
        // The picture shrinks to fit 300 by 360 and is never enlarged: 600 by 400 gives min(1,
        // 0.5, 0.9) = 0.5. The width test avoids dividing by zero when the texture has no size.
        float fit = sz.x > 0 ? std::min(1.f, std::min(300.f / sz.x, 360.f / sz.y)) : 1.f;
        pic->scale = {fit, fit};
        text_x = 370;
    }
    auto* text = page->add<Label>("Text", m_game.tr(text_key), 28);
    text->position = {text_x, 20};
    // 944 is the panel's 1040 less a 48 margin on both sides; beside a picture the text keeps 944
    // - 370 = 574.
    text->width = 944 - text_x;
    page->visible = false;
    m_pages.push_back(page);
    return page;
}

void element_HelpScreen::hide_pages()
{
    for (Node* p : m_pages) p->visible = false;
}

void element_HelpScreen::update_buttons()
{
    m_prev->disabled = false;
    m_last_page = false;
    int n = int(m_pages.size());
    m_counter->text = n > 1 ? std::to_string(m_current + 1) + " / " + std::to_string(n) : "";
    // With no page or a single one there is nowhere to step, so m_last_page stays false and "next"
    // does nothing rather than closing. The close button takes the focus instead.
    if (n <= 1) {
        m_prev->disabled = true;
        m_next->disabled = true;
        m_close->grab_focus();
        return;
    }
    m_next->disabled = false;
    if (m_current == 0) m_prev->disabled = true;
    if (m_current == n - 1) {
        m_next->text = m_game.tr("CLOSE");
        m_last_page = true;
    } else {
        m_next->text = m_game.tr("NEXT");
    }
    // Focus stays on whichever pager button has it, so repeated presses keep stepping. The second
    // check moves it off "previous" when that button has just been disabled on the first page.
    if (!m_next->has_focus() && !m_prev->has_focus()) m_next->grab_focus();
    if (m_prev->disabled && m_prev->has_focus()) m_next->grab_focus();
}

void element_HelpScreen::show()
{
    shown.emit();
    m_current = 0;
    visible = true;
    move_to_front();
    update_buttons();
    hide_pages();
    if (!m_pages.empty()) m_pages[0]->visible = true;
}

void element_HelpScreen::action_prev()
{
    // On the first page, or with no pages, update_buttons() has disabled this button, so the step
    // below always has a page before it and a valid index.
    if (m_prev->disabled) return;
    hide_pages();
    m_game.audio->play_sfx("btn_accept");
    m_current = Functions::get_new_position_on_array(m_pages.size(), m_current, "prev");
    m_pages[std::size_t(m_current)]->visible = true;
    update_buttons();
}

void element_HelpScreen::action_next()
{
    // This comes before the accept sound because action_close() plays its own.
    if (m_last_page) {
        action_close();
        return;
    }
    if (m_next->disabled) return;
    hide_pages();
    m_game.audio->play_sfx("btn_accept");
    m_current = Functions::get_new_position_on_array(m_pages.size(), m_current, "next");
    m_pages[std::size_t(m_current)]->visible = true;
    update_buttons();
}

void element_HelpScreen::action_close()
{
    // A repeated close does nothing, so closed is emitted once for each time the pager is shown.
    if (!visible) return;
    m_game.audio->play_sfx("btn_back");
    visible = false;
    m_prev->release_focus();
    m_next->release_focus();
    m_close->release_focus();
    closed.emit();
}

void element_HelpScreen::input(InputEvent& ev)
{
    if (!visible) return;
    // Left and right are consumed even when their button is disabled, so they cannot move anything
    // on the host screen.
    if (ev.is_action_pressed("ui_left")) {
        if (!m_prev->disabled) action_prev();
        ev.handled = true;
    } else if (ev.is_action_pressed("ui_right")) {
        if (!m_next->disabled) action_next();
        ev.handled = true;
    } else if (ev.is_action_pressed("ui_cancel")) {
        action_close();
        ev.handled = true;
    } else if (ev.type != InputEvent::Type::Key) {
        // The pager covers the screen: nothing beneath reacts while it is shown.
        ev.handled = true;
    }
}
