// exec_args FILE PROGRAM [ARG...]: runs PROGRAM with the ARGs followed by
// the lines of FILE as further arguments. Command lines too long to hand to
// hyperfine as one string are timed through this; it adds one small exec.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() != '\n') text += '\n';
    std::vector<char*> args(argv + 2, argv + argc);
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = text.find('\n', begin);
        text[end] = '\0';
        args.push_back(&text[begin]);
        begin = end + 1;
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    return 127;
}
