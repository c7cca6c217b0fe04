// Every screen a player meets, in both languages, with the longest texts the game can show (long
// song, artist, album and player names, every message of the table in the message box): no drawn
// text leaves its box or the stage, no text runs over a neighbour, and in Spanish every drawn text
// is a Spanish text of the message table (filled in with its values) or data: names of songs,
// artists, members, bands and cards, and numbers.
#include "engine/Drawables.hpp"
#include "engine/TextAudit.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "screens/AlbumCards.hpp"
#include "screens/EditBand.hpp"
#include "screens/Gacha.hpp"
#include "screens/Store.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_CardsViewer.hpp"
#include "screens/element_StoreItem.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/Cards.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"
#include "support/CaseNames.hpp"
#include "support/GameFixture.hpp"
#include "support/LiveFixture.hpp"
#include "support/SongFolderBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using engine::DrawnText;
using engine::Rect;
using test_support::GameFixture;

namespace {

// The longest texts of the fixture library and record.
const char* const kLongSong = "An Unbelievably Long and Winding Road Back Home (Live, 2026)";
const char* const kMidSong = "Through the Fire and Flames (Live)";
const char* const kLongArtist = "The Extraordinarily Long-Named Symphonic Orchestra";
const char* const kLongAlbum = "The Complete Anniversary Collection, Remastered Edition";
const char* const kLongBeatmaker = "Encore Sound Team and Friends of the Community";
const char* const kLongPlayer = "Wwwwwwwwwwwwwwwwwwwwwwww";  // the longest name the entry takes, in its widest letter

struct LanguageCase {
    const char* locale;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.locale; }

std::string describe(const Rect& r)
{
    std::ostringstream s;
    s << "[" << r.x << "," << r.y << " " << r.w << "x" << r.h << "]";
    return s.str();
}

std::string parent_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What is wrong with the drawn texts: one line per text out of its box or the stage, and per
// pair of neighbours (texts of one parent) drawn over each other.
std::vector<std::string> fit_faults(const std::vector<DrawnText>& texts, engine::Vec2 stage)
{
    std::vector<std::string> faults;
    const Rect screen{0, 0, stage.x, stage.y};
    for (const DrawnText& t : texts) {
        if (t.boxed && !engine::rect_within(t.drawn, t.box, 1.5f))
            faults.push_back(t.path + " \"" + t.text + "\" drawn at " + describe(t.drawn) + " outside its box " +
                             describe(t.box));
        if (t.on_panel && !engine::rect_within(t.drawn, t.panel, 1.f))
            faults.push_back(t.path + " \"" + t.text + "\" drawn at " + describe(t.drawn) + " runs out of its panel " +
                             describe(t.panel));
        // A text in a scrolled list may be cut by the list: that part is not drawn.
        const bool clipped = !engine::rect_within(t.clip, screen, 0) || !engine::rect_within(screen, t.clip, 0);
        if (!clipped && !engine::rect_within(t.drawn, screen, 1.f))
            faults.push_back(t.path + " \"" + t.text + "\" drawn at " + describe(t.drawn) + " past the stage");
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const DrawnText& a = texts[i];
            const DrawnText& b = texts[j];
            // Copies of one text drawn as its outline are no neighbours.
            if (parent_of(a.path) != parent_of(b.path) || a.path == b.path || a.source == b.source) continue;
            if (engine::rects_overlap(a.drawn, b.drawn, 2.f))
                faults.push_back(a.path + " \"" + a.text + "\" and " + b.path + " \"" + b.text + "\" overlap");
        }
    return faults;
}

bool has_letters(const std::string& s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isalpha(c)) return true;
        // Latin-1 letters in UTF-8 (accented vowels, ñ); ¡ and ¿ are punctuation.
        if (c == 0xC3) return true;
    }
    return false;
}

