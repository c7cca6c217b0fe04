// The data-pack screen of start-up: makes sure data.zip, in the per-user data folder, is there
// and whole (its size is the test), downloads it over HTTPS when it is not, mounts it over the
// packaged resources and opens the main screen. The pack's files are only ever read as data.
#pragma once

#include "screens/Screen.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class AudioPlayer;
class Button;
class HttpRequest;
class Label;
class Translation;
struct HttpResult;
}  // namespace engine
class ChibiOnStage;

class ScrDownloadData : public Screen {
public:
    explicit ScrDownloadData(Game& game);
    ~ScrDownloadData() override;

    // Where the pack lives: data.zip beside settings.cfg.
    static std::string pack_path(const Game& game);
    // The address it is downloaded from: --pack-url, else the --service address's /data.zip,
    // else the build setting.
    static std::string pack_url(const Game& game);
    // The certificate authorities the download trusts.
    static std::string ca_bundle(const Game& game);
    // "Aprox. %d megabytes downloaded" with whole MiB.
    // In the player's language when a message table is given.
    static std::string progress_text(std::int64_t bytes, const engine::Translation* tr = nullptr);

    void ready() override;
    void process(double dt) override;
    void input(engine::InputEvent& event) override;

    void retry();
    void show_problem_help();
    void hide_problem_help();
    void open_store_page();

    // Read by tests.
    const std::string& status_text() const;
    const std::string& progress_line() const;
    std::int64_t progress_max() const { return m_max; }
    std::int64_t progress_value() const { return m_value; }
    bool downloading() const { return m_downloading; }
    bool cover_shown() const;
    bool help_shown() const;
    bool music_playing() const;
    engine::Button* retry_button() const { return m_retry; }
    ChibiOnStage* chibi() const { return m_chibi; }

private:
    // The status line of a failed download.
    std::string error_text(int result, int status) const;
    void build_layout();
    void start_download();
    void on_completed(const engine::HttpResult& result);
    // The pack is in place: mount it and go on to the main screen.
    void finish();
    void set_progress(std::int64_t value, std::int64_t max);

    std::string m_path;
    std::unique_ptr<engine::HttpRequest> m_http;
    std::unique_ptr<engine::AudioPlayer> m_music;
    engine::Label* m_status = nullptr;
    engine::Label* m_progress_label = nullptr;
    engine::Node* m_bar_fill = nullptr;
    engine::Node* m_cover = nullptr;
    engine::Node* m_help = nullptr;
    engine::Button* m_retry = nullptr;
    engine::Button* m_problem = nullptr;
    engine::Button* m_store = nullptr;
    engine::Button* m_help_close = nullptr;
    ChibiOnStage* m_chibi = nullptr;
    std::int64_t m_max = 0;
    std::int64_t m_value = 0;
    bool m_downloading = false;
    bool m_done = false;
};
