/* The floor a small pinwright run is held to: what any program has to do to
 * replace output.lib safely with the same bytes (stat, create beside, chmod,
 * write, fsync, close, rename, fsync of the folder), and nothing more. The
 * bytes come from library_bytes.h, which bench/run writes from pinwright's
 * own output; the arguments are ignored, so both programs can be handed the
 * same ones. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library_bytes.h"

int main(void) {
    struct stat old;
    const int replacing = stat("output.lib", &old) == 0;
    const int fd = open(".safe_replace.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    if (replacing && fchmod(fd, old.st_mode & 07777) != 0) return 1;
    if (write(fd, library_bytes, sizeof library_bytes - 1) != (ssize_t)(sizeof library_bytes - 1))
        return 1;
    if (fsync(fd) != 0 || close(fd) != 0) return 1;
    if (rename(".safe_replace.tmp", "output.lib") != 0) return 1;
    /* The rename lasts only once the folder is on the disk too. */
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder < 0 || fsync(folder) != 0 || close(folder) != 0;
}
