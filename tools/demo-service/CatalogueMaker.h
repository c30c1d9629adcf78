#pragma once
// Makes a missing catalogue with the project's generator script (ffmpeg tones, LRC files).
#include <string>

// True when the script ran and succeeded; its output goes to our stderr.
bool MakeCatalogue(const std::string& folder, std::string& error);
