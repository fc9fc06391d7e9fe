/*
 * Builds test clips with ffmpeg and keeps them in one folder, and offers a polling wait.
 * ColourClip and H264Clip only compose a file name and ffmpeg arguments; MediaClip looks the name
 * up and runs ffmpeg when no such file is there. The name alone is the cache key, so different
 * arguments under a name already used return the old clip.
 */
#include "Media.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "TestSupport.h"

namespace zelm::test {

std::string MediaClip(const std::string& name, const std::vector<std::string>& ffmpegArgs) {
    const std::string folder = ZELM_TEST_MEDIA_DIR;
    // The result is not looked at because the folder usually exists already; if it can't be made,
    // ffmpeg fails below.
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    // Rename puts only finished clips under this name, so being readable is proof enough that the
    // clip is whole.
    if (access(path.c_str(), R_OK) == 0)
        return path;
    // Made under a private name and renamed, so tests running side by side never see half.
    const std::string temp = folder + "/tmp" + std::to_string(getpid()) + "-" + name;
    // The private name ends in the clip's own name because ffmpeg picks the container from the
    // extension.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    argv.push_back(temp);
    ProcessResult made = RunProcess(argv, {}, 120);
    if (made.exitCode != 0 || rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s: %s\n", name.c_str(), made.err.c_str());
        unlink(temp.c_str());
        return {};
    }
    return path;
}

std::string ColourClip(const std::string& colour, int w, int h, double seconds) {
    char spec[128];
    std::snprintf(spec, sizeof spec, "color=c=%s:s=%dx%d:d=%g:r=25", colour.c_str(), w, h, seconds);
    char name[128];
    // Each parameter goes into the name, so clips that differ get files of their own: red, 64, 48,
    // 0.5 gives red-64x48-0.5s.mp4.
    std::snprintf(name, sizeof name, "%s-%dx%d-%gs.mp4", colour.c_str(), w, h, seconds);
    return MediaClip(name, {"-f", "lavfi", "-i", spec, "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt",
                            "yuv420p", "-movflags", "+faststart"});
}

// The name does not reflect the colours, size, length or sound, so callers need a new name for
// each combination. Two colours give the filter [0:v][1:v]concat=n=2:v=1:a=0[v].
std::string H264Clip(const std::string& name, const std::vector<std::string>& colours, int w, int h,
                     double secondsEach, bool silent) {
    std::vector<std::string> args;
    std::string joined;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        char spec[128];
        std::snprintf(spec, sizeof spec, "color=c=%s:s=%dx%d:d=%g:r=25", colours[i].c_str(), w, h,
                      secondsEach);
        args.insert(args.end(), {"-f", "lavfi", "-i", spec});
        joined += "[" + std::to_string(i) + ":v]";
    }
    joined += "concat=n=" + std::to_string(colours.size()) + ":v=1:a=0[v]";
    if (!silent) {
        char tone[96];
        std::snprintf(tone, sizeof tone, "sine=frequency=440:duration=%g",
                      secondsEach * static_cast<double>(colours.size()));
        // The tone comes after the colour inputs, so its index equals their count: with two
        // colours (0 and 1) it is mapped as 2:a.
        args.insert(args.end(), {"-f", "lavfi", "-i", tone});
    }
    args.insert(args.end(), {"-filter_complex", joined, "-map", "[v]"});
    if (!silent)
        args.insert(args.end(), {"-map", std::to_string(colours.size()) + ":a", "-c:a", "aac"});
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"});
    return MediaClip(name, args);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int intervalMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        // The condition is asked once more after the deadline, so one that came true during the
        // last sleep still counts. With 50 ms and steps of 20, the checks fall near 0, 20, 40 and
        // 60.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    return true;
}

}  // namespace zelm::test