// Tells Spanish table texts and data from anything else.
class SpanishTexts {
public:
    SpanishTexts(const engine::Translation& es, std::vector<std::string> data) : m_data(std::move(data))
    {
        std::sort(m_data.begin(), m_data.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
        // Only the Spanish column counts: an English text standing in for a missing one does not.
        for (const std::string& key : es.keys()) {
            const std::string text = es.own_text(key);
            if (text.empty()) continue;
            if (text.find('%') == std::string::npos) {
                add_exact(text);
                continue;
            }
            // A text with values: the literal parts must be there, the values may be anything.
            std::string pattern, literal;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
                    pattern += "([\\s\\S]*)";
                    ++i;
                    continue;
                }
                if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
                if (std::string("\\^$.|?*+()[]{}").find(text[i]) != std::string::npos) pattern += '\\';
                pattern += text[i];
                literal += text[i];
            }
            if (has_letters(literal)) m_patterns.emplace_back(pattern);
        }
    }

    bool accepts(const std::string& text) const
    {
        if (whole(text)) return true;
        // Data inside a text: what is left around it must be Spanish, piece by piece.
        std::string rest = text;
        for (const std::string& d : m_data)
            for (auto at = rest.find(d); !d.empty() && at != std::string::npos; at = rest.find(d))
                rest.replace(at, d.size(), "\x01");
        if (!has_letters(rest) || whole(rest)) return true;
        static const std::regex kSeparators("[\\x01\\n0-9·:~/()\\-+=%x,.]+|  +|\\s+\\x01|\\x01\\s+");
        for (std::sregex_token_iterator it(rest.begin(), rest.end(), kSeparators, -1), end; it != end; ++it) {
            std::string piece = *it;
            while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
            while (!piece.empty() && piece.back() == ' ') piece.pop_back();
            if (has_letters(piece) && !whole(piece)) return false;
        }
        return true;
    }

private:
    void add_exact(const std::string& text)
    {
        m_exact.insert(text);
        // A text of several lines may be shown a line at a time.
        std::size_t start = 0;
        for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
            m_exact.insert(text.substr(start, nl - start));
            start = nl + 1;
        }
        if (start > 0) m_exact.insert(text.substr(start));
    }
    bool whole(const std::string& text) const
    {
        if (m_exact.count(text)) return true;
        // A text typed out a letter at a time shows the start of a table text.
        const auto typed = m_exact.lower_bound(text);
        if (text.size() >= 12 && typed != m_exact.end() && typed->starts_with(text)) return true;
        for (const std::regex& p : m_patterns)
            if (std::regex_match(text, p)) return true;
        return false;
    }

    std::set<std::string> m_exact;
    std::vector<std::regex> m_patterns;
    std::vector<std::string> m_data;
};

