/* What a system library held when it was unloaded, kept for LeakSanitizer.
 *
 * tools/sanitizer-env.sh preloads this into every program of a sanitizer run.
 * LeakSanitizer looks for leaks when a program ends. A library that is
 * unloaded before that (Mesa's driver when the last GL display closes, the
 * OpenCL loader that ComputeProbe closes by design) leaves the memory its
 * globals pointed to reachable from nothing, and the allocation stacks point
 * into a module that is gone, so no suppression can name it.
 *
 * Before each dlclose this copies the writable segments (data, bss) of every
 * library loaded from the system's folders; the copies of those the close
 * unloaded stay on the heap, reachable from here, so LeakSanitizer counts what
 * they held as held, as if they had stayed loaded. Libraries from anywhere
 * else (the station's own, the test doubles) are not copied: what they leave
 * behind is reported. Without LeakSanitizer in the process (Python, ffmpeg,
 * Xvfb started by a test) the calls only pass through.
 *
 * Built without sanitizers: its malloc is the sanitizer's, found in the
 * program's scope.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef int (*CloseFunction)(void*);

struct Snapshot {
    struct Snapshot* next;
    ElfW(Addr) base; /* with the name, tells whether the library is still there */
    char* name;
    size_t size;
    unsigned char* data;
};

/* Copies of unloaded libraries' data, to the process's end. */
static struct Snapshot* g_kept;
static pthread_mutex_t g_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static int g_depth; /* a library's finaliser may close another one */

/* Libraries loaded with the program are never unloaded: not copied. */
enum { kMaxInitial = 1024 };
static ElfW(Addr) g_initial[kMaxInitial];
static size_t g_initialCount;

static int NoteInitial(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (g_initialCount < kMaxInitial)
        g_initial[g_initialCount++] = info->dlpi_addr;
    return 0;
}

__attribute__((constructor)) static void NoteInitialLibraries(void)
{
    dl_iterate_phdr(NoteInitial, NULL);
}

static int Initial(ElfW(Addr) base)
{
    for (size_t i = 0; i < g_initialCount; ++i) {
        if (g_initial[i] == base)
            return 1;
    }
    return 0;
}

static int FromSystem(const char* name)
{
    return strncmp(name, "/usr/lib/", 9) == 0 || strncmp(name, "/lib/", 5) == 0;
}

static int CopyWritable(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    struct Snapshot** list = data;
    if (info->dlpi_name == NULL || !FromSystem(info->dlpi_name) || Initial(info->dlpi_addr))
        return 0;
    size_t total = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type == PT_LOAD && (segment->p_flags & PF_W))
            total += segment->p_memsz + 2 * sizeof(void*);
    }
    if (total == 0)
        return 0;
    struct Snapshot* snapshot = calloc(1, sizeof(*snapshot));
    unsigned char* copy = snapshot ? malloc(total) : NULL;
    char* name = copy ? strdup(info->dlpi_name) : NULL;
    if (name == NULL) {
        free(copy);
        free(snapshot);
        return 0;
    }
    size_t used = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_W))
            continue;
        /* Whole pointer-sized words, as LeakSanitizer scans them. */
        const uintptr_t begin = (info->dlpi_addr + segment->p_vaddr) & ~(uintptr_t)(sizeof(void*) - 1);
        const uintptr_t end = info->dlpi_addr + segment->p_vaddr + segment->p_memsz;
        const size_t length = end - begin;
        memcpy(copy + used, (const void*)begin, length);
        used += (length + sizeof(void*) - 1) & ~(sizeof(void*) - 1);
    }
    snapshot->base = info->dlpi_addr;
    snapshot->name = name;
    snapshot->size = used;
    snapshot->data = copy;
    snapshot->next = *list;
    *list = snapshot;
    return 0;
}

static int MarkPresent(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    for (struct Snapshot* s = data; s != NULL; s = s->next) {
        if (s->base == info->dlpi_addr && info->dlpi_name != NULL && strcmp(s->name, info->dlpi_name) == 0)
            s->size = 0; /* still loaded: the copy is not needed */
    }
    return 0;
}

int dlclose(void* handle)
{
    static CloseFunction next;
    static int leakChecked = -1;
    pthread_mutex_lock(&g_lock);
    if (next == NULL)
        next = (CloseFunction)dlsym(RTLD_NEXT, "dlclose");
    if (leakChecked < 0)
        leakChecked = dlsym(RTLD_DEFAULT, "__lsan_ignore_object") != NULL;
    if (!leakChecked || g_depth > 0 || next == NULL) {
        const int result = next ? next(handle) : -1;
        pthread_mutex_unlock(&g_lock);
        return result;
    }
    ++g_depth;
    struct Snapshot* before = NULL;
    dl_iterate_phdr(CopyWritable, &before);
    const int result = next(handle);
    dl_iterate_phdr(MarkPresent, before);
    while (before != NULL) {
        struct Snapshot* s = before;
        before = s->next;
        if (s->size == 0) {
            free(s->data);
            free(s->name);
            free(s);
        } else {
            free(s->name);
            s->name = NULL;
            s->next = g_kept;
            g_kept = s;
        }
    }
    --g_depth;
    pthread_mutex_unlock(&g_lock);
    return result;
}
