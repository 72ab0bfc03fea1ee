// make_lexer.h: the words, fields and value forms of the drawing source that `drawview make`
// reads.
#pragma once

#include <drawing_encoder.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drawview::source {

// A fault in the source; MakeDrawing adds the name and line it was found on.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string &message);

// One token: a word (possibly key=value) or a quoted string; quoted values keep their bytes.
struct Token {
    std::string key;   // empty for a positional token
    std::string value; // the text after '=', or the whole token
    bool quoted = false;
};

// The logical lines of a source: a backslash at the end of a line continues the record on
// the next one.
class SourceLines {
  public:
    explicit SourceLines(std::string_view source);
    // The next logical line, continuations joined; false after the last.
    bool Next(std::string &line);
    // The physical line the current logical line began on, counted from 1.
    size_t LineNumber() const { return start_; }

  private:
    std::string_view source_;
    size_t pos_ = 0;
    size_t lineNo_ = 0;
    size_t start_ = 0;
    bool done_ = false;
};

// Splits one logical line into tokens, up to a comment.
std::vector<Token> Tokenize(std::string_view line);

long long Number(const std::string &text, long long lo, long long hi, const std::string &what);
int16_t I16(const std::string &t, const std::string &what);
uint8_t U8(const std::string &t, const std::string &what);
uint16_t U16(const std::string &t, const std::string &what);

std::vector<std::string> Split(const std::string &text, char sep);

drawenc::Point ParsePoint(const std::string &text, const std::string &what);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

Rgb ParseColour(const std::string &text, const std::string &what);

// The bytes of the positional hex tokens from index from on.
std::vector<uint8_t> ParseHex(const std::vector<Token> &tokens, size_t from);

// The named fields of one line, each to be used once; leftovers are errors.
class Fields {
  public:
    explicit Fields(const std::vector<Token> &tokens);
    std::optional<std::string> Get(const std::string &key);
    std::string Need(const std::string &key);
    bool Flag(const std::string &word);
    void Done() const;

  private:
    std::map<std::string, std::pair<std::string, bool>> values_;
    std::map<std::string, bool> flags_;
};

} // namespace drawview::source
