/*
 * Checks a song folder the way the game would use it and turns what it finds into text, JSON and
 * an exit status. check_song_folder goes through the required files, song.ini, the audio, the
 * cover and the chart, and all of them report into one Findings object, which caps repeated
 * findings and sorts them at the end. Levels and audio length are worked out before the chart,
 * because the chart checks compare the notes with them. The chart is judged with the lane, hold
 * and timing rules of live_rules and timing rather than with copies of them.
 */
#include "gameplay_elements/SongCheck.hpp"

#include "engine/Image.hpp"
#include "engine/Ini.hpp"
#include "engine/audio/AudioStream.hpp"
#include "gameplay_elements/LiveRules.hpp"
#include "gameplay_elements/TimingZones.hpp"
#include "scripts/MidiFile.hpp"
#include "scripts/SongDB.hpp"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Indexed by difficulty, 0 to 3, in the same order as the level array and the song.ini keys. A
// finding with difficulty -1 concerns the whole song.
const char* const kDiffNames[4] = {"Easy", "Medium", "Hard", "Pro"};
// Files larger than this are not read: no song needs them, and a checker must not run out of memory.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;
// The cover is shown this large on song selection.
constexpr std::uint32_t kCoverSide = 250;
// Tempos outside this range are almost surely a mistake in the file.
constexpr double kMinBpm = 10, kMaxBpm = 1000;
// A run of one kind of finding is cut at this many, and the rest counted in one line.
constexpr std::size_t kMaxPerKind = 10;

