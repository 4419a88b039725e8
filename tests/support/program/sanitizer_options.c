/* The address and leak sanitizers' default options, linked into every program of a sanitized
 * build (the environment's options still add to them).
 *
 * The leak checker's watch on __tls_get_addr guesses the bounds of a loaded module's
 * thread-local block from a block header this C library no longer writes: where the block
 * happens to start 16 bytes past a page boundary, it takes the allocator's own chunk header for
 * the block's start and size, scans a wild range and its tracer dies (the interface library,
 * loaded and freed again and again, meets this by chance of allocation). Every other block it
 * records with size 0, so without the watch no thread-local memory goes unscanned that was
 * scanned before. */
__attribute__((visibility("default"), used)) const char* __asan_default_options(void) {
    return "intercept_tls_get_addr=0";
}
