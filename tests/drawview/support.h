// support.h: running drawview, temporary directories, and reading pixels of PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawtest {

struct Result {
    int status = -1; // exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string &text);

// The string value of "key" in a JSON line, unescaped (quotes and backslashes only).
std::string JsonString(const std::string &line, const std::string &key);

// A word for the shell: s in single quotes, with any single quote in it escaped.
std::string Quote(const std::string &s);

// Runs drawview with the arguments (shell-quoted here), stdin from inputFile if given.
Result Drawview(const std::vector<std::string> &args, const std::string &inputFile = "");

// A fresh directory under the build's temporary area, removed at destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path;
    std::string File(const std::string &name) const { return path + "/" + name; }
};

// Runs a shell command line in capture's directory with standard input from /dev/null, and
// captures its status and output; the command may carry its own redirections, which win.
Result Shell(const std::string &command, const TempDir &capture);

// The start of a shell command line that runs drawview on the built filter.
std::string DrawviewLine();

void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);

// A drawing from source text, through `drawview make`; fails the test on error.
std::string MakeDrawing(const TempDir &dir, const std::string &name, const std::string &source);

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, alpha dropped (the pages are opaque)
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Loads a PNG; width stays 0 when it cannot be read.
Image LoadPng(const std::string &path);

std::string Example(const std::string &name); // path of a built example drawing
std::string Hex(uint32_t rgb);

} // namespace drawtest
