// Preloaded into the sanitized test run: dlclose does nothing, so every library stays loaded to
// the end of the process. LeakSanitizer checks at exit; a library unloaded before then (the GL
// driver that mpv loads and drops) leaves blocks that only its globals pointed to, reported as
// leaks of an unknown module that no suppression can name.
extern "C" int dlclose(void*) {
    return 0;
}
