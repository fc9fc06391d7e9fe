// What the lock and its password prompt (a process of its own) say to each other. The lock
// holds the keyboard and sends each key typed to the prompt's standard input; the prompt
// reports its end on descriptor 3. Only a report of success carrying the word the lock gave it
// unlocks: a crash, a signal, a module that ends the process, any other status, says nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zelm {

inline constexpr int kPromptReportFd = 3;
// The lock's word: this many random bytes, sent in hex as the first line of the prompt's input.
inline constexpr std::size_t kPromptWordBytes = 16;
// What one key may bring as text (a compose sequence or an input method's word).
inline constexpr std::size_t kMaxKeyText = 32;

// A key as the lock saw it: the X key symbol, the modifiers that matter to a line editor, and
// the text it types (empty for keys that type none).
struct ForwardedKey {
    std::uint32_t keysym = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    char text[kMaxKeyText] = {};
    std::uint8_t textSize = 0;
};

// One key as a record of fixed size (what a pipe writes at once); the caller wipes it after use.
inline constexpr std::size_t kKeyRecordSize = 8 + kMaxKeyText;
void EncodeKey(const ForwardedKey& key, unsigned char (&record)[kKeyRecordSize]);
// Nothing for a record that is no key.
std::optional<ForwardedKey> DecodeKey(const unsigned char (&record)[kKeyRecordSize]);

// The prompt's first line on descriptor 3 names its window, which the lock takes into its own.
std::string WindowReport(unsigned long window);
// Takes a complete first line naming a window off the front of text; 0 when there is none.
unsigned long TakeWindowReport(std::string& text);

// The prompt's report: "accepted <word>", or "refused" and what the service said (shown when
// the next prompt opens), at most kMaxReport bytes.
inline constexpr std::size_t kMaxReport = 2048;
std::string AcceptedReport(const std::string& word);
std::string RefusedReport(const std::string& told);
struct PromptReport {
    bool accepted = false;
    bool refused = false;  // the service's own refusal, not a cancel or a failure
    std::string told;
};
// Reads what the prompt wrote; accepted only for the exact word.
PromptReport ReadReport(const std::string& text, const std::string& word);

}  // namespace zelm
