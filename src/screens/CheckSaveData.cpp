/*
 * Checks the save as soon as the screen is ready and branches on the result. A good save is loaded
 * and the screen moves on; a missing one uncovers the name form, whose create() makes the save; a
 * refused one leads to a permission request and a retry button; other errors stop start-up.
 * Messages go through the shared message box, and m_on_close remembers what should follow when it
 * closes. m_leaving and m_stopped mark the two final states, after which create() does nothing.
 */
#include "screens/CheckSaveData.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/SaveData.hpp"

using namespace engine;

namespace {

// Compares against a fixed list instead of calling isspace, so the locale has no effect and the
// negative char values of UTF-8 bytes cause no trouble.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

CheckSaveData::CheckSaveData(Game& game) : Screen(game, "CheckSaveData") {}

bool CheckSaveData::is_valid_player_name(std::string_view name)
{
    // Counts characters, not bytes, so an accented letter counts once. This test must come first:
    // it turns away the empty name, on which front() and back() would be undefined. "Ana B" has
    // five characters and passes, while "Anna" has four and fails.
    if (utf8_length(std::string(name)) < 5) return false;
    if (is_blank(name.front()) || is_blank(name.back())) return false;
    return name.find_first_of(":/\\?*\"|%<>") == std::string_view::npos;
}

// Creates all three layers at once: the form, the hidden terms panel and the cover, which starts
// out visible. The other methods only switch visibility, so they rely on this having run.
void CheckSaveData::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});
    auto* logo = add<Sprite>("Logo", r.texture("assets/logo_encore.png"));
    logo->position = {640, 118};
    logo->size = {360, 180};

    // The name entry, uncovered when there is no save yet.
    m_form = add<Node>("Form");
    m_form->position = {290, 236};
    m_form->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{700, 400}, 24);
    auto* title = m_form->add<Label>("Title", g.tr("NEWPLAYER_TITLE"), 32);
    title->bold = true;
    title->position = {0, 34};
    title->width = 700;
    title->align = Align::Center;
    auto* caption = m_form->add<Label>("Caption", g.tr("YOURNAME"), 22);
    caption->position = {90, 104};
    caption->color = {220, 205, 245, 255};
    m_name = m_form->add<LineEdit>("Name", Vec2{520, 60});
    m_name->position = {90, 138};
    m_name->font_size = 28;
    m_name->max_length = 24;
    m_name->placeholder = g.tr("NAME_PLACEHOLDER");
    // Submitting the text takes the same path as the Create button, so the checks in create()
    // serve both.
    m_name->text_submitted.connect(*this, [this](const std::string&) { create(); });
    auto* hint = m_form->add<Label>("Hint", g.tr("NAME_HINT"), 18);
    hint->position = {90, 206};
    hint->width = 520;
    hint->color = {190, 180, 215, 255};
    m_create = apply_button_looks(r, m_form->add<Button>("Create", g.tr("CREATE"), Vec2{250, 64}));
    m_create->position = {360, 296};
    m_create->font_size = 28;
    m_create->bold = true;
    m_create->pressed.connect(*this, [this] { create(); });
    m_terms_button = apply_button_looks(r, m_form->add<Button>("TermsButton", g.tr("TERMS"), Vec2{250, 64}));
    m_terms_button->position = {90, 296};
    m_terms_button->font_size = 22;
    m_terms_button->pressed.connect(*this, [this] { show_terms(); });

    auto [terms, tp] = add_modal_panel(*this, r, "Terms", {960, 580}, {160, 70});
    m_terms = terms;
    auto* tt = tp->add<Label>("Title", g.tr("TERMS_TITLE"), 32);
    tt->bold = true;
    tt->position = {48, 32};
    auto* text = tp->add<Label>("Text", g.tr("TERMS_TEXT"), 21);
    text->position = {48, 96};
    text->width = 864;
    m_terms_close = apply_button_looks(r, tp->add<Button>("Close", g.tr("CLOSE"), Vec2{240, 60}));
    m_terms_close->position = {360, 492};
    m_terms_close->pressed.connect(*this, [this] { hide_terms(); });
    m_terms->visible = false;

    // The loading cover over the form, with the retry button that a refused permission shows.
    m_cover = add<Node>("Cover");
    m_cover->add<ModalShade>("Black", Vec2{1280, 720}, Color{8, 6, 18, 255});
    auto* clogo = m_cover->add<Sprite>("Logo", r.texture("assets/logo_encore.png"));
    clogo->position = {640, 250};
    clogo->size = {480, 240};
    m_loading = m_cover->add<Label>("Loading", g.tr("LOADING"), 28);
    m_loading->position = {0, 420};
    m_loading->width = 1280;
    m_loading->align = Align::Center;
    m_retry = apply_button_looks(r, m_cover->add<Button>("Retry", g.tr("RETRY"), Vec2{260, 64}));
    m_retry->position = {510, 480};
    m_retry->font_size = 26;
    m_retry->pressed.connect(*this, [this] { retry(); });
    m_retry->visible = false;
}

