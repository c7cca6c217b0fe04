// The sound service: the short cues of the whole game, the menu music and the song preview of
// song selection. The song of a live is played by the live stage itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioPlayer;
class AudioStream;
class Mixer;
class Random;
}  // namespace engine

class Audio {
public:
    using Loader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)>;

    static const std::vector<std::string>& cue_names();
    static const std::vector<std::string>& bgm_tracks();
    // The bus a cue plays on: live hits and pads, skills, or the interface.
    static std::string bus_of_cue(const std::string& cue);

    // Reads every cue and the three menu tracks once on a worker thread, then decodes the cues
    // there, each step once the run lets it (start_reading(), start_decoding()) or something needs
    // it: a cue or track played waits for what it needs, a pack mounted through wait_for_files()
    // waits for the reads. Missing or unreadable files are reported once, on the calling thread,
    // when the files are taken over. The menu track is drawn from the run's random source.
    Audio(engine::Mixer& mixer, Loader loader, engine::Random& random);
    ~Audio();

    // Lets the worker read the files (a windowed run: after its first frame, so the work does not
    // compete with it).
    void start_reading();
    // Lets the worker decode the cues once it has read the files; reading is let start too.
    void start_decoding();

    // Lets the reads start and waits until every file has been read; callable from anywhere, also
    // after the service is gone. Called before a change of what the loader offers, the files come
    // from what it offered before it.
    std::function<void()> wait_for_files() const;
    // Takes over the files read (and reports the missing ones), waiting for them if need be.
    void await_files();
    // The same when the files have been read by now; never waits.
    void take_files_if_read();

    void play_sfx(const std::string& name);
    void stop_sfx(const std::string& name);
    bool is_sfx_playing(const std::string& name) const;

    void play_random_bgm();
    void stop_bgm();
    bool bgm_playing() const;
    int bgm_track() const { return m_bgm_index; }
    double bgm_position() const;

    // `song` names whose preview it is. The same song's preview, already playing the same sound,
    // goes on; anything else starts from its beginning.
    void play_preview_song(const std::shared_ptr<engine::AudioStream>& stream, const std::string& song = {});
    void stop_preview_song();
    const std::shared_ptr<engine::AudioStream>& preview_stream() const;
    bool preview_playing() const;
    double preview_position() const;

private:
    struct CueFile {
        std::string path;
        std::vector<std::uint8_t> bytes;
        bool wav = false;
        bool loop = false;
    };
    struct DecodedCues {
        std::vector<std::shared_ptr<engine::AudioStream>> streams;  // in the order of cue_names()
        std::vector<std::string> errors;
    };
    struct ReadFiles {
        std::vector<std::shared_ptr<engine::AudioStream>> bgm;  // in the order of bgm_tracks()
        std::vector<std::string> errors;
    };

    static std::optional<CueFile> read_cue(const Loader& loader, const std::string& base_path, bool loop,
                                           std::vector<std::string>& errors);
    // When the worker may read and decode, or must stop early, leaving the rest unread or undecoded.
    struct Gate {
        std::mutex m;
        std::condition_variable opened;
        bool read = false;
        bool decode = false;
        std::atomic<bool> stop{false};

        void let(bool Gate::*step);
        // False when the worker is to stop instead.
        bool wait_for(bool Gate::*step);
    };
    // The worker: reads every file, hands the tracks over through `read`, then decodes the cues,
    // each once the gate lets it.
    static DecodedCues load(Loader loader, std::promise<ReadFiles> read, std::shared_ptr<Gate> gate);
    // Hands the decoded cues to their players, once.
    void await_cues();

    engine::Mixer& m_mixer;
    engine::Random& m_random;
    std::map<std::string, std::unique_ptr<engine::AudioPlayer>> m_cues;
    std::vector<std::shared_ptr<engine::AudioStream>> m_bgm;
    std::unique_ptr<engine::AudioPlayer> m_music;
    std::unique_ptr<engine::AudioPlayer> m_preview;
    std::string m_preview_song;
    int m_bgm_index = -1;
    // A run that ends before every cue is decoded does not wait for the rest.
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    std::shared_future<ReadFiles> m_files;
    bool m_files_taken = false;
    std::future<DecodedCues> m_decoding;
};