class ScreenTexts : public GameFixture, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void start()
    {
        const std::string locale = GetParam().locale;
        fs::create_directories(dir / "Documents");
        boot([&](GameOptions& o) { o.locale_override = locale == "es" ? "es_ES" : "en_US"; });
        SaveData save(game->vars, &game->resources);
        ASSERT_EQ(save.check_data(), engine::ERR_FILE_NOT_FOUND);
        ASSERT_EQ(save.make_savedata(kLongPlayer), engine::OK);
        for (const char* flag : {"selectsong", "beforeselectsong", "howplay"}) game->vars.player["tutos"][flag] = true;
        add_long_songs();
        game->vars.current_mode = "custom_songs";
        prepare_live();
    }

    // Two custom songs made from a built-in one, with the longest names of the fixture; the second
    // has no cover, so its picture's word is drawn too.
    void add_long_songs()
    {
        const fs::path source = fs::path(ENCORE_SOURCE_DIR) / "res/live_songs/neon_boulevard";
        const fs::path songs = fs::path(game->vars.user_path_root) / "songs";
        int n = 0;
        for (const char* name : {kLongSong, kMidSong}) {
            const fs::path folder = songs / ("long_" + std::to_string(++n));
            fs::create_directories(folder);
            for (const char* file : {"notes.mid", "guitar.ogg", "cover.jpg"})
                if (n == 1 || std::string(file) != "cover.jpg") fs::copy_file(source / file, folder / file);
            test_support::write_file(folder / "song.ini",
                                     std::string("[song]\nname = \"") + name + "\"\nartist = \"" + kLongArtist +
                                         "\"\nalbum = \"" + kLongAlbum + "\"\nbeatmaker = \"" + kLongBeatmaker +
                                         "\"\n\n[diff]\neasy = 3\nmedium = 5\nhard = 7\npro = 10\n");
        }
    }

    // The song to play, for the live and the screens after it: the longest names and a short chart.
    void prepare_live()
    {
        std::vector<test_support::ChartEvent> ev;
        test_support::add_tap(ev, 3.0, 77);
        const auto chart = test_support::chart_bytes(ev);
        fs::create_directories(dir / "song");
        std::ofstream(dir / "song" / "notes.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(chart.data()), std::streamsize(chart.size()));
        SongToPlay& song = game->vars.song_to_play_data;
        song = SongToPlay{};
        song.id = "long_song";
        song.name = kLongSong;
        song.artist = kLongArtist;
        song.album = kLongAlbum;
        song.midi = (dir / "song" / "notes.mid").string();
        song.setlist = "custom_songs";
        song.song_stream = engine::AudioStream::from_pcm16(std::vector<std::int16_t>(8000 * 20, 0), 8000, 1, false);
        game->vars.player["selected_diff"] = 3;
        game->vars.reset_live_vars();
    }

    std::vector<DrawnText> drawn() { return engine::drawn_texts(app->tree().root(), app->renderer()); }

    // Texts that are names in their own right: keys as their caps read (S, Tab, Enter), one-letter
    // signs (the list's letter groups, the pause bars, the close cross) and the story's own lines,
    // which come from the chapter scripts of the player's language.
    static bool shown_as_data(const DrawnText& t)
    {
        for (const char* part :
             {"element_btn_icon", "InputIcon", "IconAccept", "IconSelect", "KeyboardPicture", "/Key_", "VnPlayer"})
            if (t.path.find(part) != std::string::npos) return true;
        return t.source.size() <= 2;
    }

    // Screens a player never meets: the developer's.
    static bool developer_screen(const std::string& name) { return name.rfind("Dev", 0) == 0; }

    // Opens each screen in turn and hands its drawn texts to `check`, with the screen's name.
    void walk_screens(const std::function<void(const std::string&, const std::vector<DrawnText>&)>& check)
    {
        for (const std::string& name : game->screens.names()) {
            SCOPED_TRACE(name);
            prepare_live();
            ASSERT_EQ(game->replace_screen(name), engine::OK);
            seconds(2.5);
            check(name, drawn());
            if (HasFatalFailure()) return;
        }
    }

    // The data a Spanish screen may show as it is.
    std::vector<std::string> data_texts() const
    {
        std::vector<std::string> data = {kLongSong,      kMidSong,    kLongArtist, kLongAlbum,
                                         kLongBeatmaker, kLongPlayer, "RODEZOVOD"};
        for (const auto& [id, card] : Cards::cards().items()) {
            data.push_back(card.value("name", std::string()));
            data.push_back(card.value("name_card", std::string()));
        }
        // A member's catchphrases that are no table key are shown as they are in every language.
        for (const auto& [name, member] : Cards::chars().items())
            for (const auto& [moment, phrases] : member.at("phrases").items())
                for (const auto& phrase : phrases)
                    if (Cards::is_plain_phrase(phrase.get<std::string>())) data.push_back(phrase.get<std::string>());
        // A band without a name ("unk") is named by the table, so its placeholder is no data.
        for (const auto& [id, band] : Cards::bands().items())
            if (id != "unk") data.push_back(band.value("name", std::string()));
        for (const auto& entry : fs::directory_iterator(fs::path(ENCORE_SOURCE_DIR) / "res/live_songs")) {
            std::ifstream in(entry.path() / "song.ini");
            std::string line;
            static const std::regex kField("(name|artist|album|beatmaker) = \"(.*)\"");
            std::smatch m;
            while (std::getline(in, line))
                if (std::regex_match(line, m, kField)) data.push_back(m[2]);
        }
        std::erase_if(data, [](const std::string& s) { return s.empty(); });
        return data;
    }
};

