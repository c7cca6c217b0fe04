// The mixer: every playing voice goes to a named bus, the buses sum into "Master", and the result
// is 48 kHz stereo float for the SDL audio device. Without a device (headless runs) the app
// advances a virtual clock and the mixer mixes exactly that many frames into nothing, so stream
// positions and ends behave as in a real run.
//
// Threads: players are driven from the main thread; the device callback mixes on SDL's audio
// thread. They meet under one short lock at the start and end of each callback: commands go in,
// positions come out, and the mixing itself runs unlocked. Decoders are made on the main thread
// and also freed there; the audio thread only reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioPlayer;
class StreamReader;

class Mixer {
public:
    static constexpr int kMaxVoices = 256;
    static constexpr const char* kMasterBus = "Master";

    enum class Mode { Closed, Device, Virtual, External };

    // The five standard buses: "Music", "Effects", "Music_live", "Effects_pads_live", "Skills_live".
    Mixer();
    // Any other set of buses; "Master" is always there in addition.
    explicit Mixer(std::vector<std::string> bus_names);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the SDL audio device (SDL_INIT_AUDIO must be initialised). False, with a console
    // line, when no device opens; the caller may fall back to open_virtual.
    bool open_device(int rate = 48000, int buffer_frames = 512);
    // No device: the app calls advance_virtual once a frame.
    void open_virtual(int rate = 48000);
    // No device: the owner calls render() as a device would, and playback positions assume the
    // given latency. For recording and for tests of the device timing.
    void open_external(int rate, double latency_seconds);
    // Stops mixing. Players keep their state and go on when the mixer is opened again.
    void close();
    Mode mode() const { return m_mode; }

    // Mixes seconds × rate frames (the fraction of a frame is carried to the next call).
    void advance_virtual(double seconds);
    // Mixes frames of interleaved stereo into out. Not for use while a device is open.
    void render(float* out, int frames);

    bool set_bus_volume_db(std::string_view bus, float db);
    // -infinity for an unknown bus.
    float bus_volume_db(std::string_view bus) const;
    const std::vector<std::string>& bus_names() const { return m_bus_names; }
    static float linear_to_db(float linear);
    static float db_to_linear(float db);

    // Main thread, once a frame: raises the finished signals of streams that ended.
    void update();

    double device_latency_seconds() const;
    int output_rate() const { return m_rate; }
    std::uint64_t frames_mixed() const;
    // Playbacks the last mix held: playing, paused, or fading out after a stop or a restart.
    int active_voices() const;
    // The monotonic clock (seconds) used to make positions smooth between device callbacks.
    void set_clock(std::function<double()> now_seconds);

private:
    friend class AudioPlayer;
    struct State;

    int bus_index(std::string_view bus) const;
    int acquire_voice(AudioPlayer* player, int bus);
    void release_voice(int voice);
    std::uint64_t next_serial();
    void voice_start(int voice, std::unique_ptr<StreamReader> reader, std::uint64_t serial, std::int64_t start_frame,
                     int source_rate, bool loop, std::int64_t length_frames, bool paused);
    void voice_stop(int voice);
    void voice_set_paused(int voice, bool paused);
    void voice_set_gain(int voice, float gain);
    bool voice_ended(int voice, std::uint64_t serial) const;
    // The source frame heard now; false while the audio thread has not taken the playback up.
    bool voice_position(int voice, std::uint64_t serial, int source_rate, double& frame) const;

    void mix(float* out, int frames);
    static void device_callback(void* self, std::uint8_t* stream, int len);

    std::vector<std::string> m_bus_names;
    std::unique_ptr<State> m_state;
    Mode m_mode = Mode::Closed;
    int m_rate = 48000;
    std::uint32_t m_device = 0;
    double m_virtual_carry = 0.0;
};

}  // namespace engine
