// What libraries keep for the life of the process, which the leak checker of the sanitizer builds
// reports at exit:
// - fontconfig keeps its configuration; GTK loads it on the first window.
// - cairo keeps what it drew with for each X connection until the connection is closed, and GTK
//   cannot close a connection whose X server went away: that state stays behind.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libcairo.so\n";
}
