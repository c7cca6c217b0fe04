// Finding a song in a long list: folding for search, filtering by name, artist and album, the
// sort orders and the jumps from one first letter to the next, over a list of 10,000 songs.
#include "scripts/SongCatalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

SongListing song(std::string name, std::string artist, std::string album = "", std::array<int, 4> levels = {1, 2, 3, 4})
{
    SongListing s;
    s.id = name + "|" + artist;
    s.dir = s.id;
    s.name = std::move(name);
    s.artist = std::move(artist);
    s.album = std::move(album);
    s.levels = levels;
    return s;
}

// 10,000 songs: "Track 00000" to "Track 09999" by eight artists, with a handful of named songs
// spread through the list.
std::vector<SongListing> big_list()
{
    std::vector<SongListing> out;
    const char* artists[8] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Track %05d", i);
        out.push_back(song(name, artists[i % 8], "Vol " + std::to_string(i % 50), {1 + i % 12, 2, 3, 4}));
    }
    out[1234] = song("Canción de Cuna", "Niña Pastori", "Cuentos", {5, 5, 5, 5});
    out[5678] = song("CANCION TRISTE", "Los Ecos", "", {0, 5, 5, 5});
    out[9000] = song("Zebra Crossing", "Ñandú", "Ölfeld Ümlaut", {2, 2, 2, 2});
    return out;
}

std::vector<std::string> names(const SongCatalog& c)
{
    std::vector<std::string> out;
    for (std::size_t i : c.shown()) out.push_back(c.songs()[i].name);
    return out;
}

}  // namespace

TEST(SongCatalog, FoldsCaseAndAccentsAsPlayersType)
{
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Canción", "cancion"},
        {"ÁÉÍÓÚÜÑ", "aeiouun"},
        {"Straße", "strasse"},
        {"Œuvre Ærø", "oeuvre aero"},
        {"Cafe\xCC\x81", "cafe"},            // "é" spelled as e and a combining accent
        {"日本 Rock", "日本 rock"},          // other scripts stay as they are
        {"bad \xC3 byte", "bad \xC3 byte"},  // broken UTF-8 passes through
    };
    for (const Case& c : cases) EXPECT_EQ(SongCatalog::fold(c.text), c.folded) << c.text;
}

TEST(SongCatalog, FiltersTenThousandSongsByNameArtistAndAlbum)
{
    SongCatalog c(big_list());
    ASSERT_EQ(c.shown().size(), 10000u);
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"cancion", {"Canción de Cuna", "CANCION TRISTE"}},
        {"CANCIÓN", {"Canción de Cuna", "CANCION TRISTE"}},
        {"nina", {"Canción de Cuna"}},        // artist, without its accent
        {"cuentos", {"Canción de Cuna"}},     // album
        {"olfeld", {"Zebra Crossing"}},       // album with an umlaut
        {"nandu zebra", {"Zebra Crossing"}},  // every word, in any field
        {"  cuna   cancion ", {"Canción de Cuna"}},
        {"track 0999",
         {"Track 00999", "Track 09990", "Track 09991", "Track 09992", "Track 09993", "Track 09994", "Track 09995",
          "Track 09996", "Track 09997", "Track 09998", "Track 09999"}},
        {"cuna ecos", {}},               // the words match two different songs, none alone
        {"na pa", {"Canción de Cuna"}},  // words are found inside the fields
    };
    for (const Case& k : cases) {
        c.set_query(k.query);
        EXPECT_EQ(names(c), k.expected) << k.query;
    }
    c.set_query("");
    EXPECT_EQ(c.shown().size(), 10000u);

    // Typed a letter at a time and deleted again, the list is what a fresh search would show.
    const std::string typed = "track 0999 alpha";
    for (int round = 0; round < 2; ++round)
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const std::string q = typed.substr(0, round == 0 ? n : typed.size() - n);
            c.set_query(q);
            SongCatalog fresh(big_list());
            fresh.set_query(q);
            ASSERT_EQ(c.shown(), fresh.shown()) << q;
        }
}

