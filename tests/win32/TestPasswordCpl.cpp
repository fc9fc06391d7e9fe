// A stand-in for the system's "PASSWORD.CPL", for the wine tests: its load and each question
// are written down, a line each, in the file ZELM_PASSWORD_TRACE names; it lets the saver close
// when ZELM_PASSWORD_ANSWER is "1".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void Note(const char* line) {
    const char* path = std::getenv("ZELM_PASSWORD_TRACE");
    if (!path)
        return;
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fputs(line, file);
        std::fclose(file);
    }
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        Note("loaded\n");
    return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND) {
    Note("asked\n");
    const char* answer = std::getenv("ZELM_PASSWORD_ANSWER");
    return answer && std::strcmp(answer, "1") == 0;
}
