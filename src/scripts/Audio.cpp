#include "scripts/Audio.hpp"

#include "engine/Console.hpp"
#include "engine/Random.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"

const std::vector<std::string>& Audio::cue_names()
{
    static const std::vector<std::string> names = {
        "alert",
        "bell_ding",
        "btn_accept",
        "btn_back",
        "btn_change",
        "live_completed_scr",
        "live_start_people",
        "note_perfect",
        "note_great",
        "note_good",
        "note_bad",
        "on_list_next_song",
        "pad_press",
        "pad_sustain",
        "people_boo",
        "people_cheer",
        "skill_activated",
        "skill_activated_bus_sfx",
        "skill_activated_oneshot",
        "skill_activated_oneshot_bus_sfx",
        "skill_ready",
        "text_bip",
    };
    return names;
}

const std::vector<std::string>& Audio::bgm_tracks()
{
    static const std::vector<std::string> tracks = {"bgm_black_world", "bgm_regret", "bgm_reunion"};
    return tracks;
}

std::string Audio::bus_of_cue(const std::string& cue)
{
    if (cue.rfind("note_", 0) == 0 || cue == "pad_press" || cue == "pad_sustain" || cue == "bell_ding")
        return "Effects_pads_live";
    if (cue == "skill_activated" || cue == "skill_activated_oneshot" || cue == "skill_ready") return "Skills_live";
    return "Effects";
}

std::optional<Audio::CueFile> Audio::read_cue(const std::string& base, bool loop)
{
    for (const char* ext : {".wav", ".ogg"}) {
        auto bytes = m_loader ? m_loader(base + ext) : std::nullopt;
        if (bytes) return CueFile{base + ext, std::move(*bytes), std::string(ext) == ".wav", loop};
    }
    engine::print_error("Falta el sonido " + base);
    return std::nullopt;
}

std::shared_ptr<engine::AudioStream> Audio::load_stream(const std::string& base, bool loop)
{
    auto file = read_cue(base, loop);
    if (!file) return nullptr;
    std::string error;
    // Music streams as it plays; only the cues are decoded whole.
    auto s = file->wav ? engine::AudioStream::from_wav(file->bytes, loop, &error)
                       : engine::AudioStream::from_ogg_vorbis(std::move(file->bytes), loop, &error);
    if (!s) engine::print_error("No se pudo leer " + file->path + ": " + error);
    return s;
}

Audio::DecodedCues Audio::decode_cues(std::vector<std::optional<CueFile>> files, const std::atomic<bool>& stop)
{
    DecodedCues out;
    for (const auto& f : files) {
        std::shared_ptr<engine::AudioStream> s;
        if (f && !stop.load(std::memory_order_relaxed)) {
            std::string error;
            // Cues are decoded whole so that many of them cost almost nothing to mix.
            s = f->wav ? engine::AudioStream::from_wav(f->bytes, f->loop, &error)
                       : engine::AudioStream::decode_ogg_vorbis(f->bytes, f->loop, &error);
            if (!s) out.errors.push_back("No se pudo leer " + f->path + ": " + error);
        }
        out.streams.push_back(std::move(s));
    }
    return out;
}

Audio::Audio(engine::Mixer& mixer, Loader loader, engine::Random& random)
    : m_mixer(mixer), m_random(random), m_loader(std::move(loader))
{
    // The files are read here, on the main thread, so the resources they come from are those of
    // start-up whatever is mounted later; only the decoding moves off it.
    std::vector<std::optional<CueFile>> files;
    for (const auto& cue : cue_names()) {
        m_cues.emplace(cue, std::make_unique<engine::AudioPlayer>(m_mixer, bus_of_cue(cue)));
        files.push_back(read_cue("assets/sfx/" + cue, cue == "pad_sustain"));
    }
    m_decoding = std::async(std::launch::async, decode_cues, std::move(files), std::cref(m_stop_decoding));
    for (const auto& t : bgm_tracks()) m_bgm.push_back(load_stream("assets/bgm/" + t, true));
    m_music = std::make_unique<engine::AudioPlayer>(m_mixer, "Music");
    m_preview = std::make_unique<engine::AudioPlayer>(m_mixer, "Music");
}

void Audio::await_cues()
{
    if (!m_decoding.valid()) return;
    DecodedCues decoded = m_decoding.get();
    for (const std::string& e : decoded.errors) engine::print_error(e);
    std::size_t i = 0;
    for (const auto& cue : cue_names()) m_cues.at(cue)->set_stream(std::move(decoded.streams[i++]));
}

Audio::~Audio() { m_stop_decoding = true; }

void Audio::play_sfx(const std::string& name)
{
    await_cues();
    auto it = m_cues.find(name);
    if (it == m_cues.end() || !it->second->stream()) return;
    it->second->play(0);
}

void Audio::stop_sfx(const std::string& name)
{
    auto it = m_cues.find(name);
    if (it != m_cues.end()) it->second->stop();
}

bool Audio::is_sfx_playing(const std::string& name) const
{
    auto it = m_cues.find(name);
    return it != m_cues.end() && it->second->is_playing();
}

void Audio::play_random_bgm()
{
    const int index = int(m_random.index("menu_music", 3));
    if (m_music->is_playing()) return;
    m_bgm_index = index;
    m_music->set_stream(m_bgm[std::size_t(index)]);
    if (m_music->stream()) m_music->play(0);
}

void Audio::stop_bgm() { m_music->stop(); }

bool Audio::bgm_playing() const { return m_music->is_playing(); }

double Audio::bgm_position() const { return m_music->playback_position(); }

void Audio::play_preview_song(const std::shared_ptr<engine::AudioStream>& stream, const std::string& song)
{
    // Each look-up of a song makes a new stream of its preview, so coming back to the song under
    // the cursor is known by the song and its sound, not by the stream object.
    const auto& held = m_preview->stream();
    if (stream && held && m_preview->is_playing() && song == m_preview_song && held->same_audio(*stream)) return;
    m_preview->stop();
    m_preview->set_stream(stream);
    m_preview_song = stream ? song : std::string();
    if (stream) m_preview->play(0);
}

void Audio::stop_preview_song()
{
    m_preview->stop();
    m_preview->set_stream(nullptr);
    m_preview_song.clear();
}

const std::shared_ptr<engine::AudioStream>& Audio::preview_stream() const { return m_preview->stream(); }

bool Audio::preview_playing() const { return m_preview->is_playing(); }

double Audio::preview_position() const { return m_preview->playback_position(); }
