// Fontconfig keeps its configuration and font cache until the process ends and never frees
// them (Pango never calls FcFini); under LeakSanitizer that reads as a leak in every test that
// lays out text. kiv_test() compiles this file into every test executable, and the fuzz targets
// take it too, so each one carries the suppression whatever else it links.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
