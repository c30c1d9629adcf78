#pragma once
// Real song files for player tests, made by ffmpeg.
#include <QProcess>
#include <QStringList>
#include <string>

// A tone (or silence) of `seconds` made by ffmpeg; extra arguments choose the codec.
inline bool MakeSong(const std::string& path, double seconds, const QStringList& codec,
                     const QString& source = QStringLiteral("sine=frequency=440:sample_rate=22050")) {
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", QString::number(seconds)};
    args << codec << QString::fromStdString(path);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

inline QStringList Mp3Codec() {
    return {"-c:a", "libmp3lame", "-b:a", "32k"};
}
