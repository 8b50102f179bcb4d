// The file services of shell/platform on the system the tests run on (POSIX here, Windows under wine).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/files.h"

namespace porthole {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("porthole-files-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A file of `size` bytes 0, 1, 2, ... under the scratch folder; returns its UTF-8 path.
    std::string writeFile(const std::string& name, std::size_t size) {
        auto path = folder_ / fromUtf8(name);
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i & 0xff));
        return utf8(path);
    }

    std::string inFolder(const std::string& name) const { return utf8(folder_ / fromUtf8(name)); }

    fs::path folder_;
};

TEST_F(PlatformFiles, ReadsAWholeFileUpToTheBound) {
    struct Case {
        std::size_t size;
        std::size_t bound;
        FileFault fault;
    };
    for (auto [size, bound, fault] : {Case{0, 10, FileFault::None}, Case{1, 1, FileFault::None},
                                      Case{70000, 70000, FileFault::None}, Case{70001, 70000, FileFault::TooLarge},
                                      Case{2, 1, FileFault::TooLarge}, Case{1, 0, FileFault::TooLarge}}) {
        SCOPED_TRACE("size " + std::to_string(size) + ", bound " + std::to_string(bound));
        auto path = writeFile("data-" + std::to_string(size) + ".bin", size);
        auto file = readWholeFile(path, bound);
        EXPECT_EQ(file.fault, fault);
        if (fault == FileFault::None) {
            ASSERT_EQ(file.bytes.size(), size);
            for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(file.bytes[i], i & 0xff) << "at " << i;
        } else {
            EXPECT_EQ(file.message, "file is larger than " + std::to_string(bound) + " bytes: " + path);
            EXPECT_TRUE(file.bytes.empty());
        }
    }
}

TEST_F(PlatformFiles, ReadsAPathWrittenInUtf8) {
    auto path = writeFile("bild-\xc3\xbc\xe2\x82\xac.png", 3);
    auto file = readWholeFile(path, 100);
    ASSERT_TRUE(file) << file.message;
    EXPECT_EQ(file.bytes, (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST_F(PlatformFiles, NamesWhyAFileCannotBeRead) {
    auto missing = inFolder("missing.png");
    auto file = readWholeFile(missing, 100);
    EXPECT_EQ(file.fault, FileFault::NotFound);
    EXPECT_EQ(file.message.rfind("file not found: " + missing, 0), 0u) << file.message;
    EXPECT_FALSE(file.reason.empty());

    auto underAFile = writeFile("plain", 1) + "/inside.png";
    EXPECT_EQ(readWholeFile(underAFile, 100).fault, FileFault::NotFound);

    auto directory = readWholeFile(utf8(folder_), 100);
    EXPECT_EQ(directory.fault, FileFault::NotRegularFile);
    EXPECT_EQ(directory.message, "not a regular file: " + utf8(folder_));
    EXPECT_EQ(readWholeFile("", 100).fault, FileFault::NotFound);
}

#if !defined(_WIN32)
TEST_F(PlatformFiles, NeverOpensAPipe) {
    // Opening a pipe with no writer would block the caller for good.
    auto pipe = inFolder("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readWholeFile(pipe, 100).fault, FileFault::NotRegularFile);
}

TEST_F(PlatformFiles, AFileWithoutReadPermissionIsUnreadable) {
    auto path = writeFile("locked", 4);
    fs::permissions(path, fs::perms::none);
    bool privileged = std::ifstream(path).good();  // root reads it anyway
    auto file = readWholeFile(path, 100);
    if (privileged) {
        EXPECT_TRUE(file) << file.message;
    } else {
        EXPECT_EQ(file.fault, FileFault::Unreadable);
        EXPECT_EQ(file.message.rfind("cannot read file " + path + ": ", 0), 0u) << file.message;
    }
}
#endif

TEST(PlatformPaths, AbsolutePathsOfThisSystem) {
    struct Case {
        const char* path;
        bool absolute;
    };
#if defined(_WIN32)
    const Case cases[] = {{"C:\\x\\icon.png", true}, {"c:/x", true},          {"\\\\server\\share\\x", true},
                          {"\\\\?\\C:\\x", true},     {"\\x", false},          {"C:x", false},
                          {"x\\y", false},            {"", false},             {"/x", false}};
#else
    const Case cases[] = {{"/x/icon.png", true}, {"/", true},     {"x/y", false},
                          {"./x", false},        {"", false},     {"C:\\x", false}};
#endif
    for (auto [path, absolute] : cases) EXPECT_EQ(isAbsoluteFilePath(path), absolute) << path;
}

TEST_F(PlatformFiles, CurrentDirectoryFollowsTheProcess) {
    auto before = fs::current_path();
    auto inside = folder_ / fromUtf8("wd-\xc3\xa9t\xc3\xa9");
    fs::create_directories(inside);
    fs::current_path(inside);
    auto current = currentDirectory();
    fs::current_path(before);
    ASSERT_TRUE(current) << current.message();
    EXPECT_TRUE(fs::equivalent(fromUtf8(*current), inside)) << *current;
    EXPECT_EQ(current->find("wd-\xc3\xa9t\xc3\xa9"), current->size() - 8) << *current;
}

TEST_F(PlatformFiles, CreatesADirectoryWithItsParents) {
    auto deep = inFolder("a") + "/b\xc3\xa4/c";
    ASSERT_TRUE(createDirectories(deep)) << createDirectories(deep).message();
    EXPECT_TRUE(fs::is_directory(fromUtf8(deep)));
    // Again, and with a separator at the end: what is there already is fine.
    EXPECT_TRUE(createDirectories(deep));
    EXPECT_TRUE(createDirectories(deep + "/"));
#if defined(_WIN32)
    auto backslashed = inFolder("d") + "\\e\\f";
    EXPECT_TRUE(createDirectories(backslashed));
    EXPECT_TRUE(fs::is_directory(fromUtf8(backslashed)));
#endif
}

TEST_F(PlatformFiles, RefusesADirectoryWhereAFileIs) {
    auto plain = writeFile("plain", 1);
    for (const auto& path : {plain, plain + "/below"}) {
        auto created = createDirectories(path);
        ASSERT_FALSE(created) << path;
        EXPECT_EQ(created.message().rfind("cannot create directory " + plain + ": ", 0), 0u) << created.message();
    }
    EXPECT_EQ(createDirectories("").message(), "cannot create a directory with an empty path");
}

}  // namespace
}  // namespace porthole
