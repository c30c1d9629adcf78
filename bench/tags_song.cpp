// The worker's share of tagging, on a 5 MB MP3 in a temporary folder of the system's temporary disk.
//   BM_AddMissingTags    an untagged song gets title, artist and album (parse, copy, write, flush, rename)
//   BM_TagsAlreadyThere  a song that has them: parsed, never copied
//   BM_EmbedLyrics       60 lines of lyrics into the song (USLT and SYLT)
//   BM_ReadEmbedded      the timed lyrics read back, as the lyrics lookup does before a web search
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tags/core/EmbeddedLyrics.h"
#include "tags/core/SongTags.h"
#include "tags/SongFixtures.h"

namespace {

struct BenchSong {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorlo-bench-tags-" + std::to_string(::getpid()));
    std::string path = (folder / "song.mp3").string();
    const std::string audio = tagtest::SilentMp3(12000);  // about 5 MB
    BenchSong() {
        std::filesystem::create_directories(folder);
        Reset();
    }
    ~BenchSong() { std::filesystem::remove_all(folder); }
    void Reset() const { std::ofstream(path, std::ios::binary | std::ios::trunc) << audio; }
};

const std::vector<TimedLyric> kLyrics = [] {
    std::vector<TimedLyric> lines;
    for (uint32_t i = 0; i < 60; ++i) lines.push_back({i * 3100, "第" + std::to_string(i) + "行歌词 Lyric line"});
    return lines;
}();

void BM_AddMissingTags(benchmark::State& state) {
    BenchSong song;
    for (auto _ : state) {
        state.PauseTiming();
        song.Reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(AddMissingSongTags(song.path, SongFormat::Mp3, {"晴天", "周杰伦", "叶惠美"}));
    }
}
BENCHMARK(BM_AddMissingTags)->Unit(benchmark::kMillisecond);

void BM_TagsAlreadyThere(benchmark::State& state) {
    BenchSong song;
    AddMissingSongTags(song.path, SongFormat::Mp3, {"晴天", "周杰伦", "叶惠美"});
    for (auto _ : state)
        benchmark::DoNotOptimize(AddMissingSongTags(song.path, SongFormat::Mp3, {"晴天", "周杰伦", "叶惠美"}));
}
BENCHMARK(BM_TagsAlreadyThere)->Unit(benchmark::kMillisecond);

void BM_EmbedLyrics(benchmark::State& state) {
    BenchSong song;
    for (auto _ : state) benchmark::DoNotOptimize(EmbedLyrics(song.path, kLyrics));
}
BENCHMARK(BM_EmbedLyrics)->Unit(benchmark::kMillisecond);

void BM_ReadEmbedded(benchmark::State& state) {
    BenchSong song;
    EmbedLyrics(song.path, kLyrics);
    for (auto _ : state) benchmark::DoNotOptimize(ReadEmbeddedLyrics(song.path));
}
BENCHMARK(BM_ReadEmbedded)->Unit(benchmark::kMillisecond);

}  // namespace
