// Fontconfig keeps its configuration and font cache until the process ends and never frees
// them (Pango never calls FcFini); under LeakSanitizer that reads as a leak in every test that
// lays out text. GLib's library constructor makes a block that lives as long as the process
// (seen in the tests that run GLib's networking and GStreamer). kiv_test() compiles this file into
// every test executable, and the fuzz targets take it too, so each one carries the suppressions
// whatever else it links.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:_dl_init\n"; }