std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // The size is tested before the buffer is allocated, so an oversized file costs no memory. A
    // missing file ends here as well, through the error code.
    if (ec || size > kMaxFileBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened or is shorter than its stated size fails here. An empty file
    // succeeds with no bytes and is left to its parser to reject.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

// "1 note", "3 notes".
std::string count_of(std::size_t n, const std::string& what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The reader counts a tempo of 0 as lost data; the checker tells it with its time instead.
bool is_zero_tempo(const std::string& warning)
{
    // The match rests on the reader's wording: if that text changes, zero tempos are told a second
    // time as chart damage or chart warnings.
    const std::string tail = "tempo of 0 ignored";
    return warning.size() >= tail.size() && warning.compare(warning.size() - tail.size(), tail.size(), tail) == 0;
}

std::string seconds_text(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", s);
    return buf;
}

// One note of the chart as the stage makes it at one difficulty.
struct ChartNote {
    // Index into live_rules::kLanes and into the arrays kept for each lane.
    int lane;
    // Both times are in seconds from the start of the song.
    double on;
    double off = -1;  // -1: no note-off came
    // The marker was sounding when the note began. This alone does not make a flick, as a hold
    // stays a hold.
    bool flick_marked;
};

// Findings of one kind at one difficulty are capped; the rest are counted.
class Findings {
public:
    // Each pair of code and difficulty has its own count, so Easy and Hard can both show ten
    // findings of one kind. Findings past the tenth are still counted, and take() turns them into
    // a closing line.
    void add(Severity severity, std::string code, int diff, std::optional<double> time, std::string message)
    {
        std::size_t& seen = m_seen[{code, diff}];
        if (++seen > kMaxPerKind) return;
        m_list.push_back({severity, std::move(code), diff, time, std::move(message)});
    }
    // Adds the closing lines, sorts and gives the list away. It is meant to be the last call,
    // since the list is moved out while the counts stay.
    std::vector<SongFinding> take()
    {
        for (const auto& seen : m_seen) {
            const std::string& code = seen.first.first;
            const int diff = seen.first.second;
            if (seen.second <= kMaxPerKind) continue;
            // Told right after the last one shown, with its time.
            const auto last = std::find_if(m_list.rbegin(), m_list.rend(),
                                           [&](const SongFinding& f) { return f.code == code && f.diff == diff; });
            // With 13 findings the line reads "and 3 more like it after this". The search above it
            // cannot come up empty, because a count over the cap means ten were stored. The new
            // entry is built from the found one before the list grows and may move.
            m_list.push_back({last->severity, code, diff, last->time,
                              "and " + std::to_string(seen.second - kMaxPerKind) + " more like it after this"});
        }
        // Whole-song findings come first through their -1, then each difficulty, with untimed
        // findings before timed ones. The sort must be stable: a closing line has the same time as
        // the finding it follows and was added later, so it stays behind it.
        std::stable_sort(m_list.begin(), m_list.end(), [](const SongFinding& a, const SongFinding& b) {
            if (a.diff != b.diff) return a.diff < b.diff;
            if (a.time.has_value() != b.time.has_value()) return !a.time.has_value();
            return a.time.value_or(0) < b.time.value_or(0);
        });
        return std::move(m_list);
    }

private:
    std::vector<SongFinding> m_list;
    std::map<std::pair<std::string, int>, std::size_t> m_seen;
};

// The notes of one difficulty, as the stage spawns them from the chart: a note-on starts a note
// on its lane, a note-off ends the lane's newest note, and the flick marker flags what starts
// while it sounds. Notes on lanes the difficulty hides are counted apart.
std::vector<ChartNote> notes_of(const MidiChart& chart, int diff, std::vector<double>& hidden, Findings& out)
{
    std::vector<ChartNote> notes;
    // For each lane the index of its sounding note in the list, or -1. Indices stay valid when the
    // list grows, where pointers would not.
    std::array<int, live_rules::kLaneCount> open;
    open.fill(-1);
    bool flicker = false;
    for (const MidiNoteEvent& e : chart.events) {
        // The marker's state is updated in event order, so at equal times a note is flagged only
        // if the marker's note-on stands before it in the chart.
        if (e.note == live_rules::kFlickNote) flicker = e.on;
        const int lane = live_rules::lane_of_note(diff, e.note);
        if (lane < 0) continue;
        // Hidden notes never enter the list, so they take no part in the overlap, hold and spacing
        // checks; only their starts are kept.
        if (live_rules::lane_hidden(diff, lane)) {
            if (e.on) hidden.push_back(e.time);
            continue;
        }
        const auto ln = std::size_t(lane);
        if (e.on) {
            if (open[ln] >= 0) {
                const ChartNote& held = notes[std::size_t(open[ln])];
                out.add(Severity::Error, "overlapping_notes", diff, e.time,
                        std::string("a note starts on lane ") + live_rules::kLanes[lane] + " while the one from " +
                            format_song_time(held.on) +
                            " still sounds: the next note-off ends the new note, and the earlier one never ends");
            }
            // The new note takes over the lane. With starts at 1.0 and 1.5 and a note-off at 2.0,
            // the second note ends at 2.0 and the first keeps -1, so check_difficulty also reports
            // it as never ending.
            notes.push_back({lane, e.time, -1, flicker});
            open[ln] = int(notes.size()) - 1;
        } else if (open[ln] >= 0) {
            // A note-off on a lane where nothing sounds is ignored.
            notes[std::size_t(open[ln])].off = e.time;
            open[ln] = -1;
        }
    }
    return notes;
}

// Collects the notes of one difficulty, compares them with its level, then tests each note alone
// and at last the spacing on each lane. An unknown audio length skips only the test for notes
// after the end.
void check_difficulty(const MidiChart& chart, int diff, int level, std::optional<double> audio_length, Findings& out)
{
    std::vector<double> hidden;
    const std::vector<ChartNote> notes = notes_of(chart, diff, hidden, out);
    const std::string name = kDiffNames[diff];

    // Notes on hidden lanes do not count here, so a difficulty that has only those is reported as
    // having none. A level of 0 with no notes is an unused difficulty and gives no finding.
    if (level > 0 && notes.empty())
        out.add(Severity::Error, "no_notes", diff, std::nullopt,
                name + " has level " + std::to_string(level) +
                    " but no notes: the live plays the song with nothing to hit");
    if (level <= 0 && !notes.empty())
        out.add(Severity::Warning, "level_zero", diff, notes.front().on,
                name + " has " + count_of(notes.size(), "note") + " but level " + std::to_string(level) +
                    ": players cannot choose it");
    // The message names the difficulty and lanes in words, so it has to follow any change to
    // live_rules::lane_hidden.
    if (!hidden.empty())
        out.add(Severity::Warning, "hidden_lane_notes", diff, hidden.front(),
                std::to_string(hidden.size()) +
                    " notes on lanes N2 and N5, which Easy does not show: they are never played");

    std::size_t after_audio = 0;
    double first_after = 0;
    // The judged moments of each lane: every head, and the end of every hold.
    std::array<std::vector<double>, live_rules::kLaneCount> moments;
    for (const ChartNote& n : notes) {
        // A note without a note-off is not treated as a hold here, so only its head counts as a
        // judged moment.
        const bool hold = n.off >= 0 && live_rules::is_hold(n.off - n.on);
        moments[std::size_t(n.lane)].push_back(n.on);
        if (hold) moments[std::size_t(n.lane)].push_back(n.off);
        // Only the start counts: a hold that begins before the end of the audio and runs past it
        // is not reported.
        if (audio_length && n.on > *audio_length) {
            if (after_audio++ == 0) first_after = n.on;
        }
        // A tap is reported as a short hold only when it is at most timing::kWindow[0] seconds
        // shorter than 0.2 s; anything shorter passes as an ordinary tap. The 0.2 stands here and
        // in the message, so both must follow if live_rules::is_hold changes.
        if (n.off < 0)
            out.add(Severity::Warning, "note_never_ends", diff, n.on,
                    std::string("a note on lane ") + live_rules::kLanes[n.lane] +
                        " has no note-off: it stays held to the end of the song");
        else if (!hold && n.off - n.on >= 0.2 - timing::kWindow[0])
            out.add(Severity::Warning, "short_hold", diff, n.on,
                    std::string("a note on lane ") + live_rules::kLanes[n.lane] + " lasts " +
                        seconds_text(n.off - n.on) + " and plays as a tap: a hold must last more than 0.20 s");
        // Easy plays no flicks, so a marked hold there loses nothing.
        if (n.flick_marked && hold && diff > 0) {
            out.add(Severity::Warning, "flick_hold", diff, n.on,
                    std::string("a flick on lane ") + live_rules::kLanes[n.lane] +
                        " is a hold: holds are never flicks, it plays as a plain hold");
        }
    }
    // The count is above 0 only when the audio length is known, which is why the length can be
    // read here without another test.
    if (after_audio)
        out.add(Severity::Warning, "notes_after_audio", diff, first_after,
                count_of(after_audio, "note") + " after the audio ends at " + format_song_time(*audio_length) +
                    ": the live is over before them");

    const double min_gap = same_lane_min_gap();
    for (int lane = 0; lane < live_rules::kLaneCount; ++lane) {
        auto& m = moments[std::size_t(lane)];
        // Once sorted, comparing neighbours finds the smallest gaps. For a hold from 1.0 to 2.0
        // and a head at 2.01 the moments are 1.0, 2.0 and 2.01, and the last pair is 10 ms apart.
        // The finding carries the time of the later one.
        std::sort(m.begin(), m.end());
        for (std::size_t i = 1; i < m.size(); ++i)
            if (m[i] - m[i - 1] < min_gap)
                out.add(Severity::Error, "notes_too_close", diff, m[i],
                        std::string("two notes on lane ") + live_rules::kLanes[lane] + " only " +
                            std::to_string(int(std::lround((m[i] - m[i - 1]) * 1000))) + " ms apart, less than " +
                            std::to_string(int(std::lround(min_gap * 1000))) + " ms: both cannot be hit on time");
    }
}

void check_chart(const fs::path& dir, const std::array<int, 4>& levels, std::optional<double> audio_length,
                 Findings& out)
{
    std::error_code ec;
    // On failure file_size returns the largest possible number, so the error code has to be looked
    // at too; such a file goes on to read_bytes and is reported as unreadable instead of too
    // large.
    if (fs::file_size(dir / "notes.mid", ec) > SongDB::kMaxChartBytes && !ec) {
        out.add(Severity::Error, "chart_too_large", -1, std::nullopt,
                "notes.mid is larger than 16 MB: the live does not read it and plays no notes");
        return;
    }
    const auto bytes = read_bytes(dir / "notes.mid");
    if (!bytes) {
        out.add(Severity::Error, "chart_unreadable", -1, std::nullopt, "notes.mid cannot be read");
        return;
    }
    const MidiChart chart = parse_midi(*bytes, false);
    // The first loss is told as an error and left out of the warnings below, so that it does not
    // appear twice. Zero tempos are left out of both, since the tempo loop reports them with their
    // time.
    if (!chart.complete && !is_zero_tempo(chart.first_loss))
        out.add(Severity::Error, "chart_damaged", -1, std::nullopt,
                "notes.mid cannot be read in full, what follows is lost: " + chart.first_loss);
    for (const std::string& w : chart.warnings)
        if (w != chart.first_loss && !is_zero_tempo(w))
            out.add(Severity::Warning, "chart_warning", -1, std::nullopt, "notes.mid: " + w);
    for (const MidiTempo& t : chart.tempos) {
        // Handled before the division below, which would otherwise divide by zero.
        if (t.us_per_quarter == 0) {
            out.add(Severity::Error, "tempo_zero", -1, t.time,
                    "a tempo of 0: the game ignores it and the notes after it come at other times than intended");
            continue;
        }
        // MIDI stores microseconds per quarter note: 500000 gives 60000000 / 500000 = 120 BPM. The
        // accepted range of 10 to 1000 BPM, ends included, is 6000000 down to 60000 microseconds.
        const double bpm = 60e6 / double(t.us_per_quarter);
        if (bpm < kMinBpm || bpm > kMaxBpm) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%.1f", bpm);
            out.add(Severity::Warning, "tempo_absurd", -1, t.time,
                    std::string("a tempo of ") + buf + " BPM: the notes after it are spread out or bunched up");
        }
    }
    for (int d = 0; d < 4; ++d) check_difficulty(chart, d, levels[std::size_t(d)], audio_length, out);

    // Each span of the flick marker must cover the start of a note where flicks are played (above
    // Easy); one that covers none makes no flick at all.
    bool any_note = false;
    // Start of the marker span that is open now; empty between spans.
    std::optional<double> span_start;
    bool span_has_flick = false;
    for (const MidiNoteEvent& e : chart.events) {
        // A second note-on inside an open span changes nothing, and the first note-off closes it,
        // as in notes_of. The span is judged at that note-off, when all notes inside it have been
        // seen.
        if (e.note == live_rules::kFlickNote) {
            if (e.on && !span_start) {
                span_start = e.time;
                span_has_flick = false;
            } else if (!e.on && span_start) {
                if (!span_has_flick)
                    out.add(Severity::Warning, "flick_without_notes", -1, *span_start,
                            "the flick marker (note 116) covers no note of Medium, Hard or Pro: no flick comes of it");
                span_start.reset();
            }
            continue;
        }
        // Only starts matter, as a note that began before the span and ends inside it is no flick.
        if (!e.on) continue;
        // The same event is tried against all four difficulties. A hidden lane does not count, so
        // a chart with nothing but hidden notes is reported as empty.
        for (int d = 0; d < 4; ++d) {
            const int lane = live_rules::lane_of_note(d, e.note);
            if (lane < 0 || live_rules::lane_hidden(d, lane)) continue;
            any_note = true;
            if (span_start && d > 0) span_has_flick = true;
        }
    }
    if (!any_note)
        out.add(Severity::Error, "chart_empty", -1, std::nullopt, "notes.mid holds no note of any difficulty");
}

// Returns the length only for audio that decodes and is longer than 0; in every other case it adds
// one finding and returns nothing. The required flag sets the weight: a missing main track is an
// error and a missing preview only a note, while a damaged one is an error or a warning.
std::optional<double> check_audio(const fs::path& path, bool required, Findings& out)
{
    const std::string file = path.filename().string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (required) out.add(Severity::Error, "missing_file", -1, std::nullopt, file + " is missing");
        else
            out.add(Severity::Info, "no_preview", -1, std::nullopt,
                    "preview.ogg is missing: song selection previews guitar.ogg from its start");
        return std::nullopt;
    }
    auto bytes = read_bytes(path);
    std::string why;
    // If the file could not even be read, no decoder has run and the reason stays empty, so the
    // message goes without one.
    auto stream = bytes ? engine::AudioStream::from_ogg_vorbis(std::move(*bytes), false, &why) : nullptr;
    if (!stream) {
        out.add(required ? Severity::Error : Severity::Warning, "audio_unreadable", -1, std::nullopt,
                file + " is not playable Ogg Vorbis audio" + (why.empty() ? std::string() : ": " + why));
        return std::nullopt;
    }
    if (stream->length_seconds() <= 0) {
        out.add(required ? Severity::Error : Severity::Warning, "audio_empty", -1, std::nullopt,
                file + " holds no sound");
        return std::nullopt;
    }
    return stream->length_seconds();
}

