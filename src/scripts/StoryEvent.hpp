// The rules of a story event: which chapters may be opened and read, what a first reading pays,
// the chapter files (scripts and tables under story/story<N>/), and the event gifts with the
// answer of the event-date check that comes before a gift is paid.
#pragma once

#include "engine/vn/VnScript.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/Vars.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
struct HttpResult;
}

namespace story_event {

inline constexpr int kMaxEventPoints = 20000;
inline constexpr int kChapters = 7;

struct ChapterRule {
    int star_coins_reward = 500;
    int event_points_reward = 50;
    int event_points_required = 0;  // 0: none
};
// The rule of chapter 1..7 of the first event; none for any other number.
std::optional<ChapterRule> chapter_rule(int chapter);

// "<story>_<chapter>", the key recorded when a chapter is read.
std::string chapter_key(int story, int chapter);
// Chapter 1 is always open; any other opens once its direct predecessor has been read.
bool chapter_enabled(const Json& player, int story, int chapter);

// The event the points belong to: the first element of "event_points"; 0 when malformed.
int points_event(const Json& player);
// Caps the point total at kMaxEventPoints, keeping the event it belongs to.
void cap_event_points(Json& player);

// Too few points for the chapter: the requirement, or none when it may be read.
std::optional<int> points_missing_for(const Json& player, int chapter);

struct Reading {
    bool recorded = false;  // the key was new and has been appended
    bool paid = false;
    int star_coins = 0;
    int event_points = 0;
};
// Records the end of a chapter's reading: a new key is appended, and while the chapter's event is
// the running one its reward is paid (with no running event the point total becomes 0). A key
// already there changes nothing.
Reading record_reading(Json& player, int story, int chapter, int current_event);

// The files of a chapter, relative to the packaged resources.
std::string chapter_folder(int story);
std::string script_path(int story, int chapter, std::string_view language);
std::string tables_path(int story, int chapter);
// "es" reads the Spanish script; every other language the English one.
std::string script_language(std::string_view translation_language);

// Character pictures are drawn at this size.
inline constexpr float kCharacterWidth = 652 * 0.51f;
inline constexpr float kCharacterHeight = 1226 * 0.51f;

using TextLoader = std::function<std::optional<std::string>(const std::string&)>;
// Reads a chapter's tables and its script in `language` ("en" or "es"), with the speakers' names
// in that language. None, with the reason in *error, when a file is missing or holds no script;
// table rows that cannot be read are left out with a console line.
std::optional<engine::vn::Content> load_chapter(const TextLoader& read, int story, int chapter,
                                                std::string_view language, std::string* error = nullptr);

// The event gifts: what each pays.
struct Gift {
    int number;
    player_record::Holding what;
    long long amount;
};
const std::array<Gift, 5>& gifts();
// Adds the goods of gift `number` and records it as claimed; false for an unknown gift.
bool pay_gift(Json& player, int number);
bool gift_claimed(const Json& player, int number);
// The threshold shown on a gift button ("3,000 pts"): every " pts" and "," removed and the rest
// read as a whole number; none when that leaves no number.
std::optional<long long> threshold_from_label(std::string label);
// "3,000 pts" for 3000.
std::string threshold_label(long long points);

enum class DateAnswer { Running, Ended, Unusable };
// The event-date check's answer: a 200 whose JSON object's `valid` is true or a non-zero number
// means the event runs, false or 0 that it ended; anything else cannot be used.
DateAnswer read_date_answer(const engine::HttpResult& result);

}  // namespace story_event
