// The media types each platform's open-file dialog offers, as its ';'-separated pattern. The
// dialog filters by them, and a play-list folder plays the files they name.
#pragma once

namespace zelm {

// The first six are the original list; the rest are what people's files are today, all of
// which libmpv reads.
inline constexpr char kMediaFilterPattern[] =
    "*.mpg;*.avi;*.dat;*.mpeg;*.mov;*.mp3;*.mp4;*.m4v;*.3gp;*.3g2;*.mkv;*.webm;*.ogv;*.wmv;"
    "*.ts;*.mts;*.m2ts;*.m4a;*.aac;*.wav;*.flac;*.ogg;*.oga;*.opus";
// On Windows: what DirectShow reads (with the codec packs people add) or Media Foundation does.
inline constexpr char kWindowsMediaFilterPattern[] =
    "*.mpg;*.avi;*.dat;*.mpeg;*.mov;*.mp3;*.mp4;*.m4v;*.3gp;*.3g2;*.mkv;*.webm;*.wmv;*.asf;*.wma;"
    "*.m4a;*.aac;*.flac;*.wav;*.aif;*.aiff;*.au;*.snd;*.mid;*.midi";

}  // namespace zelm
