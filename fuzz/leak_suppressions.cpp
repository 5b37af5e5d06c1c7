// Leaks the leak checker reports in libraries the programs use but do not
// own, each kept for the life of the process and never freed: fontconfig's
// configuration and font patterns, and the message buffer libdbus holds once
// a program has spoken to the session bus (the player, through mpv and Qt).
// Linked into every program of a sanitizer build, where the checker reads
// these at start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
