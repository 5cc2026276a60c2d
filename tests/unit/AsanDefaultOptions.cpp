// Sanitizer defaults for the unit-test executable (used only when it is built with AddressSanitizer;
// the environment's ASAN_OPTIONS still add to and override these).
//
// alloc_dealloc_mismatch=0: libstdc++'s std::stable_sort takes its scratch buffer with
// operator new(nothrow) and hands it back through a path that the sanitizer sees as free(). The
// framework's keyboard-focus traversal sorts with it whenever a window takes the focus, so every test
// that opens a dialog would stop there on a report that is not about this program's memory.
extern "C" const char* __asan_default_options();

extern "C" __attribute__((used)) const char* __asan_default_options()
{
    return "alloc_dealloc_mismatch=0";
}
