/*
 * Fetches the game's data pack into one zip file, mounts it and moves on to MainScr. ready()
 * builds the view and looks at the file on disk: one of the expected size goes straight to
 * finish(), otherwise start_download() begins the transfer. While m_downloading is set, process()
 * polls the request for the bar and its text. on_completed() then checks the result and either
 * calls finish() or leaves an error line. Retrying goes through the SceneChanger to this same
 * screen instead of restarting the request in place.
 */
#include "screens/ScrDownloadData.hpp"

#include "BuildConfig.hpp"
#include "Game.hpp"
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/PlayerRecord.hpp"

#include <algorithm>
#include <filesystem>

using namespace engine;

namespace {

constexpr float kBarWidth = 520;

// A member of the selected band for the chibi that dances while the pack arrives.
std::optional<std::string> some_member(const Json& player, engine::Random& random)
{
    const std::vector<std::string> cards = player_record::selected_band_members(player);
    // Checked before the draw, so an index is never asked for from an empty list.
    if (cards.empty()) return std::nullopt;
    return cards[random.index("download_member", cards.size())];
}

}  // namespace

ScrDownloadData::ScrDownloadData(Game& game) : Screen(game, "ScrDownloadData") {}

// The request stops (and its thread ends) before the screen's nodes go.
ScrDownloadData::~ScrDownloadData() { m_http.reset(); }

std::string ScrDownloadData::pack_path(const Game& game)
{
    std::string dir =
        game.options.config_dir_override.empty() ? game.os.user_data_dir() : game.options.config_dir_override;
    // An empty directory gives an empty path, not "/data.zip" at the root of the disk. ready() and
    // start_download() both treat the empty path as having no place for the file.
    return dir.empty() ? std::string() : dir + "/data.zip";
}

std::string ScrDownloadData::pack_url(const Game& game)
{
    // The first setting that is filled in wins: a full pack address, then a service base with the
    // file name added, then the address built into the game.
    if (!game.options.data_pack_url.empty()) return game.options.data_pack_url;
    if (!game.options.service_base_url.empty()) return game.options.service_base_url + "/data.zip";
    return build_config::kDataPackUrl;
}

std::string ScrDownloadData::ca_bundle(const Game& game)
{
    return game.options.ca_bundle.empty() ? std::string(build_config::kCaBundle) : game.options.ca_bundle;
}

std::string ScrDownloadData::progress_text(std::int64_t bytes, const engine::Translation* tr)
{
    // Whole megabytes, rounded down: 5,500,000 bytes give 5371 after the first division and 5
    // after the second. A negative count is shown as 0.
    const std::string mb = std::to_string(std::max<std::int64_t>(bytes, 0) / 1024 / 1024);
    // Without a translation, or without this key in it, the line falls back to the English text.
    return tr && tr->has("DATAPACK_PROGRESS") ? tr->tr_format("DATAPACK_PROGRESS", {mb})
                                              : "Aprox. " + mb + " megabytes downloaded";
}

std::string ScrDownloadData::error_text(int result, int status) const
{
    // The first number is the request's result code, the second the HTTP status; a request that
    // could not start passes 0 for the status.
    return game().translation.tr_format("DATAPACK_ERROR", {std::to_string(result), std::to_string(status)});
}

