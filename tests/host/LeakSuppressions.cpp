// Leak checking (sanitizer builds): fontconfig, which pango fills from a thread of its own, keeps
// its caches to the end of the process and cannot be torn down safely; what it holds is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