// At most one finding tells that the cover is missing or unusable; the shape and size are judged
// only for a picture that decodes.
void check_cover(const fs::path& path, Findings& out)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        out.add(Severity::Info, "no_cover", -1, std::nullopt,
                "cover.jpg is missing: song selection shows the default cover");
        return;
    }
    const auto bytes = read_bytes(path);
    std::string why;
    const auto info = bytes ? engine::read_image_info(*bytes, &why) : std::nullopt;
    // The header alone gives the size, but the whole picture is decoded as well, because damage
    // after the header would otherwise go unnoticed.
    SDL_Surface* surface = info ? engine::decode_image(*bytes, &why) : nullptr;
    if (!surface) {
        out.add(Severity::Warning, "cover_unreadable", -1, std::nullopt,
                "cover.jpg cannot be shown, the default cover is used" + (why.empty() ? std::string() : ": " + why));
        return;
    }
    // The decoded surface was needed only as proof; the sizes below come from the header.
    SDL_FreeSurface(surface);
    const std::string size = std::to_string(info->width) + "x" + std::to_string(info->height);
    if (info->width != info->height)
        out.add(Severity::Warning, "cover_not_square", -1, std::nullopt,
                "cover.jpg is " + size + ": it is shown square, so it is stretched");
    // The shorter side decides: 400x200 is reported as small, and also as not square.
    if (std::min(info->width, info->height) < kCoverSide)
        out.add(Severity::Warning, "cover_small", -1, std::nullopt,
                "cover.jpg is " + size + ", smaller than the " + std::to_string(kCoverSide) + "x" +
                    std::to_string(kCoverSide) + " it is shown at: it looks blurred");
}

