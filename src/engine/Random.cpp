#include "engine/Random.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace engine {

struct Random::Streams {
    std::map<std::string, std::mt19937, std::less<>> by_name;
};

namespace {

// FNV-1a: a stream's name as a number, the same on every platform.
std::uint32_t name_hash(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

Random::Random(std::optional<std::uint32_t> seed)
    : m_seed(seed ? *seed : std::random_device{}()), m_streams(std::make_unique<Streams>())
{}

Random::~Random() = default;

std::uint32_t Random::next(std::string_view stream)
{
    auto it = m_streams->by_name.find(stream);
    if (it == m_streams->by_name.end()) {
        // The standard fixes both seed_seq and mt19937, so a seed means the same numbers everywhere.
        std::seed_seq seq{m_seed, name_hash(stream)};
        it = m_streams->by_name.emplace(std::string(stream), std::mt19937(seq)).first;
    }
    return std::uint32_t(it->second());
}

std::size_t Random::index(std::string_view stream, std::size_t count)
{
    if (count <= 1) return 0;
    // Draws below the cut-off would favour the low numbers; they are drawn again.
    const std::uint64_t range = std::uint64_t(1) << 32;
    const std::uint64_t n = std::min<std::uint64_t>(count, range);
    const std::uint64_t cut = range % n;
    std::uint64_t r;
    do r = next(stream);
    while (r < cut);
    return std::size_t(r % n);
}

}  // namespace engine
