// Test media, made by ffmpeg on first use and kept in the build tree for later tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zelm::test {

// The path of a clip named name, made with ffmpeg and the given arguments (output last,
// added here) unless it exists. Empty when ffmpeg failed.
std::string MediaClip(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// A solid-colour video clip (ffmpeg colour name), w x h, seconds long, mpeg4 in mp4.
std::string ColourClip(const std::string& colour, int w, int h, double seconds);

// A clip as people have them: H.264 in the container its name's extension says (.mp4, .mkv),
// a solid colour for each of colours in turn, each secondsEach long, with an AAC tone unless
// silent.
std::string H264Clip(const std::string& name, const std::vector<std::string>& colours, int w, int h,
                     double secondsEach, bool silent = false);

// Polls condition every intervalMs until it holds or timeoutMs passes; returns its last answer.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int intervalMs = 20);

// How long the end-to-end tests wait for an event before they give up: long, for a slow and
// busy machine; a test that passes goes on as soon as the event comes.
inline constexpr int kEventTimeoutMs = 60000;

}  // namespace zelm::test
