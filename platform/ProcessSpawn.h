#pragma once
// Starting another program the way Windows' CreateProcess without handle
// inheritance did: the new process inherits no open files of ours (no
// listening socket, no lock file), starts with default signal handling and
// an empty signal mask, and is not our child (it is started through an
// intermediate process that ends at once), so it outlives us without
// becoming a zombie. Async-signal-safe: a crash handler may call it.
namespace platform {

// Starts `path` with the argument list `argv` (argv[0] included, ended by a
// null pointer) and the current environment and folder. Returns 0 once the
// program runs (its exec succeeded), else the errno of the failing step.
int SpawnDetached(const char* path, char* const argv[]);

// Resets what an exec'd program must not inherit from a crashed or busy
// process: every signal to its default action, an empty signal mask, and
// every file descriptor above 2 closed except `keepFd` (-1 for none).
// Async-signal-safe; for the child side of a fork.
void PrepareChildProcess(int keepFd);

} // namespace platform
