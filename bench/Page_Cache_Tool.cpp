// Page_Cache_Tool: what the benchmarks need of the page cache, on named files.
//
//     Page_Cache_Tool evict FILE...      drop the files' pages from the page cache (posix_fadvise DONTNEED)
//     Page_Cache_Tool resident FILE...   print the bytes of each file held in the page cache (mincore)
//
// Evicting a file, running a program on it and asking what is resident then tells how many bytes of the file the
// program made the system read (read-ahead included), whatever way it read them (read, a map, a seek).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool Page_Cache_Evict(const char* name) {
    const int descriptor = open(name, O_RDONLY);
    if (descriptor < 0) return false;
    fdatasync(descriptor);
    const int result = posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    close(descriptor);
    return result == 0;
}

// Bytes of the file in the page cache; -1 when it cannot be told.
long long Page_Cache_Resident(const char* name) {
    const int descriptor = open(name, O_RDONLY);
    if (descriptor < 0) return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        return -1;
    }
    if (status.st_size == 0) {
        close(descriptor);
        return 0;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
    close(descriptor);
    if (map == MAP_FAILED) return -1;
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((size + page - 1) / page);
    long long resident = -1;
    if (mincore(map, size, pages.data()) == 0) {
        resident = 0;
        for (std::uint64_t index = 0; index < pages.size(); ++index)
            if (pages[index] & 1) {
                const std::uint64_t begin = index * page;
                resident += static_cast<long long>(size - begin < page ? size - begin : page);
            }
    }
    munmap(map, size);
    return resident;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "evict") != 0 && std::strcmp(argv[1], "resident") != 0)) {
        std::fprintf(stderr, "usage: Page_Cache_Tool evict|resident FILE...\n");
        return 2;
    }
    const bool evict = std::strcmp(argv[1], "evict") == 0;
    int result = 0;
    for (int index = 2; index < argc; ++index) {
        if (evict) {
            if (!Page_Cache_Evict(argv[index])) {
                std::fprintf(stderr, "Page_Cache_Tool: cannot evict %s\n", argv[index]);
                result = 1;
            }
            continue;
        }
        const long long resident = Page_Cache_Resident(argv[index]);
        if (resident < 0) {
            std::fprintf(stderr, "Page_Cache_Tool: cannot tell what is resident of %s\n", argv[index]);
            result = 1;
            continue;
        }
        std::printf("%lld\n", resident);
    }
    return result;
}
