// Compact JSON text of large records, fast: the same bytes as nlohmann's dump() with invalid UTF-8
// replaced, written without building the text twice. A record's large collections are written in
// slices by worker threads while the caller takes the finished pieces in order, so what comes
// first can be sealed and written to disk while the rest is still being written.
#pragma once

#include "engine/Sha256.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

// Appends the compact text of `value` to `out`: the bytes of
// value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).
void append_json_text(const nlohmann::json& value, std::string& out);

// One text made of pieces: add texts and values, then read the pieces in order. Reading starts
// the workers; the values added must not change until this is gone.
class JsonTextPieces {
public:
    // A member of this many entries or more is written in slices, each slice a piece of its own.
    static constexpr std::size_t kSliceEntries = 128;
    static constexpr std::size_t kLargeEntries = 8 * kSliceEntries;

    // `digests`: each piece's SHA-256 is taken by the thread that writes it, for piece_digests()
    // and same_digests().
    explicit JsonTextPieces(unsigned max_threads = 8, bool digests = false)
        : m_max_threads(max_threads), m_digests_wanted(digests)
    {}
    ~JsonTextPieces();
    JsonTextPieces(const JsonTextPieces&) = delete;
    JsonTextPieces& operator=(const JsonTextPieces&) = delete;

    void add_text(std::string_view text);
    // The text of `value`; its members that are large objects or lists go to the workers.
    void add_value(const nlohmann::json& value);

    std::size_t size() const { return m_pieces.size(); }
    // Piece i, once it is written; when no worker could be started, the calling thread writes it.
    std::string_view piece(std::size_t i);
    // The whole text, joined.
    std::string joined();

    // The digest of every piece in order; none when digests were not asked for or one failed.
    std::optional<std::vector<Sha256Digest>> piece_digests();
    // Whether the pieces' digests are `previous`, one for one. The pieces outside large members,
    // ready from the start, are compared first, so a change there is told without waiting for the
    // workers.
    bool same_digests(const std::vector<Sha256Digest>& previous);

    // Entries [first, first + count) of a large member, written into one piece.
    struct Slice {
        const nlohmann::json* container;
        nlohmann::json::object_t::const_iterator object_begin;
        std::size_t first;
        std::size_t count;
        std::size_t piece;
    };

private:
    void start();
    void find_slice_starts();
    void run_slice(std::size_t slice);
    void work();
    void take_digest(std::size_t piece);

    unsigned m_max_threads;
    bool m_digests_wanted;
    std::vector<Sha256Digest> m_digests;
    std::vector<bool> m_slice_piece;
    std::atomic<bool> m_digest_failed{false};
    std::vector<std::string> m_pieces{std::string()};
    std::vector<Slice> m_slices;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<std::size_t> m_next_slice{0};
    std::atomic<bool> m_walk_taken{false};
    std::atomic<std::size_t> m_slices_found{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_workers;
    bool m_started = false;
};

}  // namespace engine
