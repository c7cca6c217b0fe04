/*
 * Applies the rules of chapters and event gifts to the player's JSON record and turns chapter
 * files into script content. Two separate gates come before a reading, chapter_enabled for the
 * order of chapters and points_missing_for for the points; record_reading comes after it and
 * writes the key, the coins and the points. Gifts work alike: gift_claimed, the threshold and the
 * date answer are there to be asked first, then pay_gift changes the record. The functions keep no
 * state between calls, so whatever must last is in the record passed in.
 */
#include "scripts/StoryEvent.hpp"

#include "engine/Console.hpp"
#include "engine/Http.hpp"

#include <algorithm>
#include <charconv>

namespace story_event {

namespace {

// Indexed by chapter - 1. The array's size follows kChapters, so raising that without adding a
// value here leaves a 0, which means no requirement.
constexpr std::array<int, kChapters> kRequired = {0, 600, 1200, 1780, 2380, 3444, 4255};

// Each number must equal its position: pay_gift uses the number as the index, and the number is
// what is recorded as claimed.
constexpr std::array<Gift, 5> kGifts{{
    {0, player_record::Holding::StarCoins, 3000},
    {1, player_record::Holding::GachaTicket3, 1},
    {2, player_record::Holding::StarCoins, 10000},
    {3, player_record::Holding::GachaTicket3, 1},
    {4, player_record::Holding::GachaTicket4, 1},
}};

// `what` must not be empty, since an empty text is found again at the same place and the loop
// would not end.
void erase_all(std::string& s, std::string_view what)
{
    // The search goes on from the place of the cut, not one past it, so matches that follow each
    // other directly are all removed.
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

}  // namespace

std::optional<ChapterRule> chapter_rule(int chapter)
{
    if (chapter < 1 || chapter > kChapters) return std::nullopt;
    ChapterRule r;
    // Only the requirement differs by chapter; the rewards stay at the defaults of ChapterRule.
    // Chapter 6 reads index 5, so 3444 points.
    r.event_points_required = kRequired[std::size_t(chapter - 1)];
    return r;
}

std::string chapter_key(int story, int chapter) { return std::to_string(story) + "_" + std::to_string(chapter); }

bool chapter_enabled(const Json& player, int story, int chapter)
{
    // Chapter 3 of story 1 looks for the key "1_2". Points play no part here; points_missing_for
    // judges them.
    return chapter <= 1 || player_record::chapter_read(player, chapter_key(story, chapter - 1));
}

int points_event(const Json& player)
{
    const auto it = player.find("event_points");
    if (it == player.end()) return 0;
    const auto event = player_record::whole_number_at(*it, 0);
    // The range is tested before the cast, so a stored number too large for an int gives 0 and not
    // a cut-off value.
    return event && *event >= INT_MIN && *event <= INT_MAX ? int(*event) : 0;
}

void cap_event_points(Json& player)
{
    const long long points = player_record::event_points(player);
    // The record is written only above the cap: 20000 stays untouched, 20001 becomes 20000. An
    // event that points_event cannot read is written back as 0.
    if (points > kMaxEventPoints) player_record::set_event_points(player, points_event(player), kMaxEventPoints);
}

// Gives the whole requirement, not the difference: with 1000 points, chapter 3 answers 1200. An
// unknown chapter also answers none, so none does not prove that the chapter exists.
std::optional<int> points_missing_for(const Json& player, int chapter)
{
    const auto rule = chapter_rule(chapter);
    if (!rule || rule->event_points_required == 0) return std::nullopt;
    if (player_record::event_points(player) >= rule->event_points_required) return std::nullopt;
    return rule->event_points_required;
}

Reading record_reading(Json& player, int story, int chapter, int current_event)
{
    Reading r;
    const std::string key = chapter_key(story, chapter);
    // This early return is what makes a reward payable once; it must stay ahead of every change to
    // the record.
    if (player_record::chapter_read(player, key)) return r;
    // operator[] creates a missing field as null, which the next line turns into a list. A value
    // of another type is replaced too.
    Json& read = player["story_chapters_readed"];
    if (!read.is_array()) read = Json::array();
    read.push_back(key);
    r.recorded = true;
    const auto rule = chapter_rule(chapter);
    // The key is already recorded here, so a chapter read outside its event is not paid by a later
    // reading either.
    if (story != current_event || !rule) return r;
    using player_record::Holding;
    player_record::set_holding(player, Holding::StarCoins,
                               player_record::holding(player, Holding::StarCoins) + rule->star_coins_reward);
    // Reached with event 0 only when the story is 0 as well. Otherwise 100 points become 150 with
    // the default reward.
    const long long points = current_event == 0 ? 0 : player_record::event_points(player) + rule->event_points_reward;
    player_record::set_event_points(player, current_event, points);
    r.paid = true;
    r.star_coins = rule->star_coins_reward;
    r.event_points = rule->event_points_reward;
    return r;
}

std::string chapter_folder(int story) { return "story/story" + std::to_string(story); }

std::string script_path(int story, int chapter, std::string_view language)
{
    return chapter_folder(story) + "/chapter" + std::to_string(chapter) + "." + std::string(language) + ".tsv";
}

std::string tables_path(int story, int chapter)
{
    return chapter_folder(story) + "/chapter" + std::to_string(chapter) + ".tables.tsv";
}

std::string script_language(std::string_view translation_language)
{
    return translation_language == "es" ? "es" : "en";
}

std::optional<engine::vn::Content> load_chapter(const TextLoader& read, int story, int chapter,
                                                std::string_view language, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<engine::vn::Content> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Both files are loaded before either is parsed, so a missing script is reported without any
    // lines about skipped table rows.
    const std::string tables_file = tables_path(story, chapter);
    const std::string script_file = script_path(story, chapter, language);
    const auto tables = read(tables_file);
    if (!tables) return fail(tables_file + ": no se encuentra");
    const auto script = read(script_file);
    if (!script) return fail(script_file + ": no se encuentra");

    engine::vn::Content c;
    const bool spanish = language == "es";
    for (const auto& row : engine::vn::read_rows(*tables)) {
        const auto& f = row.fields;
        auto bad = [&] {
            engine::print_line(tables_file + ": línea " + std::to_string(row.line) + " omitida: " + f[0]);
        };
        // A speaker row holds the key, the English name and the Spanish name, in that order.
        if (f[0] == "speaker" && f.size() == 4) c.speakers[f[1]] = spanish ? f[3] : f[2];
        else if (f[0] == "image" && f.size() == 4 && (f[2] == "bg" || f[2] == "char")) {
            engine::vn::Image img;
            img.path = f[3];
            img.character = f[2] == "char";
            // Only character pictures get a fixed size; a background keeps the default of Image.
            if (img.character) img.size = {kCharacterWidth, kCharacterHeight};
            c.images[f[1]] = img;
        } else if (f[0] == "sound" && f.size() == 3) c.sounds[f[1]] = f[2];
        else bad();
    }
    // A script without usable lines counts as a failure, while a bad table row only costs that
    // row.
    c.script = engine::vn::script_from_rows(engine::vn::read_rows(*script));
    if (c.script.empty()) return fail(script_file + ": no tiene líneas");
    return c;
}

const std::array<Gift, 5>& gifts() { return kGifts; }

bool gift_claimed(const Json& player, int number)
{
    const auto it = player.find("event_gifts");
    if (it == player.end() || !it->is_array()) return false;
    // Elements that are not whole numbers are passed over, so one damaged entry does not hide the
    // others.
    return std::any_of(it->begin(), it->end(), [&](const Json& g) {
        const auto n = player_record::whole_number(g);
        return n && *n == number;
    });
}

// Does not look at earlier claims: a second call pays and records again, so ask gift_claimed
// first.
bool pay_gift(Json& player, int number)
{
    if (number < 0 || number >= int(kGifts.size())) return false;
    const Gift& g = kGifts[std::size_t(number)];
    player_record::set_holding(player, g.what, player_record::holding(player, g.what) + g.amount);
    Json& claimed = player["event_gifts"];
    if (!claimed.is_array()) claimed = Json::array();
    claimed.push_back(number);
    return true;
}

std::optional<long long> threshold_from_label(std::string label)
{
    erase_all(label, " pts");
    erase_all(label, ",");
    long long value = 0;
    const char* end = label.data() + label.size();
    // from_chars may stop early, so the end is compared as well: "3,000 pts" becomes "3000" and
    // gives 3000, while "3000x" gives none. A number too large for long long gives none through
    // ec.
    const auto [ptr, ec] = std::from_chars(label.data(), end, value);
    if (ec != std::errc() || ptr != end || label.empty()) return std::nullopt;
    return value;
}

std::string threshold_label(long long points)
{
    // The sign is kept apart so that no comma can land right after it: -300 gives "-300 pts", not
    // "-,300 pts".
    std::string digits = std::to_string(points < 0 ? -points : points);
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
    return (points < 0 ? "-" : "") + digits + " pts";
}

DateAnswer read_date_answer(const engine::HttpResult& result)
{
    if (result.result != engine::COMPLETED || result.status != 200) return DateAnswer::Unusable;
    // With exceptions turned off, a malformed body gives a discarded value, which the object test
    // below rejects.
    const Json body = Json::parse(result.body, nullptr, false);
    if (!body.is_object()) return DateAnswer::Unusable;
    const auto it = body.find("valid");
    if (it == body.end()) return DateAnswer::Unusable;
    if (it->is_boolean()) return it->get<bool>() ? DateAnswer::Running : DateAnswer::Ended;
    if (it->is_number()) return it->get<double>() != 0 ? DateAnswer::Running : DateAnswer::Ended;
    return DateAnswer::Unusable;
}

}  // namespace story_event
