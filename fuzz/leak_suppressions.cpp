// Leaks the leak checker reports in libraries the program uses but does not
// own: fontconfig keeps its configuration and font patterns for the life of
// the process and never frees them. Linked into every program of a
// sanitizer build, where the checker reads these at start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
