#pragma once
// What a batch records about one movie, found by playing it: the --info
// fields, a thumbnail of the first frame, the first lines of its trace and how
// long its sound is heard. Runs inside the batch's child process for that movie.

#include <QJsonObject>
#include <string>

namespace quorvi {

inline constexpr size_t kSurveyTraceLines = 20;       // trace lines kept
inline constexpr size_t kSurveyTraceLineBytes = 300;  // each cut to this
inline constexpr double kSurveyScriptedWindow = 10;   // seconds of sound looked at in a movie with scripts
inline constexpr double kSurveyMaxWindow = 60;        // at most, in any movie
inline constexpr int kThumbnailWidth = 320, kThumbnailHeight = 240;

// Fields: "status" ("ok", or "invalid" with "error"); for a movie that loads,
// the --info fields, "thumbnail_written", "trace" (the first lines),
// "trace_lines" (how many in all), "audio_seconds" and "audio_window_seconds".
// The thumbnail (a PNG of the first frame, fitted into 320 x 240) goes to
// `thumbnailPath`. Needs a QGuiApplication for text in system fonts.
QJsonObject surveyMovie(const std::string& moviePath, const std::string& thumbnailPath);

}  // namespace quorvi
