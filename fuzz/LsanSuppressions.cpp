// Fontconfig keeps its caches for the life of the process and frees them only on an explicit
// FcFini, which Pango never calls; LeakSanitizer would report them at every exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