TEST_P(ScreenTexts, EveryScreenKeepsItsTextsInTheirBoxes)
{
    start();
    if (HasFatalFailure()) return;
    const engine::Vec2 stage = app->renderer().logical_size();
    walk_screens([&](const std::string& name, const std::vector<DrawnText>& texts) {
        EXPECT_FALSE(texts.empty()) << name << " draws no text";
        // The live's song has no cover: its picture carries the word in the player's language.
        if (name == "Scenario") {
            const bool named = std::any_of(texts.begin(), texts.end(),
                                           [&](const DrawnText& t) { return t.source == game->tr("NO_COVER"); });
            EXPECT_TRUE(named) << "the song panel names no missing cover";
        }
        for (const std::string& fault : fit_faults(texts, stage)) ADD_FAILURE() << name << ": " << fault;
    });
}

// The panels a player opens over the band and album screens: the details of every card, the band's
// details with a member of every kind, and a band with empty slots.
TEST_P(ScreenTexts, CardAndBandPanelsKeepTheirTextsInTheLanguage)
{
    start();
    if (HasFatalFailure()) return;
    const engine::Vec2 stage = app->renderer().logical_size();
    const bool es = std::string(GetParam().locale) == "es";
    const SpanishTexts spanish(game->translation, data_texts());
    auto check = [&](const std::string& what) {
        const std::vector<DrawnText> texts = drawn();
        for (const std::string& fault : fit_faults(texts, stage)) ADD_FAILURE() << what << ": " << fault;
        if (!es) return;
        for (const DrawnText& t : texts) {
            if (shown_as_data(t)) continue;
            EXPECT_TRUE(spanish.accepts(t.source)) << what << ": " << t.path << " shows \"" << t.source << "\"";
        }
    };
    for (const auto& [id, card] : Cards::cards().items()) card_collection::add_to_album(game->vars.player, id);
    auto* album = open<AlbumCards>("AlbumCards");
    ASSERT_NE(album, nullptr);
    element_CardsViewer* viewer = album->viewer();
    album->my_cards_button()->pressed.emit();
    frames(2);
    for (std::size_t i = 0; i < viewer->listed().size(); ++i) {
        viewer->card_button(i)->pressed.emit();
        frames(30);
        check("details of " + viewer->listed()[i]);
        viewer->cancel_details();
        frames(30);
    }

    auto* band = open<EditBand>("EditBand");
    ASSERT_NE(band, nullptr);
    band->show_band_info();
    seconds(1);
    check("band details");
    band->hide_band_info();
    seconds(1);
    game->vars.player["bands"][0] = Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    band = open<EditBand>("EditBand");
    ASSERT_NE(band, nullptr);
    check("a band with empty slots");

    // The questions before spending: every item of the store and both card draws.
    player_record::set_holding(game->vars.player, player_record::Holding::StarCoins, 99999999);
    player_record::set_holding(game->vars.player, player_record::Holding::GachaStickers, 99999999);
    auto* store = open<Store>("Store");
    ASSERT_NE(store, nullptr);
    for (const char* section : {"star_coins", "gacha_stickers"})
        for (element_StoreItem* item : store->items(section)) {
            item->pressed.emit();
            frames(2);
            ASSERT_TRUE(store->confirmation_shown()) << item->item_type;
            check(std::string("buying ") + item->item_type);
            press("ui_cancel");
        }
    auto* gacha = open<Gacha>("Gacha");
    ASSERT_NE(gacha, nullptr);
    for (const char* kind : {"simple", "special"}) {
        gacha->choose_kind(kind);
        frames(2);
        ASSERT_TRUE(gacha->confirmation_shown()) << kind;
        check(std::string("a draw: ") + kind);
        gacha->cancel();
        frames(2);
    }
}

TEST_P(ScreenTexts, TheMessageBoxHoldsEveryMessageOfTheTable)
{
    start();
    if (HasFatalFailure()) return;
    ASSERT_EQ(game->replace_screen("MainScr"), engine::OK);
    frames(2);
    const engine::Vec2 stage = app->renderer().logical_size();
    for (const std::string& key : game->translation.keys()) {
        // Values as long as the game fills in: a song folder, a count, a name.
        std::string text = game->translation.tr(key);
        for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s")) text.replace(at, 2, kLongSong);
        for (auto at = text.find("%d"); at != std::string::npos; at = text.find("%d")) text.replace(at, 2, "20000");
        game->error_msg->show_msg(text);
        frames(1);
        std::vector<DrawnText> box;
        for (const DrawnText& t : drawn())
            if (t.path.find("UniversalErrorMsg") != std::string::npos) box.push_back(t);
        for (const std::string& fault : fit_faults(box, stage)) ADD_FAILURE() << key << ": " << fault;
        game->error_msg->close();
    }
}

