// fontconfig keeps its configuration for the life of the process, which the leak checker of
// the sanitizer builds reports at exit; GTK loads it on the first window.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
