#include "platform/posix/PromptChannel.h"

#include <cstring>

namespace zelm {

namespace {
constexpr unsigned char kKeyTag = 'K';
constexpr char kAccepted[] = "accepted ";
constexpr char kRefused[] = "refused\n";
constexpr char kWindow[] = "window ";
}  // namespace

std::string WindowReport(unsigned long window) {
    return kWindow + std::to_string(window) + "\n";
}

unsigned long TakeWindowReport(std::string& text) {
    const std::size_t end = text.find('\n');
    if (text.rfind(kWindow, 0) != 0 || end == std::string::npos)
        return 0;
    const std::string digits = text.substr(sizeof kWindow - 1, end - (sizeof kWindow - 1));
    text.erase(0, end + 1);
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoul(digits);
}

void EncodeKey(const ForwardedKey& key, unsigned char (&record)[kKeyRecordSize]) {
    std::memset(record, 0, sizeof record);
    record[0] = kKeyTag;
    for (int i = 0; i < 4; ++i)
        record[1 + i] = static_cast<unsigned char>(key.keysym >> (8 * i));
    record[5] =
        static_cast<unsigned char>((key.shift ? 1 : 0) | (key.control ? 2 : 0) | (key.alt ? 4 : 0));
    const std::size_t size = key.textSize < kMaxKeyText ? key.textSize : kMaxKeyText;
    record[6] = static_cast<unsigned char>(size);
    std::memcpy(record + 8, key.text, size);
}

std::optional<ForwardedKey> DecodeKey(const unsigned char (&record)[kKeyRecordSize]) {
    if (record[0] != kKeyTag || record[6] > kMaxKeyText)
        return std::nullopt;
    ForwardedKey key;
    for (int i = 0; i < 4; ++i)
        key.keysym |= static_cast<std::uint32_t>(record[1 + i]) << (8 * i);
    key.shift = record[5] & 1;
    key.control = record[5] & 2;
    key.alt = record[5] & 4;
    key.textSize = record[6];
    std::memcpy(key.text, record + 8, key.textSize);
    return key;
}

std::string AcceptedReport(const std::string& word) {
    return kAccepted + word + "\n";
}

std::string RefusedReport(const std::string& told) {
    return kRefused + told.substr(0, kMaxReport - sizeof kRefused);
}

PromptReport ReadReport(const std::string& text, const std::string& word) {
    PromptReport report;
    if (!word.empty() && text == AcceptedReport(word)) {
        report.accepted = true;
    } else if (text.rfind(kRefused, 0) == 0) {
        report.refused = true;
        report.told = text.substr(sizeof kRefused - 1, kMaxReport);
        while (!report.told.empty() && report.told.back() == '\n')
            report.told.pop_back();
    }
    return report;
}

}  // namespace zelm