void ScrDownloadData::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 185});
    auto* title = add<Label>("Title", g.tr("DATAPACK_TITLE"), 40);
    title->bold = true;
    title->position = {0, 56};
    title->width = 1280;
    title->align = Align::Center;
    title->shadow = {0, 0, 0, 180};
    auto* info = add<Label>("Info", g.tr("DATAPACK_INFO"), 22);
    info->position = {190, 124};
    info->width = 900;
    info->align = Align::Center;
    info->color = {225, 215, 245, 255};

    auto* panel = add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{900, 300}, 24);
    panel->position = {190, 210};
    m_chibi = panel->add<ChibiOnStage>(r, "N1");
    m_chibi->position = {150, 262};
    m_chibi->scale = {1.7f, 1.7f};
    m_chibi->set_textures(some_member(g.vars.player, g.random));
    auto* track = panel->add<NinePatch>("BarTrack", r.texture("assets/ui/slider_track.png"), Vec2{kBarWidth, 28}, 8);
    track->position = {320, 140};
    auto* fill = track->add<NinePatch>("BarFill", r.texture("assets/ui/slider_fill.png"), Vec2{0, 28}, 8);
    // Hidden at zero width; set_progress() decides from then on when the fill shows.
    fill->visible = false;
    m_bar_fill = fill;
    m_progress_label = panel->add<Label>("Progress", progress_text(0, &g.translation), 22);
    m_progress_label->position = {320, 186};
    m_progress_label->width = kBarWidth;
    m_progress_label->color = {235, 225, 255, 255};

    m_retry = apply_button_looks(r, add<Button>("Retry", g.tr("RETRY"), Vec2{250, 62}));
    m_retry->font_size = 22;
    m_retry->position = {245, 560};
    m_retry->pressed.connect(*this, [this] { retry(); });
    m_problem = apply_button_looks(r, add<Button>("Problem", g.tr("DATAPACK_PROBLEM"), Vec2{250, 62}));
    m_problem->font_size = 22;
    m_problem->position = {515, 560};
    m_problem->pressed.connect(*this, [this] { show_problem_help(); });
    m_store = apply_button_looks(r, add<Button>("Store", g.tr("DATAPACK_STORE"), Vec2{250, 62}));
    m_store->font_size = 22;
    m_store->position = {785, 560};
    m_store->pressed.connect(*this, [this] { open_store_page(); });

    // The cover hides the download view until a download starts.
    m_cover = add<ModalShade>("Cover", Vec2{1280, 720}, Color{8, 6, 18, 255});
    auto* logo = m_cover->add<Sprite>("Logo", r.texture("assets/logo_encore.png"));
    logo->position = {640, 250};
    logo->size = {480, 240};

    m_status = add<Label>("Status", "", 30);
    m_status->bold = true;
    m_status->shadow = {0, 0, 0, 180};

    auto [help, hp] = add_modal_panel(*this, r, "ProblemHelp", {960, 560}, {160, 80});
    m_help = help;
    auto* ht = hp->add<Label>("Title", g.tr("DATAPACK_HELP_TITLE"), 32);
    ht->bold = true;
    ht->position = {48, 32};
    auto* htext = hp->add<Label>("Text", g.tr("DATAPACK_HELP_TEXT"), 21);
    htext->position = {48, 96};
    htext->width = 864;
    m_help_close = apply_button_looks(r, hp->add<Button>("Close", g.tr("CLOSE"), Vec2{240, 60}));
    m_help_close->font_size = 22;
    m_help_close->position = {360, 472};
    m_help_close->pressed.connect(*this, [this] { hide_problem_help(); });
    m_help->visible = false;
}

void ScrDownloadData::ready()
{
    Game& g = game();
    // The layout comes first, because everything below writes to its labels and buttons, and
    // finish() may already run from here.
    build_layout();
    // On the cover the status line sits under the logo.
    m_status->position = {0, 420};
    m_status->width = 1280;
    m_status->align = Align::Center;

    // The size limit is twice the expected pack but at least 64 MiB: a 20 MiB pack would allow 64
    // MiB, a 100 MiB pack 200 MiB.
    HttpSettings settings;
    settings.ca_bundle = ca_bundle(g);
    // Bounded: a pack far larger than this build's is not what the game asked for.
    settings.max_download_bytes = std::max<std::int64_t>(build_config::kDataPackSize * 2, 64ll * 1024 * 1024);
    // The pack's files take precedence over the packaged ones, so it comes over verified HTTPS only.
    settings.https_only = true;
    m_http = std::make_unique<HttpRequest>(g.app.tasks(), settings);
    m_http->request_completed.connect(*this, [this](const HttpResult& res) { on_completed(res); });
    m_path = pack_path(g);

    m_music = std::make_unique<AudioPlayer>(g.mixer, "Music");
    // If the music can't be read, the player stays without a stream and the screen runs silently.
    if (auto bytes = g.read_resource("assets/bgm/bgm_reunion.ogg"))
        m_music->set_stream(AudioStream::from_ogg_vorbis(std::move(*bytes), true));

    namespace fs = std::filesystem;
    // The error code overloads report a file system failure through ec instead of throwing; a size
    // that can't be read counts as a wrong size below.
    std::error_code ec;
    const bool exists = !m_path.empty() && fs::is_regular_file(m_path, ec);
    const auto size = exists ? fs::file_size(m_path, ec) : std::uintmax_t(0);
    if (!exists) {
        m_status->text = g.tr("DATAPACK_DOWNLOADING");
    } else if (ec || size != std::uintmax_t(build_config::kDataPackSize)) {
        m_status->text = g.tr("DATAPACK_RESTARTED");
    } else {
        m_status->text = g.tr("DATAPACK_OK");
        // A pack of the right size needs no request: the cover stays up and the music isn't
        // started.
        finish();
        return;
    }
    if (m_music->stream()) m_music->play();
    start_download();
}

void ScrDownloadData::start_download()
{
    Game& g = game();
    m_cover->visible = false;
    m_status->position = {510, 250};
    // Beside the chibi, within the panel.
    m_status->width = 556;
    m_status->max_lines = 1;
    m_status->align = Align::Left;
    print_line("start download");
    m_chibi->anim()->play("idle");
    m_downloading = true;
    // With a total of 0 the bar is empty until process() reads the first figures.
    set_progress(0, 0);
    // The file is about to be replaced: nothing may read it as a mounted pack meanwhile.
    if (!m_path.empty()) g.resources.unmount(m_path);
    // Without a path no request is made, and the error code takes the same way to the status line
    // as a request that failed to start.
    const int r = m_path.empty() ? int(ERR_FILE_BAD_PATH) : m_http->download_to_file(pack_url(g), m_path);
    print_line(std::to_string(r));
    if (r != OK) {
        // No request runs, so no completion will come: say so now.
        m_downloading = false;
        m_status->text = error_text(r, 0);
    }
    if (!g.is_android()) m_retry->grab_focus();
}

