#include "scripts/SongCatalog.hpp"

#include "engine/ui/Utf8.hpp"

#include <algorithm>
#include <numeric>

namespace {

// U+00C0 to U+017F as the letters a player types for them; null: kept as it is.
const char* const kLatinFold[192] = {
    "a", "a", "a",  "a",     "a", "a", "ae", "c",  "e", "e", "e",  "e",  "i", "i", "i",  "i",     "d", "n", "o",  "o",
    "o", "o", "o",  nullptr, "o", "u", "u",  "u",  "u", "y", "th", "ss", "a", "a", "a",  "a",     "a", "a", "ae", "c",
    "e", "e", "e",  "e",     "i", "i", "i",  "i",  "d", "n", "o",  "o",  "o", "o", "o",  nullptr, "o", "u", "u",  "u",
    "u", "y", "th", "y",     "a", "a", "a",  "a",  "a", "a", "c",  "c",  "c", "c", "c",  "c",     "c", "c", "d",  "d",
    "d", "d", "e",  "e",     "e", "e", "e",  "e",  "e", "e", "e",  "e",  "g", "g", "g",  "g",     "g", "g", "g",  "g",
    "h", "h", "h",  "h",     "i", "i", "i",  "i",  "i", "i", "i",  "i",  "i", "i", "ij", "ij",    "j", "j", "k",  "k",
    "k", "l", "l",  "l",     "l", "l", "l",  "l",  "l", "l", "l",  "n",  "n", "n", "n",  "n",     "n", "n", "n",  "n",
    "o", "o", "o",  "o",     "o", "o", "oe", "oe", "r", "r", "r",  "r",  "r", "r", "s",  "s",     "s", "s", "s",  "s",
    "s", "s", "t",  "t",     "t", "t", "t",  "t",  "u", "u", "u",  "u",  "u", "u", "u",  "u",     "u", "u", "u",  "u",
    "w", "w", "y",  "y",     "y", "z", "z",  "z",  "z", "z", "z",  "s"};

// The code point at pos (whose sequence is len bytes long), or -1 when it is not valid UTF-8.
long code_point(std::string_view s, std::size_t pos, std::size_t len)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    if (len == 2) return long(b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (len == 3) return long(b(0) & 0x0F) << 12 | long(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return -1;
}

// Words are split at spaces and control characters, so none holds the separator between fields.
std::vector<std::string> words_of(std::string_view folded)
{
    auto gap = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && gap(folded[i])) ++i;
        std::size_t end = i;
        while (end < folded.size() && !gap(folded[end])) ++end;
        if (end > i) words.emplace_back(folded.substr(i, end - i));
        i = end;
    }
    return words;
}

// Appends the folded text, so a catalog of many songs folds into one text without a string per field.
void append_folded(std::string_view text, std::string& out)
{
    for (std::size_t i = 0; i < text.size();) {
        // A run of ASCII, most of any text, is copied whole and lowered in place.
        std::size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
        if (end > i) {
            const std::size_t at = out.size();
            out.append(text.substr(i, end - i));
            for (std::size_t k = at; k < out.size(); ++k)
                if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] - 'A' + 'a');
            i = end;
            continue;
        }
        const std::size_t len = engine::utf8_sequence_length(text, i);
        const long cp = len ? code_point(text, i, len) : -1;
        if (cp >= 0xC0 && cp < 0x180 && kLatinFold[cp - 0xC0]) out += kLatinFold[cp - 0xC0];
        else if (cp >= 0x300 && cp < 0x370) {
            // A combining accent, as decomposed text spells "é": the letter before it stands alone.
        } else out.append(text.substr(i, len ? len : 1));
        i += len ? len : 1;
    }
}

}  // namespace

std::string SongCatalog::fold(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    append_folded(text, out);
    return out;
}

SongSort SongCatalog::sort_from_name(std::string_view name)
{
    for (SongSort s : {SongSort::Name, SongSort::Artist, SongSort::Album, SongSort::Level})
        if (name == sort_name(s)) return s;
    return SongSort::Listing;
}

const char* SongCatalog::sort_name(SongSort sort)
{
    switch (sort) {
    case SongSort::Name: return "name";
    case SongSort::Artist: return "artist";
    case SongSort::Album: return "album";
    case SongSort::Level: return "level";
    case SongSort::Listing: break;
    }
    return "listing";
}

SongCatalog::SongCatalog(std::vector<SongListing> songs)
    : SongCatalog(std::make_shared<const std::vector<SongListing>>(std::move(songs)))
{}

SongCatalog::SongCatalog(std::shared_ptr<const std::vector<SongListing>> songs) : m_songs(std::move(songs))
{
    refilter();
}

void SongCatalog::fold_texts()
{
    if (!m_text_at.empty()) return;
    m_text_at.reserve(m_songs->size() + 1);
    std::size_t bytes = 0;
    for (const SongListing& s : *m_songs) bytes += s.name.size() + s.artist.size() + s.album.size() + 3;
    m_text.reserve(std::min<std::size_t>(bytes, UINT32_MAX));
    for (const SongListing& s : *m_songs) {
        m_text_at.push_back(std::uint32_t(m_text.size()));
        // A separator no typed word holds, so a word never matches across two fields.
        for (const std::string* field : {&s.name, &s.artist, &s.album}) {
            append_folded(*field, m_text);
            m_text += '\x1f';
        }
        // Offsets are four bytes: past 4 GiB of text (never met by a real library) songs keep empty texts.
        if (m_text.size() > UINT32_MAX - 3) m_text.resize(m_text_at.back());
    }
    m_text_at.push_back(std::uint32_t(m_text.size()));
}

