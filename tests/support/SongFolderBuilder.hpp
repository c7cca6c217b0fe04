// Temporary game folders and song folders for the save and song database tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

// A folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& tag)
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
            ("encore-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of a song.ini as the game writes it; an empty id leaves the key out.
inline std::string song_ini(const std::string& id, const std::string& name, int easy = 1, int medium = 2, int hard = 3,
                            int pro = 4)
{
    std::string text = "[song]\n";
    if (!id.empty()) text += "id = \"" + id + "\"\n";
    text += "name = \"" + name + "\"\nartist = \"Test Artist\"\n\n[diff]\n";
    text += "easy = " + std::to_string(easy) + "\nmedium = " + std::to_string(medium) +
        "\nhard = " + std::to_string(hard) + "\npro = " + std::to_string(pro) + "\n";
    return text;
}

// Makes song folders inside a songs folder. Media files hold placeholder bytes unless given.
class SongFolderBuilder {
public:
    explicit SongFolderBuilder(std::filesystem::path songs_dir) : m_songs(std::move(songs_dir))
    {
        std::filesystem::create_directories(m_songs);
    }

    const std::filesystem::path& songs_dir() const { return m_songs; }

    // A folder with song.ini (holding `ini`) and the named files, by default the other two a
    // custom song needs.
    std::filesystem::path song(const std::string& dir, const std::string& ini,
                               std::initializer_list<const char*> files = {"guitar.ogg", "notes.mid"}) const
    {
        const auto folder = m_songs / dir;
        std::filesystem::create_directories(folder);
        write_file(folder / "song.ini", ini);
        for (const char* f : files) write_file(folder / f, std::string("placeholder"));
        return folder;
    }

    // A folder holding exactly the named files and no song.ini unless it is named.
    std::filesystem::path bare(const std::string& dir, std::initializer_list<const char*> files) const
    {
        const auto folder = m_songs / dir;
        std::filesystem::create_directories(folder);
        for (const char* f : files) write_file(folder / f, std::string("placeholder"));
        return folder;
    }

    void file(const std::string& dir, const std::string& name, const std::string& bytes) const
    {
        write_file(m_songs / dir / name, bytes);
    }
    void file(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        write_file(m_songs / dir / name, bytes);
    }

private:
    std::filesystem::path m_songs;
};

}  // namespace test_support
