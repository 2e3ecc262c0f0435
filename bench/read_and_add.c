/* read_and_add: reads a file from start to end in 256 KiB blocks with pread, the size the read-ahead reads, and
 * adds up every 8-byte word of each block: about the least work a program can do that looks at every byte it reads.
 * dv_road_vs_dd.sh times it against dd with the file evicted, which shows what looking at the bytes costs beside
 * the disk on the machine, whoever does it.
 *
 *   cc -O2 -o read_and_add bench/read_and_add.c
 *   read_and_add FILE */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: read_and_add FILE\n");
        return 2;
    }
    const int descriptor = open(argv[1], O_RDONLY);
    if (descriptor < 0) {
        perror(argv[1]);
        return 1;
    }
    enum { Block_Bytes = 256 * 1024 };
    unsigned char* block = aligned_alloc(4096, Block_Bytes);
    if (!block) return 1;
    uint64_t sum = 0;
    off_t offset = 0;
    ssize_t count;
    while ((count = pread(descriptor, block, Block_Bytes, offset)) > 0) {
        offset += count;
        for (ssize_t at = 0; at + 8 <= count; at += 8) {
            uint64_t word;
            memcpy(&word, block + at, sizeof word);
            sum += word;
        }
    }
    if (count < 0) {
        perror(argv[1]);
        return 1;
    }
    printf("%llu bytes, sum %016llx\n", (unsigned long long)offset, (unsigned long long)sum);
    free(block);
    close(descriptor);
    return 0;
}
