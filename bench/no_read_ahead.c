/* no_read_ahead.so: loaded with LD_PRELOAD into a program, it turns the system's read-ahead off for the files the
 * program opens and maps, so that the pages of a file found in the page cache after the program ran on it (once
 * evicted) are the pages the program itself read or touched, not those the kernel fetched around them.
 * describe_vs_ffprobe.sh builds it with cc and counts the bytes of the library and of ffprobe with it.
 *
 *
 *   cc -O2 -shared -fPIC -o no_read_ahead.so bench/no_read_ahead.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <sys/stat.h>

static int no_read_ahead_random(int descriptor) {
    struct stat status;
    if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        static int (*advise)(int, off_t, off_t, int);
        if (!advise) advise = (int (*)(int, off_t, off_t, int))dlsym(RTLD_NEXT, "posix_fadvise");
        if (advise) advise(descriptor, 0, 0, POSIX_FADV_RANDOM);
    }
    return descriptor;
}

/* The mode argument of an open call, present when the call may create the file. */
static mode_t no_read_ahead_mode(int flags, va_list* arguments) {
    return flags & (O_CREAT | O_TMPFILE) ? va_arg(*arguments, mode_t) : 0;
}

/* The function this file replaces, as the next library (the C library) defines it. */
#define NO_READ_AHEAD_REAL(function)                                                                                   \
    static __typeof__(&function) real = 0;                                                                             \
    if (!real) real = (__typeof__(&function))dlsym(RTLD_NEXT, #function)

/* open, and open64, which programs built for large files call. */
#define NO_READ_AHEAD_OPEN(function)                                                                                   \
    int function(const char* name, int flags, ...) {                                                                   \
        NO_READ_AHEAD_REAL(function);                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = no_read_ahead_mode(flags, &arguments);                                                     \
        va_end(arguments);                                                                                             \
        return no_read_ahead_random(real(name, flags, mode));                                                          \
    }
NO_READ_AHEAD_OPEN(open)
NO_READ_AHEAD_OPEN(open64)

int openat(int folder, const char* name, int flags, ...) {
    NO_READ_AHEAD_REAL(openat);
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = no_read_ahead_mode(flags, &arguments);
    va_end(arguments);
    return no_read_ahead_random(real(folder, name, flags, mode));
}

/* A program that asks for sequential reading gets none ahead either. */
int posix_fadvise(int descriptor, off_t offset, off_t length, int advice) {
    NO_READ_AHEAD_REAL(posix_fadvise);
    return real(descriptor, offset, length, advice == POSIX_FADV_SEQUENTIAL ? POSIX_FADV_RANDOM : advice);
}

/* A page of a map is read alone when it is first touched, without the pages around it. */
void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    NO_READ_AHEAD_REAL(mmap);
    void* map = real(address, length, protection, flags, descriptor, offset);
    if (map != MAP_FAILED && descriptor >= 0) madvise(map, length, MADV_RANDOM);
    return map;
}

/* The forms that programs built for large files call. */
int posix_fadvise64(int descriptor, off_t offset, off_t length, int advice) {
    return posix_fadvise(descriptor, offset, length, advice);
}

void* mmap64(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    return mmap(address, length, protection, flags, descriptor, offset);
}
