/*
 * Loads and plays the cues, the menu music and the song previews, with file reading and decoding
 * on one worker thread. The worker stops at two gates, read and then decode, and hands its results
 * back in two steps: the files through a promise, the decoded cues as its return value.
 * await_files() and await_cues() open the gates they need, wait, and pass the results on once, so
 * a sound asked for early blocks its caller until it is loaded. The gate is shared between the
 * service, the worker and the functions made by wait_for_files().
 */
#include "scripts/Audio.hpp"

#include "engine/Console.hpp"
#include "engine/Random.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/audio/Mixer.hpp"

#include <chrono>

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
    // Whole names are compared here, so skill_activated_bus_sfx and
    // skill_activated_oneshot_bus_sfx fall through to Effects.
    if (cue == "skill_activated" || cue == "skill_activated_oneshot" || cue == "skill_ready") return "Skills_live";
    return "Effects";
}

std::optional<Audio::CueFile> Audio::read_cue(const Loader& loader, const std::string& base, bool loop,
                                              std::vector<std::string>& errors)
{
    // A .wav wins over an .ogg of the same name, and an error is noted only when neither is found.
    // An empty loader finds nothing.
    for (const char* ext : {".wav", ".ogg"}) {
        auto bytes = loader ? loader(base + ext) : std::nullopt;
        if (bytes) return CueFile{base + ext, std::move(*bytes), std::string(ext) == ".wav", loop};
    }
    errors.push_back("Falta el sonido " + base);
    return std::nullopt;
}

void Audio::Gate::let(bool Gate::*step)
{
    {
        // The flag changes under the mutex; otherwise the worker could test it, miss the change
        // and fall asleep after the notification had already gone out.
        std::lock_guard lock(m);
        this->*step = true;
    }
    opened.notify_all();
}

bool Audio::Gate::wait_for(bool Gate::*step)
{
    std::unique_lock lock(m);
    // The condition is tested before sleeping, so a gate opened earlier is passed at once. A stop
    // ends the wait as well.
    opened.wait(lock, [&] { return this->*step || stop.load(); });
    return !stop.load();
}

Audio::DecodedCues Audio::load(Loader loader, std::promise<ReadFiles> read, std::shared_ptr<Gate> gate)
{
    const auto stopped = [&] { return gate->stop.load(std::memory_order_relaxed); };
    // The result is not used: a stopped worker runs on with empty entries, so the promise below is
    // still fulfilled and whoever waits on the files is released.
    gate->wait_for(&Gate::read);
    ReadFiles files;
    std::vector<std::optional<CueFile>> cues;
    // Every cue gets an entry, even a missing or skipped one, because await_cues() matches streams
    // to cue_names() by position. Only pad_sustain loops.
    for (const auto& cue : cue_names())
        cues.push_back(stopped() ? std::nullopt
                                 : read_cue(loader, "assets/sfx/" + cue, cue == "pad_sustain", files.errors));
    for (const auto& t : bgm_tracks()) {
        auto file = stopped() ? std::nullopt : read_cue(loader, "assets/bgm/" + t, true, files.errors);
        std::shared_ptr<engine::AudioStream> s;
        if (file) {
            std::string error;
            // Music streams as it plays; only the cues are decoded whole.
            s = file->wav ? engine::AudioStream::from_wav(file->bytes, true, &error)
                          : engine::AudioStream::from_ogg_vorbis(std::move(file->bytes), true, &error);
            // Only the bytes may have been moved away above; the path is still there for the
            // message.
            if (!s) files.errors.push_back("No se pudo leer " + file->path + ": " + error);
        }
        files.bgm.push_back(std::move(s));
    }
    // Handed over before the decode gate, so the menu music can start while the cues are still
    // undecoded.
    read.set_value(std::move(files));
    gate->wait_for(&Gate::decode);

    DecodedCues out;
    for (const auto& f : cues) {
        std::shared_ptr<engine::AudioStream> s;
        if (f && !stopped()) {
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

Audio::Audio(engine::Mixer& mixer, Loader loader, engine::Random& random) : m_mixer(mixer), m_random(random)
{
    // The players exist from the start, without streams, so stopping a cue or asking whether it
    // plays never has to wait for the worker.
    for (const auto& cue : cue_names())
        m_cues.emplace(cue, std::make_unique<engine::AudioPlayer>(m_mixer, bus_of_cue(cue)));
    std::promise<ReadFiles> read;
    m_files = read.get_future().share();
    // The async policy matters: a deferred task would run only when m_decoding is asked for its
    // result, and a wait on m_files before that would never end.
    m_decoding = std::async(std::launch::async, load, std::move(loader), std::move(read), m_gate);
    m_music = std::make_unique<engine::AudioPlayer>(m_mixer, "Music");
    m_preview = std::make_unique<engine::AudioPlayer>(m_mixer, "Music");
}

std::function<void()> Audio::wait_for_files() const
{
    // Captures copies of the two shared handles and not the service itself, so the function stays
    // valid after the service is destroyed.
    return [gate = m_gate, files = m_files] {
        gate->let(&Gate::read);
        files.wait();
    };
}

void Audio::take_files_if_read()
{
    // A wait of zero seconds only polls the state, so await_files() is entered just when it cannot
    // block.
    if (!m_files_taken && m_files.wait_for(std::chrono::seconds(0)) == std::future_status::ready) await_files();
}

void Audio::start_reading() { m_gate->let(&Gate::read); }

void Audio::await_files()
{
    if (m_files_taken) return;
    m_files_taken = true;
    start_reading();
    // The shared future gives a const reference that others may be reading too, so the track
    // pointers are copied out, not moved.
    const ReadFiles& files = m_files.get();
    for (const std::string& e : files.errors) engine::print_error(e);
    m_bgm = files.bgm;
}

void Audio::start_decoding()
{
    // Both gates are opened, since the worker would otherwise stay asleep at the read gate and
    // never reach the decode one.
    m_gate->let(&Gate::read);
    m_gate->let(&Gate::decode);
}

void Audio::await_cues()
{
    // get() below leaves the future invalid, which makes each later call return here.
    if (!m_decoding.valid()) return;
    await_files();
    start_decoding();
    DecodedCues decoded = m_decoding.get();
    for (const std::string& e : decoded.errors) engine::print_error(e);
    std::size_t i = 0;
    // Relies on the streams being in the order of cue_names(). A cue that failed to load gets a
    // null stream, which play_sfx() skips.
    for (const auto& cue : cue_names()) m_cues.at(cue)->set_stream(std::move(decoded.streams[i++]));
}

// A future from std::async waits for its task when it is destroyed, which happens after this body.
// The stop must be signalled first, or a worker asleep at an unopened gate would keep the
// destructor waiting forever.
Audio::~Audio()
{
    {
        std::lock_guard lock(m_gate->m);
        m_gate->stop = true;
    }
    m_gate->opened.notify_all();
}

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
    await_files();
    // Drawn before the check for playing music, so a call uses up a draw even when the current
    // track goes on. The 3 must match the size of bgm_tracks(), as the result indexes m_bgm.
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
    // A preview that has run out is not kept and starts again, and a null stream never matches, so
    // it falls through and silences the preview.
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
