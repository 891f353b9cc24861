// (The ThreadSanitizer suppressions are at the end.)
// Fontconfig keeps its configuration and font cache until the process ends and never frees
// them (Pango never calls FcFini); under LeakSanitizer that reads as a leak in every test that
// lays out text. GLib's library constructor makes a block that lives as long as the process, and
// OpenSSL (loaded by GStreamer's DTLS for the WebRTC tests) keeps random generators and error
// queues per thread that are not freed for the streaming threads of a pipeline (the backend only
// tells OpenSSL not to clean up at exit). PulseAudio's client library, asked by GStreamer's device monitor for the
// audio outputs on a machine without a sound server, drops the context of its failed connection
// unfreed. kiv_test() compiles this file into every test executable, and the fuzz
// targets take it too, so each one carries the suppressions whatever else it links.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:_dl_init\nleak:libcrypto.so\nleak:libpulse.so\n";
}

// ThreadSanitizer sees only what is compiled with it: the libraries below hand memory between
// threads through synchronisation it does not see, and it reports the hand-over as a race. Pango
// loads Fontconfig's configuration on a thread of its own ("[pango] FcInit") and passes it on
// under GLib's mutexes, which wait on futexes directly; Cairo keeps freed clips, states and
// patterns in lock-free pools (atomic operations inside the library) for the next cairo_t, of
// any thread, to take. The renderer's threads meet both when they draw text and images at once.
extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig.so\nrace:libcairo.so\n"; }