// The walk in Spanish only: English has nothing to tell apart.
class SpanishWalk : public ScreenTexts {};

TEST_P(SpanishWalk, SpanishScreensShowOnlySpanishTextsAndData)
{
    start();
    if (HasFatalFailure()) return;
    const SpanishTexts spanish(game->translation, data_texts());
    walk_screens([&](const std::string& name, const std::vector<DrawnText>& texts) {
        if (developer_screen(name)) return;
        for (const DrawnText& t : texts) {
            if (shown_as_data(t)) continue;
            EXPECT_TRUE(spanish.accepts(t.source)) << name << ": " << t.path << " shows \"" << t.source << "\"";
        }
    });
}

// The checks themselves: a fixture of texts that break them, and texts that pass.
TEST(ScreenTextChecks, FindTextsOutOfTheirBoxesAndOverNeighbours)
{
    const engine::Vec2 stage{1280, 720};
    DrawnText inside{"a", "a", "Panel/A", true, false, false, {0, 0, 100, 30}, {10, 5, 80, 20}, {0, 0, 1280, 720}};
    DrawnText wide = inside;
    wide.path = "Panel/B";
    wide.box = {0, 40, 100, 30};
    wide.drawn = {0, 45, 140, 20};
    DrawnText past{
        "c", "c", "Other/C", false, false, false, {0, 0, 1280, 720}, {1200, 600, 120, 20}, {0, 0, 1280, 720}};
    DrawnText over = inside;
    over.path = "Panel/D";
    over.text = over.source = "d";
    over.box = {0, 0, 1280, 720};
    over.boxed = false;
    over.drawn = {50, 10, 60, 20};
    EXPECT_TRUE(fit_faults({inside}, stage).empty());
    EXPECT_EQ(fit_faults({inside, wide}, stage).size(), 1u);
    EXPECT_EQ(fit_faults({past}, stage).size(), 1u);
    EXPECT_EQ(fit_faults({inside, over}, stage).size(), 1u);
    // The part of a text that a scrolled list cuts away is not drawn.
    past.clip = {0, 0, 1280, 610};
    EXPECT_TRUE(fit_faults({past}, stage).empty());
}

TEST(ScreenTextChecks, TellSpanishTextsAndDataFromEnglish)
{
    engine::Translation tr;
    ASSERT_EQ(tr.load_tsv("key\ten\tes\nPLAY\tPlay\tTocar\nLEVEL\tLvl %s\tNv. %s\nBAND\tBand %s\tBanda %s\n"
                          "UNTRANSLATED\tNot yet\t\n"),
              engine::OK);
    tr.set_locale("es");
    const SpanishTexts spanish(tr, {"Neon Boulevard", "RODEZOVOD"});
    for (const char* ok : {"Tocar", "Nv. 07", "Neon Boulevard", "RODEZOVOD  ·  Tocar", "00012345", "Banda 3"})
        EXPECT_TRUE(spanish.accepts(ok)) << ok;
    // "Not yet" is what the game shows for a key without Spanish: English standing in.
    ASSERT_EQ(tr.tr("UNTRANSLATED"), "Not yet");
    for (const char* bad : {"Play", "Lvl 07", "Neon Boulevard  ·  Hard", "Unknown", "EMPTY", "Not yet"})
        EXPECT_FALSE(spanish.accepts(bad)) << bad;
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenTexts, ::testing::Values(LanguageCase{"en"}, LanguageCase{"es"}),
                         test_support::CaseName());
INSTANTIATE_TEST_SUITE_P(Spanish, SpanishWalk, ::testing::Values(LanguageCase{"es"}), test_support::CaseName());

}  // namespace