const char* severity_name(Severity s)
{
    return s == Severity::Error ? "error" : s == Severity::Warning ? "warning" : "info";
}

}  // namespace

// The first timing window is the limit, so a change to it moves this check and the lower bound of
// the short hold finding together.
double same_lane_min_gap() { return timing::kWindow[0]; }

// Warnings and infos do not count. The "ok" field of the JSON and the exit status both rest on
// this.
bool SongCheckReport::has_errors() const
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const SongFinding& f) { return f.severity == Severity::Error; });
}

std::string format_song_time(double seconds)
{
    // Rounded to whole milliseconds before it is split, so 59.9996 becomes "1:00.000" and not
    // "0:60.000"; 83.5 gives "1:23.500". Negative times are shown as 0.
    const long long ms = std::llround(std::max(0.0, seconds) * 1000.0);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return buf;
}

// Accepts a single song folder or a folder of songs and never returns an empty list: a path that
// is neither comes back as it is, so that check_song_folder can say what is wrong with it. Only
// direct subfolders are looked at.
std::vector<std::string> song_folders_in(const std::string& path)
{
    const fs::path dir(path);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {path};
    // One required file is enough to take the folder for a song, so an incomplete song is still
    // checked as one instead of being searched for subfolders.
    for (const char* required : SongDB::kRequiredFiles)
        if (fs::exists(dir / required, ec)) return {path};
    std::vector<std::string> out;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that an entry whose type cannot be read is passed over without
        // ending the walk.
        std::error_code type_ec;
        if (it->is_directory(type_ec)) out.push_back(it->path().string());
    }
    if (out.empty()) return {path};
    // Directory iteration has no defined order; sorting keeps the reports in the same order from
    // run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Goes on after most findings so that one run tells as much as possible; only a path that is not a
