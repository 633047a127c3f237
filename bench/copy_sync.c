/* copy_sync SOURCE DEST: what cp does with a regular file, then the fsync of
 * the copy and of its folder that every save of pinwright ends with, so that
 * a ratio against it measures the program rather than the disk. The bytes go
 * by copy_file_range, as GNU cp sends them, or by read and write in cp's
 * 128 KiB blocks where the kernel cannot. Linked as cp is, dynamically. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int copy_bytes(int in, int out) {
    for (;;) {
        const ssize_t n = copy_file_range(in, NULL, out, NULL, (size_t)1 << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        break;
    }
    static char block[128 * 1024];
    ssize_t n;
    while ((n = read(in, block, sizeof block)) > 0)
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, block + done, (size_t)(n - done));
            if (w < 0) return 1;
            done += w;
        }
    return n < 0;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) return 1;
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0 || copy_bytes(in, out) != 0) return 1;
    if (fsync(out) != 0 || close(out) != 0 || close(in) != 0) return 1;
    char path[4096];
    strncpy(path, argv[2], sizeof path - 1);
    path[sizeof path - 1] = '\0';
    const int folder = open(dirname(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder < 0 || fsync(folder) != 0 || close(folder) != 0;
}
