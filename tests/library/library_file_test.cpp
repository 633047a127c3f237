#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/eeschema.h"
#include "library/library_file.h"
#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::read_file;
using testing::write_file;

class saving_library : public testing::scratch_folder {
protected:
    saving_library() {
        settings.name = "dev";
        settings.libname = "dev.lib";
        sym = *build_symbol(settings, names);
        text_sink out;
        write_library(out, sym);
        text = out.text();
    }
    // Saved to `path` in the settings' format and mode.
    std::optional<std::string> save(const std::string& path) {
        settings.libname = path;
        const auto failure = save_library(settings, sym);
        if (!failure) return std::nullopt;
        return failure->reason;
    }
    const std::vector<std::string_view> names{"a"};
    run_settings settings;
    symbol sym;
    std::string text;
};

fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

TEST_F(saving_library, creates_a_new_library_as_a_plain_creation_would) {
    const mode_t previous = umask(027);
    const auto failure = save("dev.lib");
    umask(previous);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(read_file("dev.lib"), text);
    EXPECT_EQ(mode_of("dev.lib"), fs::perms(0640));
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
}

TEST_F(saving_library, replaces_an_existing_library_and_keeps_its_permissions) {
    write_file("dev.lib", std::string(100000, 'x'));
    fs::permissions("dev.lib", fs::perms(0600));
    ASSERT_FALSE(save("dev.lib"));
    EXPECT_EQ(read_file("dev.lib"), text);
    EXPECT_EQ(mode_of("dev.lib"), fs::perms(0600));
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
}

TEST_F(saving_library, writes_into_a_subfolder_named_in_the_path) {
    fs::create_directory("sub");
    ASSERT_FALSE(save("sub/dev.lib"));
    EXPECT_EQ(read_file("sub/dev.lib"), text);
    EXPECT_EQ(entries("sub"), std::vector<std::string>{"dev.lib"});
}

TEST_F(saving_library, reports_a_missing_folder_and_creates_nothing) {
    const auto failure = save("nowhere/dev.lib");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "No such file or directory");
    EXPECT_TRUE(entries(".").empty());
}

TEST_F(saving_library, leaves_a_folder_of_that_name_alone) {
    fs::create_directory("dev.lib");
    write_file("dev.lib/inside", "kept");
    const auto failure = save("dev.lib");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "Is a directory");
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
    EXPECT_EQ(read_file("dev.lib/inside"), "kept");
}

}  // namespace
}  // namespace pinwright
