// Leak-checker suppressions for the GL driver.
//
// Mesa's software rasteriser keeps a few small allocations per context for the life of
// the process. They are not ours and nothing can free them, so leak-checked builds (the
// sanitizer CI) would fail every program that opens a window. The leak checker reads this
// hook, when present, as extra suppressions; other builds never call it.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libLLVM\n";
}
