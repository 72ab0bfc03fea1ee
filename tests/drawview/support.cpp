// support.cpp: process running, files and PNG pixels for drawview's tests.
#include "support.h"

#include "host/text/font_resolver.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace drawtest {

namespace {

// Fonts are resolved in this process too (the hostile tests); free fontconfig at the end.
class FontRelease : public ::testing::Environment {
  public:
    void TearDown() override { drawview::ReleaseFonts(); }
};
// GoogleTest takes ownership of the environment and deletes it. Initialising this variable does
// the registration, so it happens before main runs the tests.
const auto *kFontRelease = ::testing::AddGlobalTestEnvironment(new FontRelease);

} // namespace

// A final line end adds no empty line: "a\n\nb\n" gives "a", "" and "b", and an empty text gives
// no lines.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The string value of "key" in a JSON line, unescaped (quotes and backslashes only).
std::string JsonString(const std::string &line, const std::string &key) {
    // The match needs the colon directly between the quotes, with no spaces. A missing key and an
    // empty value both come back as an empty string.
    size_t at = line.find("\"" + key + "\":\"");
    if (at == std::string::npos) {
        return {};
    }
    std::string value;
    // The 4 counts the pattern's three quotes and colon: for key "id" the value starts 6
    // characters after the match.
    for (size_t i = at + key.size() + 4; i < line.size() && line[i] != '"'; ++i) {
        // The character after a backslash is taken as it stands, so an escaped quote doesn't end
        // the value, while \n would give a plain n.
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
        }
        value += line[i];
    }
    return value;
}

std::string Quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote
        // added and the word reopened: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/drawview-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> name(base.begin(), base.end());
    name.push_back(0);
    char *made = mkdtemp(name.data());
    path = made != nullptr ? made : "";
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Result Shell(const std::string &command, const TempDir &capture) {
    // The parentheses added below make a subshell, so a failed cd ends with status 99 before the
    // command runs.
    std::string line = "cd " + capture.path + " || exit 99; " + command;
    // The command's own redirections come inside the group, so they apply to it alone.
    std::string full =
        "( " + line + " ) <" + "/dev/null >" + capture.File(".out") + " 2>" + capture.File(".err");
    int raw = std::system(full.c_str());
    Result run;
    // std::system returns a wait status, not the exit code, so it has to be unpacked first.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(capture.File(".out"));
    run.err = ReadFile(capture.File(".err"));
    // The directory belongs to the caller and outlives this call, so the capture files go and only
    // what the command left remains.
    std::filesystem::remove(capture.File(".out"));
    std::filesystem::remove(capture.File(".err"));
    return run;
}

std::string DrawviewLine() { return std::string(DRAWVIEW_EXE) + " --filter " + DRAWVIEW_FILTER; }

void WriteFile(const std::string &path, const std::string &bytes) {
    // The stream closes on return, so a process started afterwards finds the bytes in the file.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Result Drawview(const std::vector<std::string> &args, const std::string &inputFile) {
    // This directory goes when the function returns, so both outputs are copied into the result
    // before that.
    TempDir capture;
    std::string command = Quote(DRAWVIEW_EXE) + " --filter " + Quote(DRAWVIEW_FILTER);
    // Each piece appended on its own: g++ 12 reports a false -Wrestrict for " " + a temporary.
    for (const std::string &a : args) {
        command += ' ';
        command += Quote(a);
    }
    command += " <";
    command += inputFile.empty() ? std::string("/dev/null") : Quote(inputFile);
    command += " >";
    command += Quote(capture.File("out"));
    command += " 2>";
    command += Quote(capture.File("err"));
    int raw = std::system(command.c_str());
    Result run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(capture.File("out"));
    run.err = ReadFile(capture.File("err"));
    return run;
}

std::string MakeDrawing(const TempDir &dir, const std::string &name, const std::string &source) {
    WriteFile(dir.File(name + ".src"), source);
    Result run = Drawview({"make", dir.File(name + ".src"), "-o", dir.File(name + ".sgf")});
    // ASSERT_EQ would need a void function. With EXPECT_EQ the path is returned even after a
    // failure.
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.File(name + ".sgf");
}

Image LoadPng(const std::string &path) {
    Image image;
    // Cairo returns an error surface rather than null on failure, so the surface is destroyed on
    // both paths.
    cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_t *rgb =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                       cairo_image_surface_get_height(s));
        cairo_t *cr = cairo_create(rgb);
        // White goes down first, so transparent parts of the PNG read as 0xFFFFFF.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Pending drawing must reach memory before the pixels are read directly.
        cairo_surface_flush(rgb);
        image.width = cairo_image_surface_get_width(rgb);
        image.height = cairo_image_surface_get_height(rgb);
        int stride = cairo_image_surface_get_stride(rgb);
        const unsigned char *data = cairo_image_surface_get_data(rgb);
        for (int y = 0; y < image.height; ++y) {
            // The stride is in bytes and may exceed width * 4, so the row is found before the cast
            // to 32-bit pixels.
            const auto *row = reinterpret_cast<const uint32_t *>(data + y * stride);
            for (int x = 0; x < image.width; ++x) {
                // The top byte of an RGB24 pixel is unused, so it is masked off. Pixels go in row
                // by row, the order Image::At relies on.
                image.pixels.push_back(row[x] & 0xFFFFFF);
            }
        }
        cairo_surface_destroy(rgb);
    }
    cairo_surface_destroy(s);
    return image;
}

std::string Example(const std::string &name) {
    return std::string(DRAWVIEW_EXAMPLES) + "/" + name + ".sgf";
}

std::string Hex(uint32_t rgb) {
    char buffer[16];
    // Zero padding keeps six digits: 0x00ff00 gives "#00ff00".
    std::snprintf(buffer, sizeof buffer, "#%06x", rgb);
    return buffer;
}

} // namespace drawtest