void CheckSaveData::ready()
{
    Game& g = game();
    build_layout();
    // Connected before run_check(), which can show a message at once, and after build_layout(),
    // because the handler and the check both use the widgets.
    g.error_msg->msg_closed.connect(*this, [this] { on_msg_closed(); });
    run_check();
}

// Shows a message and records the one step to take when it closes. There is a single slot, so a
// later call replaces a step that is still waiting.
void CheckSaveData::show(const std::string& msg, OnClose then)
{
    m_on_close = then;
    game().error_msg->show_msg(msg);
}

void CheckSaveData::stop_with(const std::string& msg)
{
    // Start-up ends here: the screen goes away and only the message is left to read.
    m_stopped = true;
    // Hiding the screen also takes the form out of reach, and m_stopped makes create() return
    // early, so no new save can replace the one that failed to load.
    visible = false;
    show(msg, OnClose::Nothing);
}

void CheckSaveData::run_check()
{
    Game& g = game();
    SaveData save(g.vars, &g.resources);
    const int r = save.check_data();
    if (r == OK) {
        const int loaded = save.load_savedata();
        if (loaded == OK) {
            // Tells the rest of the game that the save is loaded; DevScreen reads this flag and
            // then skips its own loading.
            g.save_checked = true;
            m_leaving = true;
            g.scene_changer->change_scene("ScrDownloadData");
        } else {
            print_line("No se pudo cargar la partida: " + std::to_string(loaded));
            stop_with("Error on data: " + std::to_string(loaded));
        }
    } else if (r == FAILED) {
        // The cover stays up in this case, which also keeps create() blocked until the check has
        // been repeated.
        show("NOPERMISSION_NOTICE", OnClose::AskPermission);
    } else if (r == ERR_FILE_NOT_FOUND) {
        // Only a missing save uncovers the form. The name field gets the focus after the notice is
        // closed, not now.
        m_cover->visible = false;
        show("NOSAVEDATAFOUND_NOTICE", OnClose::FocusName);
    } else {
        stop_with("Error on access data: " + std::to_string(r));
    }
}

void CheckSaveData::on_msg_closed()
{
    Game& g = game();
    OnClose then = m_on_close;
    // Cleared before acting, so each recorded step runs once. The message box is shared, and
    // closing a message that did not come from show() then does nothing here.
    m_on_close = OnClose::Nothing;
    switch (then) {
    case OnClose::AskPermission:
        g.os.request_storage_permissions();
        // The loading text makes way for the retry button. The outcome of the permission request
        // is not read here; pressing retry runs the check again.
        m_loading->text.clear();
        m_retry->visible = true;
        m_retry->disabled = false;
        if (!g.is_android()) m_retry->grab_focus();
        break;
    case OnClose::FocusName: m_name->grab_focus(); break;
    case OnClose::Nothing: break;
    }
}

void CheckSaveData::create()
{
    Game& g = game();
    // Both a press and a text submit can arrive at awkward moments. This ignores them after a save
    // has been made, after a stop, under the cover and while a message is open, so a double press
    // cannot make the save twice.
    if (m_leaving || m_stopped || m_cover->visible || g.error_msg->is_shown()) return;
    const std::string name = m_name->text();
    if (!is_valid_player_name(name)) {
        show("NAMEREQUERIMENT_NOTICE", OnClose::FocusName);
        return;
    }
    // On failure neither flag is set, so the player stays on the form with the name still typed in
    // and can try again.
    const int r = SaveData(g.vars, &g.resources).make_savedata(name);
    if (r != OK) {
        print_line("No se pudo crear la partida: " + std::to_string(r));
        show("NOPERMISSION_NOTICE_SIMPLE", OnClose::FocusName);
        return;
    }
    g.save_checked = true;
    m_leaving = true;
    g.audio->play_sfx("btn_accept");
    g.scene_changer->change_scene("ScrDownloadData");
}

void CheckSaveData::retry()
{
    // The button is disabled on the first accepted call, so repeated presses ask for only one
    // screen change. It changes to this same screen to start the check over.
    if (m_retry->disabled || !m_retry->visible) return;
    Game& g = game();
    m_retry->disabled = true;
    g.audio->play_sfx("btn_accept");
    g.scene_changer->change_scene("CheckSaveData");
}

void CheckSaveData::show_terms()
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    m_terms->visible = true;
    if (!g.is_android()) m_terms_close->grab_focus();
}

void CheckSaveData::hide_terms()
{
    Game& g = game();
    // Closing terms that are already hidden must not play the sound or pull the focus away from
    // the name field.
    if (!m_terms->visible) return;
    g.audio->play_sfx("btn_back");
    m_terms->visible = false;
    if (!g.is_android()) m_terms_button->grab_focus();
}

bool CheckSaveData::cover_shown() const { return m_cover->visible; }
// The button keeps its own visible flag apart from its parent's, so both have to be set for it to
// count as shown.
bool CheckSaveData::retry_shown() const { return m_cover->visible && m_retry->visible; }
bool CheckSaveData::terms_shown() const { return m_terms->visible; }
const std::string& CheckSaveData::loading_text() const { return m_loading->text; }
