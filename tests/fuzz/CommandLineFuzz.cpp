// The screen-saver command line on arbitrary arguments (the input split at NUL bytes): the mode
// depends only on an argument's first two characters, '-' and '/' are the same, and a handle
// reads exactly as the C library's strtoll reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "app/CommandLine.h"

namespace {

bool operator==(const zelm::ModeChoice& a, const zelm::ModeChoice& b) {
    return a.mode == b.mode && a.owner == b.owner;
}

void CheckArgument(const std::string& arg) {
    const zelm::ModeChoice choice = zelm::ChooseMode(arg);
    if (arg.size() >= 2) {
        FUZZ_REQUIRE(choice == zelm::ChooseMode(arg.substr(0, 2)));
        FUZZ_REQUIRE(choice == zelm::ChooseMode(arg.substr(0, 2) + "x"));
        const bool isSwitch = zelm::IsSwitch(arg, arg[1]);
        FUZZ_REQUIRE(isSwitch == zelm::IsSwitch(arg.substr(0, 2), arg[1]));
        if (isSwitch) {
            std::string other = arg;
            other[0] = arg[0] == '-' ? '/' : '-';
            FUZZ_REQUIRE(zelm::IsSwitch(other, arg[1]));
            FUZZ_REQUIRE(choice == zelm::ChooseMode(other));
        }
    }
    if (choice.mode == zelm::Mode::FullScreen)
        FUZZ_REQUIRE(zelm::IsSwitch(arg, 's') || zelm::IsSwitch(arg, 'S'));
    if (choice.mode == zelm::Mode::Preview) {
        FUZZ_REQUIRE(zelm::IsSwitch(arg, 'p') || zelm::IsSwitch(arg, 'P') ||
                     zelm::IsSwitch(arg, 'l') || zelm::IsSwitch(arg, 'L'));
    }
    if (choice.mode == zelm::Mode::PasswordChange)
        FUZZ_REQUIRE(zelm::IsSwitch(arg, 'a') || zelm::IsSwitch(arg, 'A'));

    // Arguments never hold a NUL, so the C library sees the whole text.
    const long long expected = std::strtoll(arg.c_str(), nullptr, 10);
    FUZZ_REQUIRE(zelm::ReadHandleArgument(arg) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    for (const std::string& arg : args)
        CheckArgument(arg);
    return 0;
}
