/*
 * Runs one screen change at a time as a chain of timer and animation callbacks. change_scene()
 * starts a short wait, the wait starts the fade to black, and the end of that fade schedules the
 * swap and plays the same animation backwards. The end of the second run clears changing_scene,
 * emits scene_changed and starts a queued request.
 */
#include "screens/SceneChanger.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"
#include "engine/SceneTree.hpp"
#include "engine/Timer.hpp"

using namespace engine;

SceneChanger::SceneChanger(std::function<int(const std::string&)> replace_screen,
                           std::function<void(const std::string&)> show_error)
    : Node("SceneChanger"), m_replace(std::move(replace_screen)), m_show_error(std::move(show_error))
{
    // It works while a live is paused too.
    process_mode = ProcessMode::Always;
    m_cover = add<ColorRect>("Cover", Vec2{1280, 720}, Color{0, 0, 0, 255});
    m_cover->opacity = 0;
    m_cover->visible = false;
    m_loading = m_cover->add<Label>("Loading", "", 28);
    m_loading->position = {1240, 660};
    m_loading->align = Align::Right;
    m_loading->visible = false;
    m_anim = add<AnimationPlayer>("Anim");
    m_anim->add("fade", kFadeLength).key(m_cover, Prop::Opacity, 0, 0).key(m_cover, Prop::Opacity, kFadeLength, 1);
    m_anim->animation_finished.connect(*this, [this](const std::string& n) { on_fade_finished(n); });
    m_wait = add<Timer>("Wait", kPreFadeWait, true);
    m_wait->timeout.connect(*this, [this] {
        m_cover->visible = true;
        m_fading_out = false;
        m_anim->play("fade");
    });
    m_loading_timer = add<Timer>("LoadingTimer", kLoadingWait, true);
    m_loading_timer->timeout.connect(*this, [this] {
        m_loading->text = loading_text ? loading_text() : "Loading...";
        m_loading->visible = true;
    });
}

Node* SceneChanger::cover() const { return m_cover; }

void SceneChanger::change_scene(const std::string& path)
{
    if (changing_scene) {
        m_queued = path;
        return;
    }
    m_target = path;
    m_loading->visible = false;
    // A swift change takes about 0.1 + 0.25 + 0.25 = 0.6 s, less than the 0.8 s of this timer, so
    // the label shows only when something holds the change up.
    m_loading_timer->start();
    changing_scene = true;
    m_wait->start();
}

void SceneChanger::on_fade_finished(const std::string& name)
{
    if (name != "fade") return;
    // Both directions finish under the name "fade"; m_fading_out tells them apart.
    if (!m_fading_out) {
        // The cover hides the old screen now. The swap waits for the frame's end, as the tree is
        // being walked here and the old screen must not be freed under that walk.
        auto swap = [self = NodeRef<SceneChanger>(this), target = m_target] {
            SceneChanger* sc = self.get();
            if (!sc || !sc->m_replace) return;
            int err = sc->m_replace(target);
            if (err != 0 && sc->m_show_error) sc->m_show_error(std::to_string(err));
        };
        tree()->change_scene_at_frame_end(std::move(swap));
        m_fading_out = true;
        m_anim->play_backwards("fade");
        return;
    }
    m_cover->visible = false;
    m_loading_timer->stop();
    // Cleared before the signal, so a listener may start a change at once. A queued request then
    // finds changing_scene set again and goes back into the queue.
    changing_scene = false;
    scene_changed.emit();
    if (m_queued) {
        // Copied out first, since reset() destroys the string that change_scene() would otherwise
        // take by reference.
        std::string next = *m_queued;
        m_queued.reset();
        change_scene(next);
    }
}