// folder ends it early.
SongCheckReport check_song_folder(const std::string& folder)
{
    SongCheckReport report;
    report.folder = folder;
    Findings out;
    const fs::path dir(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        out.add(Severity::Error, "no_folder", -1, std::nullopt, "this is not a folder");
        report.findings = out.take();
        return report;
    }
    // A missing chart is told once in the loop below, and check_chart is then skipped, as it would
    // report the same file again as unreadable.
    bool chart_present = true;
    for (const char* required : SongDB::kRequiredFiles)
        if (!fs::exists(dir / required, ec)) {
            if (std::string(required) == "notes.mid") chart_present = false;
            if (std::string(required) != "guitar.ogg")  // told with the audio's own checks below
                out.add(Severity::Error, "missing_file", -1, std::nullopt,
                        std::string(required) + " is missing: the game does not list this folder");
        }

    // Without a song.ini this stays empty, so all levels fall back to 0 and the missing playable
    // difficulty is reported next to the missing file.
    engine::IniFile ini;
    if (fs::exists(dir / "song.ini", ec)) {
        const engine::IniLoad load = ini.load((dir / "song.ini").string(), SongDB::kMaxSongIniBytes);
        if (load.error != 0)
            out.add(Severity::Error, "ini_unreadable", -1, std::nullopt,
                    "song.ini cannot be read: the song is listed as Unknown with no playable difficulty");
        else if (!load.complete)
            out.add(Severity::Warning, "ini_damaged", -1, std::nullopt,
                    "song.ini was read only in part (" + load.message + "); the game will not write an id into it");
        // The name and id are looked for only if the file could be read; otherwise their absence
        // would just repeat the error above. A file read in part is still tested.
        if (load.error == 0 && !ini.has_section_key("song", "name"))
            out.add(Severity::Warning, "no_name", -1, std::nullopt,
                    "song.ini has no name: the song is listed as Unknown");
        if (load.error == 0 && !ini.has_section_key("song", "id"))
            out.add(Severity::Info, "no_id", -1, std::nullopt,
                    "song.ini has no id: the game makes one and writes it into song.ini at its first scan");
    }
    std::array<int, 4> levels{};
    const char* keys[4] = {"easy", "medium", "hard", "pro"};
    // Clamped while still 64 bits wide, so a level of 5000000000 becomes 1000000 instead of
    // wrapping round when it is narrowed to int.
    for (std::size_t d = 0; d < 4; ++d)
        levels[d] = int(std::clamp<std::int64_t>(ini.get_int("diff", keys[d], 0), -1000000, 1000000));
    if (std::all_of(levels.begin(), levels.end(), [](int l) { return l <= 0; }))
        out.add(Severity::Error, "no_playable_difficulty", -1, std::nullopt,
                "every difficulty has level 0 in song.ini: the song cannot be played");

    // The length is kept for the chart's test of notes after the end. The preview's length is of
    // no use here and is dropped.
    const std::optional<double> audio_length = check_audio(dir / "guitar.ogg", true, out);
    check_audio(dir / "preview.ogg", false, out);
    check_cover(dir / "cover.jpg", out);
    if (chart_present) check_chart(dir, levels, audio_length, out);

    report.findings = out.take();
    return report;
}

