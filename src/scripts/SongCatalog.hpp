// Finding a song in a long list: the listed songs filtered by what the player types (name, artist
// and album, whatever the case and accents) and ordered by a chosen key, with jumps from one first
// letter (or level) to the next. Built once per scan; each keystroke only walks the prepared keys.
// What a search or a sort needs is prepared at its first use, so a list only opened and scrolled
// holds little beside the listings.
#pragma once

#include "scripts/SongScan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class SongSort { Listing, Name, Artist, Album, Level };

class SongCatalog {
public:
    // A song's index in songs(); four bytes, as a list of songs never reaches four billion.
    using Index = std::uint32_t;

    explicit SongCatalog(std::vector<SongListing> songs);
    // The listings are shared, not copied: a long list is held once, by the scan and the catalog.
    explicit SongCatalog(std::shared_ptr<const std::vector<SongListing>> songs);

    // Lower case without accents, for comparing what is typed with what is listed: "Canción" and
    // "CANCION" both give "cancion". Letters outside the Latin ranges are kept as they are.
    static std::string fold(std::string_view text);
    // The sort keys by their names in the player record ("listing", "name", ...), and back.
    static SongSort sort_from_name(std::string_view name);
    static const char* sort_name(SongSort sort);

    // Songs match when every word of the query is found in their name, artist or album.
    void set_query(std::string_view query);
    // `diff` is the difficulty whose level orders the list when sorting by level.
    void set_sort(SongSort sort, int diff);

    const std::string& query() const { return m_query; }
    SongSort sort() const { return m_sort; }
    int diff() const { return m_diff; }
    const std::vector<SongListing>& songs() const { return *m_songs; }
    // Indices into songs() of the songs shown, in order: without a query, the whole order itself.
    const std::vector<Index>& shown() const { return m_words.empty() ? m_orders[slot()] : m_shown; }
    // The place of a song in shown(), or -1 when it is not shown.
    int place_of(std::size_t song) const;
    // From a place in shown(): the first song of the next group of the sort key (first letter, or
    // level), or of this group (else the previous one) going back; wraps around.
    int jump_group(int place, int direction) const;
    // What the group of a shown song is called: its first letter in capitals, "#" for anything
    // else, or the level when sorting by level.
    std::string group_label(int place) const;

private:
    // `narrower`: the words only grew, so the songs shown now are the only candidates.
    void refilter(bool narrower = false);
    // Folds every song's texts, at the first search or sort by a text.
    void fold_texts();
    // The folded name (0), artist (1) or album (2) of a song.
    std::string_view field(std::size_t song, int which) const;
    // The whole list in the current sort, made at the first use of that sort.
    const std::vector<Index>& order();
    // Where the order of the current sort is kept in m_orders, made or not.
    std::size_t slot() const;
    std::string group_of(std::size_t song) const;

    std::shared_ptr<const std::vector<SongListing>> m_songs;
    std::string m_text;                          // every song's folded name, artist and album, one after another
    std::vector<std::uint32_t> m_text_at;        // where each song's text starts; one more at the end
    std::array<std::vector<Index>, 8> m_orders;  // by name, artist, album, the listing, then level at each difficulty
    std::string m_query;
    std::vector<std::string> m_words;
    SongSort m_sort = SongSort::Listing;
    int m_diff = 0;
    std::vector<Index> m_shown;  // the matches of the words; unused without them
};
