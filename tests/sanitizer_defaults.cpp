// Sanitizer settings of the programs built for testing. The font library keeps its configuration for
// the life of the process and frees part of it at no point; releasing it at exit races with the drawing
// library's own caches, so its blocks are not counted as leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The runtime's record of dynamic TLS blocks, read from glibc's internals, can hold a stale range that the
// leak check's tracer then reads and dies on at exit (about one run in 150): the blocks are heap blocks
// reachable from the thread's own TLS, so they are found without that record.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:intercept_tls_get_addr=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