std::string_view SongCatalog::field(std::size_t song, int which) const
{
    std::string_view text(m_text);
    text = text.substr(m_text_at[song], m_text_at[song + 1] - m_text_at[song]);
    for (int i = 0; i < which && !text.empty(); ++i) text.remove_prefix(text.find('\x1f') + 1);
    return text.substr(0, text.find('\x1f'));
}

std::size_t SongCatalog::slot() const
{
    if (m_sort == SongSort::Level) return 4 + std::size_t(std::clamp(m_diff, 0, 3));
    return m_sort == SongSort::Listing ? 3 : std::size_t(m_sort) - 1;
}

const std::vector<SongCatalog::Index>& SongCatalog::order()
{
    const bool by_level = m_sort == SongSort::Level;
    std::vector<Index>& slot = m_orders[this->slot()];
    if (!slot.empty() || m_songs->empty()) return slot;
    slot.resize(m_songs->size());
    std::iota(slot.begin(), slot.end(), Index{0});
    if (m_sort == SongSort::Listing) return slot;
    fold_texts();

    // Folded keys sort "Álbum" with "album"; ties fall back to the name and then the listing.
    const int which = m_sort == SongSort::Artist ? 1 : m_sort == SongSort::Album ? 2 : 0;
    std::vector<std::string_view> key(m_songs->size()), name(m_songs->size());
    for (std::size_t i = 0; i < m_songs->size(); ++i) {
        name[i] = field(i, 0);
        key[i] = field(i, which);
    }
    const std::size_t d = std::size_t(std::clamp(m_diff, 0, 3));
    // Songs that cannot be played at the difficulty come last when sorting by its level.
    auto level = [&](std::size_t i) { return (*m_songs)[i].levels[d] > 0 ? (*m_songs)[i].levels[d] : INT32_MAX; };
    std::stable_sort(slot.begin(), slot.end(), [&](Index a, Index b) {
        if (by_level && level(a) != level(b)) return level(a) < level(b);
        if (!by_level && key[a] != key[b]) {
            // An empty album sorts last, not first.
            if (key[a].empty() != key[b].empty()) return key[b].empty();
            return key[a] < key[b];
        }
        return name[a] < name[b];
    });
    return slot;
}

void SongCatalog::set_query(std::string_view query)
{
    m_query = std::string(query);
    std::vector<std::string> words = words_of(fold(query));
    // A query that only adds to the last one (a letter typed) can only narrow what is shown.
    bool narrower = !m_words.empty() && words.size() >= m_words.size();
    for (std::size_t i = 0; narrower && i < m_words.size(); ++i)
        narrower = words[i].find(m_words[i]) != std::string::npos;
    m_words = std::move(words);
    refilter(narrower);
}

void SongCatalog::set_sort(SongSort sort, int diff)
{
    m_sort = sort;
    m_diff = std::clamp(diff, 0, 3);
    refilter();
}

void SongCatalog::refilter(bool narrower)
{
    const std::vector<Index>& all = order();
    if (m_words.empty()) {
        // Without words the order itself is shown; a search's matches are no longer needed.
        std::vector<Index>().swap(m_shown);
        return;
    }
    fold_texts();
    const std::vector<Index> from = narrower ? std::move(m_shown) : std::vector<Index>();
    const std::vector<Index>& candidates = narrower ? from : all;
    m_shown.clear();
    const std::string_view text(m_text);
    for (Index i : candidates) {
        const std::string_view song = text.substr(m_text_at[i], m_text_at[i + 1] - m_text_at[i]);
        bool match = true;
        for (const std::string& w : m_words)
            if (song.find(w) == std::string_view::npos) {
                match = false;
                break;
            }
        if (match) m_shown.push_back(i);
    }
}

int SongCatalog::place_of(std::size_t song) const
{
    const std::vector<Index>& shown = this->shown();
    // The listing order without a query shows every song at its own index.
    if (m_words.empty() && m_sort == SongSort::Listing) return song < shown.size() ? int(song) : -1;
    auto it = std::find(shown.begin(), shown.end(), song);
    return it == shown.end() ? -1 : int(it - shown.begin());
}

std::string SongCatalog::group_of(std::size_t song) const
{
    const SongListing& s = (*m_songs)[song];
    if (m_sort == SongSort::Level) {
        const int level = s.levels[std::size_t(m_diff)];
        return level > 0 ? std::to_string(level) : "-";
    }
    const std::string& field = m_sort == SongSort::Artist ? s.artist : m_sort == SongSort::Album ? s.album : s.name;
    const std::string folded = fold(field);
    if (folded.empty() || folded[0] < 'a' || folded[0] > 'z') return "#";
    return std::string(1, static_cast<char>(folded[0] - 'a' + 'A'));
}

std::string SongCatalog::group_label(int place) const
{
    const std::vector<Index>& shown = this->shown();
    if (place < 0 || place >= int(shown.size())) return {};
    return group_of(shown[std::size_t(place)]);
}

int SongCatalog::jump_group(int place, int direction) const
{
    const std::vector<Index>& shown = this->shown();
    const int n = int(shown.size());
    if (n == 0) return -1;
    place = std::clamp(place, 0, n - 1);
    auto group = [&](int p) { return group_of(shown[std::size_t((p % n + n) % n)]); };
    const std::string here = group(place);
    if (direction > 0) {
        for (int step = 1; step < n; ++step)
            if (group(place + step) != here) return (place + step) % n;
        return place;
    }
    // Back: to the start of this group, or, from its start, to the start of the one before.
    int start = place;
    while (start > 0 && group(start - 1) == here) --start;
    if (start != place) return start;
    int prev = (start - 1 + n) % n;
    const std::string before = group(prev);
    while (prev > 0 && group(prev - 1) == before) --prev;
    return prev;
}