void ScrDownloadData::set_progress(std::int64_t value, std::int64_t max)
{
    m_value = value;
    m_max = max;
    // A total that is unknown or zero gives an empty bar while the text still counts. For example,
    // 30 of 120 MB give 0.25, a fill 130 wide out of 520; the clamp keeps the fill inside its
    // track.
    float ratio = max > 0 ? float(std::clamp<double>(double(value) / double(max), 0.0, 1.0)) : 0.f;
    auto* fill = static_cast<NinePatch*>(m_bar_fill);
    fill->size.x = kBarWidth * ratio;
    // A sliver thinner than the picture's edges would draw badly.
    fill->visible = fill->size.x >= 16;
    m_progress_label->text = progress_text(value, &game().translation);
}

void ScrDownloadData::process(double)
{
    if (!m_downloading) return;
    set_progress(m_http->downloaded_bytes(), m_http->body_size());
}

void ScrDownloadData::on_completed(const HttpResult& res)
{
    // Polling ends here, so the last figures are read once more by hand; otherwise the bar could
    // stop at those of an earlier frame.
    m_downloading = false;
    set_progress(m_http->downloaded_bytes(), m_http->body_size());
    int result = res.result;
    if (result == COMPLETED && res.status == 200) {
        // A body shorter than announced is a cut-off pack, whatever the transfer said.
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_path, ec);
        // A negative body_size() means there is no announced length to compare with, so then only
        // a file whose size can't be read fails. The changed result makes the test below fail and
        // puts CONNECTION_ERROR in the error line.
        if (ec || (m_http->body_size() >= 0 && std::int64_t(size) != m_http->body_size())) result = CONNECTION_ERROR;
    }
    if (result == COMPLETED && res.status == 200) {
        finish();
        return;
    }
    // Retry stays enabled on this path, so the player can start over.
    m_status->text = error_text(result, res.status);
}

void ScrDownloadData::finish()
{
    // Runs once per screen; a second call would mount the pack and ask for the next screen again.
    if (m_done) return;
    Game& g = game();
    m_done = true;
    // From here retry() does nothing, so it can't replace the queued or running change to MainScr
    // with a new download.
    m_retry->disabled = true;
    const int mounted = g.resources.mount_pack(m_path);
    print_line(mounted == OK ? "true" : "false");
    // A pack that fails to mount is only logged; the game goes on to MainScr either way.
    if (mounted != OK) print_line(g.resources.last_error());
    // If the change that brought this screen is still running, the SceneChanger keeps this request
    // and carries it out afterwards.
    g.scene_changer->change_scene("MainScr");
}

void ScrDownloadData::retry()
{
    if (m_retry->disabled) return;
    Game& g = game();
    g.audio->play_sfx("btn_back");
    // Disabled before the change is requested, so repeated presses during the fade ask for one
    // reload only.
    m_retry->disabled = true;
    // Entering the screen again repeats the check of the file in ready(), and the old screen's
    // destructor ends its request.
    g.scene_changer->change_scene("ScrDownloadData");
}

void ScrDownloadData::show_problem_help()
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    m_help->visible = true;
    // The focus moves into the panel so that keys act on its Close button; hide_problem_help()
    // gives it back to the button that opened the panel. Android skips both.
    if (!g.is_android()) m_help_close->grab_focus();
}

void ScrDownloadData::hide_problem_help()
{
    Game& g = game();
    // Closing a panel that is already hidden must not play the sound or move the focus.
    if (!m_help->visible) return;
    g.audio->play_sfx("btn_back");
    m_help->visible = false;
    if (!g.is_android()) m_problem->grab_focus();
}

void ScrDownloadData::open_store_page()
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    g.os.open_url(build_config::kUrlStorePage);
}

const std::string& ScrDownloadData::status_text() const { return m_status->text; }
const std::string& ScrDownloadData::progress_line() const { return m_progress_label->text; }
bool ScrDownloadData::cover_shown() const { return m_cover->visible; }
bool ScrDownloadData::help_shown() const { return m_help->visible; }

void ScrDownloadData::input(engine::InputEvent& ev)
{
    // Back closes the help panel as its Close button does.
    if (!m_help->visible || !ev.is_action_pressed("ui_cancel")) return;
    hide_problem_help();
    ev.handled = true;
}
// The player is created in ready(); before that the answer is false.
bool ScrDownloadData::music_playing() const { return m_music && m_music->is_playing(); }