// Writes one summary line for each folder and below it one line for each finding. Infos are listed
// but not counted in the summary.
std::string reports_text(const std::vector<SongCheckReport>& reports)
{
    std::string out;
    for (const SongCheckReport& r : reports) {
        std::size_t errors = 0, warnings = 0;
        for (const SongFinding& f : r.findings) {
            errors += f.severity == Severity::Error;
            warnings += f.severity == Severity::Warning;
        }
        out += r.folder + ": " + std::to_string(errors) + " errors, " + std::to_string(warnings) + " warnings\n";
        for (const SongFinding& f : r.findings) {
            char head[64];
            // The columns are padded to 8, 7 and 10 characters, so the messages line up and the
            // head fits its buffer. The temporary time string lives until the call is over, which
            // keeps its pointer valid.
            std::snprintf(head, sizeof head, "  %-8s %-7s %-10s ", severity_name(f.severity),
                          f.diff >= 0 ? kDiffNames[f.diff] : "song", f.time ? format_song_time(*f.time).c_str() : "");
            out += head + f.message + "\n";
        }
    }
    return out;
}

std::string reports_json(const std::vector<SongCheckReport>& reports)
{
    nlohmann::json folders = nlohmann::json::array();
    for (const SongCheckReport& r : reports) {
        nlohmann::json findings = nlohmann::json::array();
        for (const SongFinding& f : r.findings) {
            // A finding about the whole song has null as its difficulty, and one without a time
            // has null for both "time", in seconds, and "at", the same moment as text.
            nlohmann::json j = {{"severity", severity_name(f.severity)},
                                {"code", f.code},
                                {"difficulty", f.diff >= 0 ? nlohmann::json(kDiffNames[f.diff]) : nlohmann::json()},
                                {"time", f.time ? nlohmann::json(*f.time) : nlohmann::json()},
                                {"at", f.time ? nlohmann::json(format_song_time(*f.time)) : nlohmann::json()},
                                {"message", f.message}};
            findings.push_back(std::move(j));
        }
        folders.push_back({{"folder", r.folder}, {"ok", !r.has_errors()}, {"findings", std::move(findings)}});
    }
    // The status comes from reports_exit_status, so the value in the JSON and the one a caller
    // gets from that function agree.
    return nlohmann::json{{"folders", std::move(folders)}, {"exit_status", reports_exit_status(reports)}}.dump(2) +
        "\n";
}

// Gives 1 as soon as one folder has an error, and 0 for warnings, infos or an empty list.
int reports_exit_status(const std::vector<SongCheckReport>& reports)
{
    return std::any_of(reports.begin(), reports.end(), [](const SongCheckReport& r) { return r.has_errors(); }) ? 1 : 0;
}
