// The shared precompiled headers are built for this library's one source.
