// Times two commands pair by pair: each round runs both, in turn first, so
// a machine's drift between rounds touches both alike. Prints the median
// wall time of each and the median of the rounds' ratios, second over first:
//   paired ROUNDS COMMAND... -- COMMAND...
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double run(char** argv) {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &quiet, nullptr, argv, environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&quiet);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return static_cast<double>(end.tv_sec - start.tv_sec) +
           static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const int rounds = std::atoi(argv[1]);
    int split = 2;
    while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
    if (split >= argc - 1) return 2;
    argv[split] = nullptr;
    char** first = argv + 2;
    char** second = argv + split + 1;
    std::vector<double> a, b, ratio;
    for (int i = 0; i < rounds; ++i) {
        double ta = 0, tb = 0;
        if (i % 2 == 0) {
            ta = run(first);
            tb = run(second);
        } else {
            tb = run(second);
            ta = run(first);
        }
        if (i < rounds / 10) continue;  // warm-up
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(tb / ta);
    }
    std::printf("%.9f %.9f %.6f\n", median(a), median(b), median(ratio));
    return 0;
}
