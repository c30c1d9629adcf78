// The lyrics document and its display.
//   BM_ParseLrc          a 2000-line LRC file (header, two time tags on some lines, Chinese text)
//   BM_LyricsFrame/0     one frame of 200 lines at 600x300, text already laid out (every frame but the first)
//   BM_LyricsFrame/1     the same right after a font change (visible lines laid out again)
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "player/core/Lrc.h"
#include "player/LyricsView.h"

namespace {

std::string MakeLrc(int lines, bool someLinesTwice) {
    std::string text = "[ti:Bench Song]\r\n[ar:Singer]\r\n[al:Album]\r\n[by:vorlo]\r\n[offset:0]\r\n";
    for (int i = 0; i < lines; ++i) {
        const int ms = i * 2370;
        char tag[32];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", ms / 60000 % 100, ms / 1000 % 60, ms / 10 % 100);
        text += tag;
        if (someLinesTwice && i % 4 == 0) text += "[99:59.99]";
        text += "第" + std::to_string(i) + "行歌词 Lyric Line with some words\r\n";
    }
    return text;
}

void EnsureGuiApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_player_lyrics";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

void BM_ParseLrc(benchmark::State& state) {
    const std::string text = MakeLrc(2000, true);
    TLrc lrc;
    for (auto _ : state) {
        lrc.LoadFromBytes(text);
        benchmark::DoNotOptimize(lrc.LineCount());
    }
    state.counters["records"] = lrc.LineCount();
}
BENCHMARK(BM_ParseLrc)->Unit(benchmark::kMillisecond);

void BM_LyricsFrame(benchmark::State& state) {
    EnsureGuiApplication();
    TLrc lrc;
    lrc.LoadFromBytes(MakeLrc(200, false));
    TLrcFonts fonts;
    fonts.unplayed.Size = 12;
    fonts.playing.Size = 30;
    fonts.playing.Color = 0xFF0000;
    fonts.played.Size = 12;
    bool alternate = false;
    TLyricsView view(lrc, nullptr, [] { return std::optional<int64_t>(0); });
    view.SetFontSource([&] {
        if (state.range(0) == 1) fonts.unplayed.Size = (alternate = !alternate) ? 12 : 13;
        return fonts;
    });
    view.SetAreaWidth(600);
    view.SetAreaHeight(300);
    view.PaintWhite();
    view.SetCanvas();
    view.Start();
    const int64_t middle = lrc.ShownAt(100) + 1000;
    view.Render(middle);
    for (auto _ : state) view.Render(middle);
    view.Stop();
}
BENCHMARK(BM_LyricsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
