#pragma once
// The station's use of the C library's heap. Streams come and go all day:
// each brings a receiver and a decoder thread and megabytes of pictures, and
// without these the process keeps what they freed.

// Caps the heap's arenas before any thread starts. The allocator gives each
// new thread an arena of its own, up to eight per core, and memory freed in
// an arena stays there for the threads that use it later; with a receiver
// and a decoder thread per stream a station that reconnects its cameras
// spreads its pictures over ever more arenas. MALLOC_ARENA_MAX, when set,
// is left to rule.
void ConfigureProcessHeap();

// Gives the heap's free pages back to the system; called when a stream's
// decoder has gone, so a closed stream leaves nothing resident behind, and
// when the shared picture buffer pool drops a buffer.
void ReturnFreeHeapMemory();