TEST(SongCatalog, SortsByEachKeyAndKeepsTheFilter)
{
    std::vector<SongListing> list = {song("beta", "Zed", "Mid", {3, 1, 1, 1}), song("Álpha", "Yan", "", {0, 1, 1, 1}),
                                     song("alpha", "Xu", "Alba", {2, 1, 1, 1}),
                                     song("Gamma", "Yan", "Zulu", {3, 9, 1, 1})};
    SongCatalog c(list);
    c.set_sort(SongSort::Name, 0);
    // Equal once folded, so the listing decides.
    EXPECT_EQ(names(c), (std::vector<std::string>{"Álpha", "alpha", "beta", "Gamma"}));
    c.set_sort(SongSort::Artist, 0);
    EXPECT_EQ(names(c), (std::vector<std::string>{"alpha", "Álpha", "Gamma", "beta"}));
    c.set_sort(SongSort::Album, 0);  // no album last
    EXPECT_EQ(names(c), (std::vector<std::string>{"alpha", "beta", "Gamma", "Álpha"}));
    c.set_sort(SongSort::Level, 0);  // level 0 cannot be played: last; ties by name
    EXPECT_EQ(names(c), (std::vector<std::string>{"alpha", "beta", "Gamma", "Álpha"}));
    c.set_sort(SongSort::Level, 1);
    EXPECT_EQ(names(c), (std::vector<std::string>{"Álpha", "alpha", "beta", "Gamma"}));
    c.set_query("yan");
    EXPECT_EQ(names(c), (std::vector<std::string>{"Álpha", "Gamma"}));
    c.set_sort(SongSort::Listing, 1);
    EXPECT_EQ(names(c), (std::vector<std::string>{"Álpha", "Gamma"}));
    EXPECT_EQ(c.place_of(3), 1);
    EXPECT_EQ(c.place_of(0), -1);

    for (SongSort s : {SongSort::Listing, SongSort::Name, SongSort::Artist, SongSort::Album, SongSort::Level})
        EXPECT_EQ(SongCatalog::sort_from_name(SongCatalog::sort_name(s)), s);
    EXPECT_EQ(SongCatalog::sort_from_name("nonsense"), SongSort::Listing);
}

TEST(SongCatalog, JumpsFromOneFirstLetterToTheNextAndBack)
{
    std::vector<SongListing> list = {song("Apple", "x"),  song("avocado", "x"), song("Ángel", "x"),
                                     song("Banana", "x"), song("cherry", "x"),  song("Cress", "x"),
                                     song("42 Days", "x")};
    SongCatalog c(list);
    c.set_sort(SongSort::Name, 0);
    // Shown: 42 Days, Ángel, Apple, avocado, Banana, cherry, Cress.
    EXPECT_EQ(c.group_label(0), "#");
    EXPECT_EQ(c.group_label(1), "A");
    EXPECT_EQ(c.jump_group(1, 1), 4);   // A -> B
    EXPECT_EQ(c.jump_group(4, 1), 5);   // B -> C
    EXPECT_EQ(c.jump_group(5, 1), 0);   // C wraps to #
    EXPECT_EQ(c.jump_group(6, -1), 5);  // inside C: to its start
    EXPECT_EQ(c.jump_group(5, -1), 4);  // from C's start: to B
    EXPECT_EQ(c.jump_group(1, -1), 0);  // A -> #
    EXPECT_EQ(c.jump_group(0, -1), 5);  // # wraps back to the start of C

    c.set_sort(SongSort::Level, 2);  // every level 3: one group
    EXPECT_EQ(c.group_label(0), "3");
    EXPECT_EQ(c.jump_group(2, 1), 2);

    SongCatalog big(big_list());
    big.set_sort(SongSort::Level, 0);
    const int next = big.jump_group(0, 1);
    EXPECT_EQ(big.group_label(0), "1");
    EXPECT_EQ(big.group_label(next), "2");
    EXPECT_EQ(big.group_label(next - 1), "1");
}

// However a state is reached (typing, clearing, changing the sort on the way), the catalog shows,
// places, groups and jumps as one that was set to that state at once.
TEST(SongCatalog, AnyWayToAStateShowsWhatAFreshCatalogShows)
{
    struct Step {
        const char* query;
        SongSort sort;
        int diff;
    };
    const Step steps[] = {
        {"", SongSort::Listing, 0}, {"c", SongSort::Listing, 0},      {"can", SongSort::Name, 0},
        {"", SongSort::Name, 0},    {"track 01", SongSort::Level, 0}, {"track 012", SongSort::Level, 0},
        {"", SongSort::Level, 0},   {"", SongSort::Level, 3},         {"echo", SongSort::Artist, 3},
        {"", SongSort::Listing, 3}, {"vol 7", SongSort::Album, 1},    {"zzz", SongSort::Album, 1},
        {"", SongSort::Album, 1},   {"", SongSort::Listing, 1},
    };
    const std::vector<SongListing> list = big_list();
    SongCatalog c(list);
    for (const Step& s : steps) {
        c.set_sort(s.sort, s.diff);
        c.set_query(s.query);
        SongCatalog fresh(list);
        fresh.set_sort(s.sort, s.diff);
        fresh.set_query(s.query);
        const std::string at = std::string(s.query) + " / " + SongCatalog::sort_name(s.sort);
        ASSERT_EQ(c.shown(), fresh.shown()) << at;
        for (std::size_t song : {std::size_t{0}, std::size_t{1234}, std::size_t{5678}, std::size_t{9999}})
            EXPECT_EQ(c.place_of(song), fresh.place_of(song)) << at << " song " << song;
        EXPECT_EQ(c.place_of(list.size()), -1) << at;
        const int n = int(c.shown().size());
        for (int place : {0, n / 2, n - 1}) {
            EXPECT_EQ(c.group_label(place), fresh.group_label(place)) << at;
            EXPECT_EQ(c.jump_group(place, 1), fresh.jump_group(place, 1)) << at;
            EXPECT_EQ(c.jump_group(place, -1), fresh.jump_group(place, -1)) << at;
        }
    }
}
