// The run's one source of random numbers. Each user draws from a stream of its own, named after
// it and derived from the run's seed, so what one draws never shifts what another gets: the same
// seed gives the same run, end to end, whatever order the users draw in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {

class Random {
public:
    // No seed: one from the system's random device.
    explicit Random(std::optional<std::uint32_t> seed = std::nullopt);
    ~Random();
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    std::uint32_t seed() const { return m_seed; }

    // The next 32 random bits of a stream.
    std::uint32_t next(std::string_view stream);
    // A whole number in [0, count), every one as likely; 0 when count is 0.
    std::size_t index(std::string_view stream, std::size_t count);

private:
    struct Streams;
    std::uint32_t m_seed;
    std::unique_ptr<Streams> m_streams;
};

}  // namespace engine
