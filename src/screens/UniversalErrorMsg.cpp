#include "screens/UniversalErrorMsg.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"

using namespace engine;

UniversalErrorMsg::UniversalErrorMsg(Game& game) : Node("UniversalErrorMsg"), m_game(game)
{
    process_mode = ProcessMode::Always;
    m_panel = add<Node>("Panel");
    m_panel->visible = false;
    // The shade blocks the screen beneath while a message is shown.
    m_panel->add<ColorRect>("Shade", Vec2{1280, 720}, Color{0, 0, 0, 150});
    Renderer& r = game.app.renderer();
    auto* box = m_panel->add<NinePatch>("Box", r.texture("assets/ui/panel.png"), Vec2{720, 320}, 24);
    box->position = {280, 180};
    m_label = box->add<Label>("Text", "", 26);
    m_label->position = {40, 40};
    m_label->width = 640;
    m_label->height = 180;
    m_label->min_font_size = 18;
    m_label->align = Align::Center;
    m_close = apply_button_looks(r, box->add<Button>("Close", game.tr("CLOSE"), Vec2{240, 60}));
    m_close->position = {240, 232};
    m_close->pressed.connect(*this, [this] { close(); });
    m_icon = m_close->add<element_btn_icon>(game, "N1");
    m_icon->position = {-30, 30};
}

const std::string& UniversalErrorMsg::text() const { return m_label->text; }

void UniversalErrorMsg::show_msg(const std::string& txt)
{
    m_game.audio->play_sfx("alert");
    m_close->text = m_game.tr("CLOSE");
    m_label->text = m_game.tr(txt);
    if (!m_panel->visible) {
        Node* owner = m_game.app.tree().focus_owner();
        m_return_focus = owner == m_close ? engine::NodeRef<engine::Control>()
                                          : engine::NodeRef<engine::Control>(dynamic_cast<engine::Control*>(owner));
    }
    m_panel->visible = true;
    m_close->grab_focus();
}

void UniversalErrorMsg::close()
{
    if (!m_panel->visible) return;
    m_game.audio->play_sfx("btn_back");
    m_panel->visible = false;
    m_close->release_focus();
    // Keyboard and gamepad players carry on from where they were.
    if (engine::Control* back = m_return_focus.get()) back->grab_focus();
    msg_closed.emit();
}

void UniversalErrorMsg::input(InputEvent& ev)
{
    if (!m_panel->visible) return;
    if (ev.is_action_pressed("n1") || ev.is_action_pressed("ui_cancel")) {
        close();
        ev.handled = true;
        return;
    }
    // While the box is shown, nothing under it takes input. Raw keys pass: they are the box's own
    // keys too, and a key taken here would take its actions with it; a text entry beneath lost
    // the focus to the close button and ignores them.
    if (ev.type != InputEvent::Type::Key) ev.handled = true;
}
