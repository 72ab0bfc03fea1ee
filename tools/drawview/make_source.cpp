// make_source.cpp: parser of the drawing source, one record per line, written through drawenc.
#include "make_source.h"

#include "charsets.h"

#include <drawing_encoder.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace drawview {

namespace {

// A type of its own lets MakeDrawing catch mistakes in the source and put the name and line in
// front, while other exceptions, such as std::bad_alloc, pass through to the caller.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers go on without a return or an else: Fields::Need may dereference
// its optional right after the test.
[[noreturn]] void Fail(const std::string &message) { throw SourceError(message); }

// One token: a word (possibly key=value) or a quoted string; quoted values keep their bytes.
struct Token {
    std::string key;   // empty for a positional token
    std::string value; // the text after '=', or the whole token
    // Lets Line refuse a quoted record name and insist on quotes for string and face-name, which
    // the text alone could not show.
    bool quoted = false;
};

// On return i stands just past the closing quote, where Tokenize reads on. A backslash escape is
// handled before any UTF-8 decoding.
std::string Unquote(std::string_view s, size_t &i) {
    // s[i] is the opening quote. UTF-8 characters become Windows-1252 bytes; \xNN is a byte.
    std::string out;
    ++i;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\') {
            if (i + 1 >= s.size()) {
                Fail("unfinished escape");
            }
            char c = s[i + 1];
            if (c == 'x') {
                // The digits are at i + 2 and i + 3, so both must lie within the line. For \x41
                // the byte 0x41 is added and i moves on by 4.
                if (i + 3 >= s.size()) {
                    Fail("\\x needs two hex digits");
                }
                std::string hex(s.substr(i + 2, 2));
                char *end = nullptr;
                long v = std::strtol(hex.c_str(), &end, 16);
                // strtol stops at the first character that is no hex digit, so "4g" leaves end on
                // the g and is refused.
                if (*end != 0) {
                    Fail("bad \\x escape");
                }
                out += static_cast<char>(v);
                i += 4;
            } else if (c == '"' || c == '\\') {
                out += c;
                i += 2;
            } else if (c == 'n') {
                out += '\n';
                i += 2;
            } else {
                Fail(std::string("unknown escape \\") + c);
            }
            continue;
        }
        // NextUtf8 moves i past the character, so its start is kept for the message to quote it as
        // typed. For example é, U+00E9, is two bytes in the source and becomes the single byte
        // 0xE9.
        size_t start = i;
        std::optional<char32_t> cp = NextUtf8(s, i);
        if (!cp) {
            Fail("malformed UTF-8");
        }
        std::optional<uint8_t> b = UnicodeToWindows1252(*cp);
        if (!b) {
            Fail("character '" + std::string(s.substr(start, i - start)) +
                 "' has no Windows-1252 byte; write it as \\xNN");
        }
        out += static_cast<char>(*b);
    }
    // The loop ends at a closing quote or at the end of the line; only the latter leaves i at the
    // size.
    if (i >= s.size()) {
        Fail("unterminated string");
    }
    ++i;
    return out;
}

// Order and repeats are kept, as text-line depends on both. "line from=0,0 to=9,9 # edge" gives
// three tokens: the word line, then the keys from and to with their values. An empty or comment
// line gives none.
std::vector<Token> Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank because MakeDrawing splits at '\n' alone, so a
        // CRLF source leaves one at the end of each line.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        // A comment is '#' at the start of a line, or '#' and a blank ("# ..."), so that
        // colours (#rrggbb) stay words.
        if (i >= line.size() || (line[i] == '#' && (tokens.empty() || i + 1 >= line.size() ||
                                                    line[i + 1] == ' ' || line[i + 1] == '\t'))) {
            break;
        }
        Token t;
        if (line[i] == '"') {
            t.value = Unquote(line, i);
            t.quoted = true;
        } else {
            size_t start = i;
            // The first '=' ends the word and makes it a key. The value then runs to the next
            // blank, so it may hold further '=' signs: a=b=c is key a with value b=c.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' &&
                   line[i] != '\r') {
                ++i;
            }
            std::string word(line.substr(start, i - start));
            if (i < line.size() && line[i] == '=') {
                t.key = word;
                ++i;
                if (i < line.size() && line[i] == '"') {
                    t.value = Unquote(line, i);
                    t.quoted = true;
                } else {
                    size_t vs = i;
                    while (i < line.size() && line[i] != ' ' && line[i] != '\t' &&
                           line[i] != '\r') {
                        ++i;
                    }
                    t.value = std::string(line.substr(vs, i - vs));
                }
            } else {
                t.value = word;
            }
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// Base 0 takes decimal, hex with 0x and octal with a leading 0, so "010" is 8. An empty text is
// refused first, since strtoll would read it as 0 without complaint. A number too large for long
// long is clamped to its limit, which the range test then rejects, as the ranges passed in this
// file are far narrower.
long long Number(const std::string &text, long long lo, long long hi, const std::string &what) {
    if (text.empty()) {
        Fail(what + ": a number is missing");
    }
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != 0) {
        Fail(what + ": '" + text + "' is not a number");
    }
    if (v < lo || v > hi) {
        Fail(what + ": " + text + " is out of range " + std::to_string(lo) + " to " +
             std::to_string(hi));
    }
    return v;
}

// The range given to Number is exactly that of the type, so the cast cannot change the value; U8
// and U16 work the same way.
int16_t I16(const std::string &t, const std::string &what) {
    return static_cast<int16_t>(Number(t, -32768, 32767, what));
}
uint8_t U8(const std::string &t, const std::string &what) {
    return static_cast<uint8_t>(Number(t, 0, 255, what));
}
uint16_t U16(const std::string &t, const std::string &what) {
    return static_cast<uint16_t>(Number(t, 0, 65535, what));
}

// Empty parts are kept and there is at least one part: "1,,2" gives three and "" gives one empty
// part. Callers can thus count the parts, and an empty one fails later in Number as a missing
// number.
std::vector<std::string> Split(const std::string &text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// The text must hold exactly one comma and no blanks unless quoted; "3,-4" gives x 3 and y -4.
drawenc::Point ParsePoint(const std::string &text, const std::string &what) {
    std::vector<std::string> p = Split(text, ',');
    if (p.size() != 2) {
        Fail(what + ": expected x,y but got '" + text + "'");
    }
    return {I16(p[0], what), I16(p[1], what)};
}

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// The length test guarantees six digits, and the "0x" put in front makes Number read them as hex.
// "#ff8000" becomes 0xFF8000, and the shifts with the narrowing casts pick out 255, 128 and 0.
Rgb ParseColour(const std::string &text, const std::string &what) {
    if (text.size() != 7 || text[0] != '#') {
        Fail(what + ": expected #rrggbb but got '" + text + "'");
    }
    long v = static_cast<long>(Number("0x" + text.substr(1), 0, 0xFFFFFF, what));
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Reading starts at token from, past the record name and the fields its caller has dealt with.
// Bytes may be run together or spaced, "0A1B 2C" being three, but a byte may not be split between
// two words, as each word needs an even count of digits.
std::vector<uint8_t> ParseHex(const std::vector<Token> &tokens, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < tokens.size(); ++i) {
        if (!tokens[i].key.empty()) {
            continue;
        }
        const std::string &t = tokens[i].value;
        if (t.size() % 2 != 0) {
            Fail("hex bytes come in pairs of digits: '" + t + "'");
        }
        for (size_t k = 0; k < t.size(); k += 2) {
            bytes.push_back(static_cast<uint8_t>(Number("0x" + t.substr(k, 2), 0, 255, "hex")));
        }
    }
    return bytes;
}

// The named fields of one line, each to be used once; leftovers are errors.
class Fields {
  public:
    // Token 0 is the record name and is left out. A repeated key fails here, while a repeated bare
    // word simply falls on the same entry.
    explicit Fields(const std::vector<Token> &tokens) {
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i].key.empty()) {
                flags_[tokens[i].value] = false;
            } else {
                if (values_.count(tokens[i].key) != 0) {
                    Fail("field '" + tokens[i].key + "' given twice");
                }
                values_[tokens[i].key] = {tokens[i].value, false};
            }
        }
    }
    // Reading a field also marks it as used, which is what Done checks. A field read on one branch
    // only is therefore an error on the others: line= on a text object is reported as unknown.
    std::optional<std::string> Get(const std::string &key) {
        auto it = values_.find(key);
        if (it == values_.end()) {
            return std::nullopt;
        }
        it->second.second = true;
        return it->second.first;
    }
    std::string Need(const std::string &key) {
        auto v = Get(key);
        if (!v) {
            Fail("field '" + key + "' is required");
        }
        return *v;
    }
    bool Flag(const std::string &word) {
        auto it = flags_.find(word);
        if (it == flags_.end()) {
            return false;
        }
        it->second = true;
        return true;
    }
    // Must follow the last Get, Need or Flag, or a valid field would be taken for a leftover.
    // Callers run it before they write the record.
    void Done() const {
        for (const auto &[key, v] : values_) {
            if (!v.second) {
                Fail("unknown field '" + key + "'");
            }
        }
        for (const auto &[word, used] : flags_) {
            if (!used) {
                Fail("unexpected word '" + word + "'");
            }
        }
    }

  private:
    // The bool beside the value tells whether the field has been read; the one in flags_ does the
    // same for bare words.
    std::map<std::string, std::pair<std::string, bool>> values_;
    std::map<std::string, bool> flags_;
};

// A text that is none of the names is read as a number from 0 to 255, so codes without a name can
// still be written.
uint8_t LineStyle(const std::string &t) {
    static const std::map<std::string, uint8_t> names = {
        {"solid", 0}, {"dash", 1}, {"dot", 2}, {"dash-dot", 3}, {"dash-dot-dot", 4}, {"none", 5}};
    auto it = names.find(t);
    return it != names.end() ? it->second : U8(t, "line");
}

// Each word sets one bit: bold+underline is 0x01 | 0x08, or 9. Of the numbers only 0 is taken
// here; an object's raw style byte goes through style= instead. "normal" stands alone and cannot
// be joined with others.
uint8_t TextStyle(const std::string &t) {
    if (t == "0" || t == "normal") {
        return 0;
    }
    uint8_t flags = 0;
    for (const std::string &w : Split(t, '+')) {
        if (w == "bold") {
            flags |= 0x01;
        } else if (w == "italic") {
            flags |= 0x02;
        } else if (w == "strike") {
            flags |= 0x04;
        } else if (w == "underline") {
            flags |= 0x08;
        } else {
            Fail("text style '" + w + "': use bold, italic, strike, underline joined by +");
        }
    }
    return flags;
}

// As with line styles, a text that is no name is read as a number from 0 to 255.
uint8_t FillCode(const std::string &t) {
    static const std::map<std::string, uint8_t> names = {{"hollow", 0x00},
                                                         {"solid", 0x50},
                                                         {"horizontal", 0xC0},
                                                         {"vertical", 0xC1},
                                                         {"forward-diagonal", 0xC2},
                                                         {"backward-diagonal", 0xC3},
                                                         {"cross", 0xC4},
                                                         {"diagonal-cross", 0xC5}};
    auto it = names.find(t);
    return it != names.end() ? it->second : U8(t, "fill");
}

// The horizontal words use bits 1 and 2, the vertical ones 8 and 16; left and top are zero and add
// nothing. "right+bottom" gives 2 | 8 = 10. At the first unknown word the whole text is read as a
// number instead, so "10" gives the same byte.
uint8_t AlignmentByte(const std::string &t) {
    uint8_t a = 0;
    for (const std::string &w : Split(t, '+')) {
        if (w == "left" || w == "top") {
        } else if (w == "centre") {
            a |= 1;
        } else if (w == "right") {
            a |= 2;
        } else if (w == "bottom") {
            a |= 8;
        } else if (w == "baseline") {
            a |= 16;
        } else {
            return U8(t, "align");
        }
    }
    return a;
}

// The state carried from line to line while one source is read. The drawing grows with each
// record, and objectVersion affects how later object lines are read.
struct Builder {
    drawenc::Drawing drawing;
    bool started = false;
    uint16_t objectVersion = 5; // what the reader assumes until a version record
    bool runLength = false;

    // Begin replaces the drawing, so a second call would drop the records written so far; callers
    // test started first. A run-length drawing needs version 2 at least: a source asking for 1, or
    // for none, gets 2, while 3 stays 3.
    void Start(uint8_t version) {
        if (runLength && version < 2) {
            version = 2;
        }
        drawing = drawenc::Begin(version);
        started = true;
    }
    // A source need not name a version: the first record begins the drawing as version 1. The size
    // limit is the largest value of a 16-bit length.
    void Record(uint8_t type, const std::vector<uint8_t> &body) {
        if (!started) {
            Start(1);
        }
        if (body.size() > 0xFFFF) {
            Fail("a record body holds at most 65,535 bytes");
        }
        drawenc::Record(drawing, type, body);
    }
};

// Called just for the kinds that have a fill. On the others, such as line or text, fill= stays
// unread and Fields::Done reports it.
drawenc::FillData Fill(Fields &f) {
    drawenc::FillData fill;
    fill.code = FillCode(f.Get("fill").value_or("hollow"));
    if (auto c = f.Get("fill-colour")) {
        Rgb rgb = ParseColour(*c, "fill-colour");
        fill.r = rgb.r;
        fill.g = rgb.g;
        fill.b = rgb.b;
    }
    return fill;
}

// The smallest upright box round the points, whatever order they come in: 5,9 and 2,12 give x from
// 2 to 5 and y from 9 to 12. Without points the header's own box stays as it is.
void Box(drawenc::ObjectHeader &h, const std::vector<drawenc::Point> &points) {
    if (points.empty()) {
        return;
    }
    h.x1 = h.x2 = points[0].x;
    h.y1 = h.y2 = points[0].y;
    for (const drawenc::Point &p : points) {
        h.x1 = std::min(h.x1, p.x);
        h.y1 = std::min(h.y1, p.y);
        h.x2 = std::max(h.x2, p.x);
        h.y2 = std::max(h.y2, p.y);
    }
}

// -1 and -2 are no kinds to be stored but markers that ObjectLine resolves through the kind=
// field. Line also uses this table to recognise object records, so a word added here goes straight
// to ObjectLine.
const std::map<std::string, int> kKinds = {{"arc", 0},
                                           {"pie", 9},
                                           {"chord", 13},
                                           {"arc-14", 14},
                                           {"ellipse", 3},
                                           {"rectangle", 10},
                                           {"rounded-rectangle", 11},
                                           {"line", 6},
                                           {"closed-smooth-3", 15},
                                           {"smooth-3", 18},
                                           {"polygon", 1},
                                           {"polyline", 8},
                                           {"closed-smooth", 16},
                                           {"smooth", 19},
                                           {"curve", 23},
                                           {"closed-curve", 24},
                                           {"group", -1},
                                           {"span", 2},
                                           {"text", 5},
                                           {"text-block", 25},
                                           {"object", -2}};

// Works in a fixed order: settle the kind, fill the header, build the section for that kind, set
// the box, add the trailing groups, check for leftovers, write. An inline string then follows as a
// record of its own.
void ObjectLine(Builder &b, const std::string &word, Fields &f) {
    int kind = kKinds.at(word);
    if (kind == -1) {
        kind = static_cast<int>(Number(f.Get("kind").value_or("20"), 17, 28, "kind"));
        if (kind != 17 && kind != 20 && kind != 27 && kind != 28) {
            Fail("a group's kind is 17, 20, 27 or 28");
        }
    } else if (kind == -2) {
        // The kind given here goes through the same switch as a named one, so "object kind=10"
        // needs the corners of a rectangle. Only kinds without a case take section=.
        kind = static_cast<int>(Number(f.Need("kind"), -128, 127, "kind"));
    } else if (kind == 25) {
        kind = static_cast<int>(Number(f.Get("kind").value_or("25"), 25, 29, "kind"));
        if (kind != 25 && kind != 29) {
            Fail("a text block's kind is 25 or 29");
        }
    }
    drawenc::ObjectHeader h;
    h.kind = static_cast<int8_t>(kind);
    bool textKind = kind == 5 || kind == 25 || kind == 29;
    // A raw style= takes the place of the named form. The named field is then not read, so giving
    // both ends in an error from Done.
    if (auto s = f.Get("style")) {
        h.style = U8(*s, "style");
    } else if (textKind) {
        h.style = TextStyle(f.Get("text-style").value_or("0"));
    } else {
        h.style = LineStyle(f.Get("line").value_or("solid"));
    }
    if (auto c = f.Get("colour")) {
        Rgb rgb = ParseColour(*c, "colour");
        h.r = rgb.r;
        h.g = rgb.g;
        h.b = rgb.b;
    }
    if (auto s = f.Get("shift")) {
        drawenc::Point p = ParsePoint(*s, "shift");
        h.shiftX = p.x;
        h.shiftY = p.y;
    }
    if (auto a = f.Get("angle")) {
        h.angle = I16(*a, "angle");
    }
    if (auto r = f.Get("resize")) {
        drawenc::Point p = ParsePoint(*r, "resize");
        h.widthChange = p.x;
        h.heightChange = p.y;
    }
    std::vector<uint8_t> section;
    std::vector<drawenc::Point> points;
    std::optional<std::string> inlineString;
    // Reads a required point and also notes it for the bounding box. Points that should not count,
    // such as a text's at= and a block's origin=, are read with ParsePoint directly.
    auto need = [&](const char *key) {
        drawenc::Point p = ParsePoint(f.Need(key), key);
        points.push_back(p);
        return p;
    };
    switch (kind) {
    case 0:
    case 9:
    case 13:
    case 14: {
        drawenc::FillData fill = Fill(f);
        drawenc::Point c1 = need("corner1"), c2 = need("corner2");
        drawenc::Point s = need("start"), e = need("end");
        // Start and end were added after the corners, so cutting the list to two drops them. With
        // corners 0,0 and 100,50 a start at 200,25 leaves the box 100 wide.
        points.resize(2); // the box is the corners'
        section = drawenc::FourPointSection(fill, s, e, c1, c2);
        break;
    }
    case 3:
    case 10:
    case 11: {
        drawenc::FillData fill = Fill(f);
        drawenc::Point c1 = need("corner1"), c2 = need("corner2");
        std::optional<int16_t> limit;
        // Below object version 2 no limit is passed on, and a limit= in the source is left unread
        // and so refused. Without an object-version line the version is 5 and the limit defaults
        // to 1000.
        if (b.objectVersion >= 2) {
            limit = I16(f.Get("limit").value_or("1000"), "limit");
        }
        section = drawenc::TwoPointSection(fill, c1, c2, limit);
        break;
    }
    case 6: {
        drawenc::Point from = need("from"), to = need("to");
        section = drawenc::LineSection(to, from); // delivered second point first
        break;
    }
    case 15:
    case 18: {
        drawenc::FillData fill = Fill(f);
        drawenc::Point p1 = need("p1"), p2 = need("p2"), p3 = need("p3");
        section = drawenc::ThreePointSection(fill, p1, p2, p3);
        break;
    }
    case 1:
    case 8:
    case 16:
    case 19:
    case 23:
    case 24:
        // The coordinates are not part of this line but come from points lines. No point is noted
        // here, so the header's box is set only by box=.
        section = drawenc::PolySection(Fill(f), I16(f.Get("strings").value_or("0"), "strings"));
        break;
    case 17:
    case 20:
    case 27:
    case 28:
        section = drawenc::GroupSection(Fill(f), U16(f.Need("members"), "members"));
        break;
    case 2:
        section = drawenc::SpanSection(U16(f.Need("objects"), "objects"));
        break;
    case 5: {
        inlineString = f.Get("string");
        drawenc::Point at = ParsePoint(f.Need("at"), "at");
        // Unquote has already made each character one byte, so the size is the length: "abc" gives
        // 3. An explicit length= replaces it and need not agree with the string. Without either
        // the length is 0.
        int16_t length = inlineString ? static_cast<int16_t>(inlineString->size()) : 0;
        if (auto l = f.Get("length")) {
            length = I16(*l, "length");
        }
        section = drawenc::TextStringSection(U8(f.Need("font"), "font"), length,
                                             I16(f.Get("height").value_or("0"), "height"),
                                             I16(f.Get("width").value_or("0"), "width"), at.x, at.y,
                                             AlignmentByte(f.Get("align").value_or("left+top")));
        break;
    }
    case 25:
    case 29: {
        drawenc::Point o = ParsePoint(f.Need("origin"), "origin");
        // The flag is true from object version 5 on, which holds for a source that gives no
        // object-version line.
        section = drawenc::TextBlockSection(o.x, o.y, b.objectVersion >= 5);
        break;
    }
    default:
        if (auto s = f.Get("section")) {
            // ParseHex works on tokens, so the value is wrapped as the second of two and read from
            // index 1. Without section= the section stays empty.
            std::vector<Token> t = {Token{}, Token{"", *s, false}};
            section = ParseHex(t, 1);
            if (section.size() > drawenc::KindSectionSize) {
                Fail("a kind section holds 21 bytes");
            }
        }
        break;
    }
    // A given box replaces the computed one and is stored as written: its corners are not put in
    // order, nor compared with the points.
    if (auto box = f.Get("box")) {
        std::vector<std::string> v = Split(*box, ',');
        if (v.size() != 4) {
            Fail("box: expected x1,y1,x2,y2");
        }
        h.x1 = I16(v[0], "box");
        h.y1 = I16(v[1], "box");
        h.x2 = I16(v[2], "box");
        h.y2 = I16(v[3], "box");
    } else {
        Box(h, points);
    }
    std::optional<drawenc::TrailingA> groupA;
    auto penWidth = f.Get("pen-width");
    auto rotShift = f.Get("rotate-shift");
    bool groupB = f.Flag("group-b");
    bool groupC = f.Flag("group-c");
    // Group B or C cannot stand without A, so any of the four fields creates it, with a pen width
    // and shift of 0 where none is given.
    if (penWidth || rotShift || groupB || groupC) {
        drawenc::TrailingA a;
        a.penWidth = I16(penWidth.value_or("0"), "pen-width");
        if (rotShift) {
            drawenc::Point p = ParsePoint(*rotShift, "rotate-shift");
            a.rotShiftX = p.x;
            a.rotShiftY = p.y;
        }
        groupA = a;
    }
    // C implies B in the same way: group-c alone gives all three groups.
    if (groupC) {
        groupB = true;
    }
    f.Done();
    b.Record(drawenc::RecObject, drawenc::Object(h, section, groupA, groupB, groupC));
    // The string record must come straight after its object, so both are written from this one
    // line.
    if (inlineString) {
        if (inlineString->size() > 0xFFFF) {
            Fail("string too long");
        }
        b.Record(drawenc::RecTextString, drawenc::TextString(*inlineString));
    }
}

// Reads the tokens itself rather than through Fields, since keys may repeat and their order
// counts. An at= holds for every string after it until the next: at=0,10 string="a" font=1,20
// string="b" gives three sub-records, with both strings at 0,10.
void TextLine(Builder &b, const std::vector<Token> &tokens) {
    std::vector<drawenc::SubRecord> subs;
    drawenc::Point at{0, 0};
    for (size_t i = 1; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.key == "at") {
            at = ParsePoint(t.value, "at");
        } else if (t.key == "string") {
            if (t.value.size() > 113) {
                Fail("a text line string holds at most 113 characters");
            }
            subs.push_back(drawenc::SubString(at.x, at.y, t.value));
        } else if (t.key == "font") {
            std::vector<std::string> v = Split(t.value, ',');
            if (v.size() < 2 || v.size() > 3) {
                Fail("font: expected ID,HEIGHT[,STYLE]");
            }
            // The style is the optional third part and is 0 when left out: "1,20,bold" is font 1,
            // height 20, style 1.
            subs.push_back(drawenc::SubFont(U8(v[0], "font"), v.size() == 3 ? TextStyle(v[2]) : 0,
                                            I16(v[1], "font")));
        } else if (t.key == "angle") {
            subs.push_back(drawenc::SubAngle(I16(t.value, "angle")));
        } else {
            Fail("text-line takes at=, string=, font= and angle=, not '" +
                 (t.key.empty() ? t.value : t.key) + "'");
        }
    }
    b.Record(drawenc::RecTextLine, drawenc::TextLine(subs));
}

// Needs at least one token; MakeDrawing passes over empty lines. The first token chooses the
// record, and each branch checks its own values before it writes.
void Line(Builder &b, const std::vector<Token> &tokens) {
    const std::string &word = tokens[0].value;
    if (tokens[0].quoted || !tokens[0].key.empty()) {
        Fail("a line begins with a record name");
    }
    // Collects the unnamed values and refuses named ones. A count of 0 means any number, which
    // background and points use to judge the count themselves.
    auto positional = [&](size_t count) {
        std::vector<std::string> out;
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (!tokens[i].key.empty()) {
                Fail(word + " takes no named fields");
            }
            out.push_back(tokens[i].value);
        }
        if (count != 0 && out.size() != count) {
            Fail(word + " takes " + std::to_string(count) + " values");
        }
        return out;
    };
    if (word == "version") {
        // Any record written earlier has already begun the drawing, with version 1 if none was
        // named, so it is too late to choose. A second version line fails for the same reason.
        if (b.started) {
            Fail("version comes before every record");
        }
        b.Start(U8(positional(1)[0], "version"));
    } else if (word == "background") {
        std::vector<std::string> v = positional(0);
        Rgb c;
        if (v.size() == 1) {
            c = ParseColour(v[0], "background");
        } else if (v.size() == 3) {
            c = {U8(v[0], "red"), U8(v[1], "green"), U8(v[2], "blue")};
        } else {
            Fail("background takes #rrggbb or R G B");
        }
        b.Record(drawenc::RecBackgroundColour, drawenc::BackgroundColour(c.r, c.g, c.b));
    } else if (word == "extent") {
        std::vector<std::string> v = positional(4);
        b.Record(drawenc::RecExtent, drawenc::Extent(I16(v[0], "x"), I16(v[1], "y"),
                                                     I16(v[2], "width"), I16(v[3], "height")));
    } else if (word == "extent-size") {
        std::vector<std::string> v = positional(2);
        b.Record(drawenc::RecExtentSize,
                 drawenc::ExtentSize(I16(v[0], "width"), I16(v[1], "height")));
    } else if (word == "object-version") {
        // Kept in the builder as well as written out, because later object lines ask it whether to
        // add a limit and which form of text block to use.
        b.objectVersion = U16(positional(1)[0], "object-version");
        b.Record(drawenc::RecObjectVersion, drawenc::ObjectVersion(b.objectVersion));
    } else if (word == "font") {
        Fields f(tokens);
        drawenc::FontDesc d;
        uint8_t id = U8(f.Need("id"), "id");
        d.height = I16(f.Get("height").value_or("0"), "height");
        d.width = I16(f.Get("width").value_or("0"), "width");
        d.escapement = I16(f.Get("escapement").value_or("0"), "escapement");
        // Orientation follows the escapement unless given: escapement=900 alone sets both to 900.
        d.orientation =
            I16(f.Get("orientation").value_or(std::to_string(d.escapement)), "orientation");
        d.weight = I16(f.Get("weight").value_or("400"), "weight");
        d.italic = U8(f.Get("italic").value_or("0"), "italic");
        d.underline = U8(f.Get("underline").value_or("0"), "underline");
        d.strikeOut = U8(f.Get("strike-out").value_or("0"), "strike-out");
        d.charSet = U8(f.Get("charset").value_or("0"), "charset");
        d.outPrecision = U8(f.Get("out-precision").value_or("0"), "out-precision");
        d.clipPrecision = U8(f.Get("clip-precision").value_or("0"), "clip-precision");
        d.quality = U8(f.Get("quality").value_or("0"), "quality");
        d.pitchAndFamily = U8(f.Get("pitch-family").value_or("0"), "pitch-family");
        std::string face = f.Get("face").value_or("");
        if (face.size() > 32) {
            Fail("a face name holds at most 32 bytes");
        }
        d.faceName = drawenc::PaddedFaceName(face);
        f.Done();
        b.Record(drawenc::RecFontEntry, drawenc::FontEntry(id, d));
    } else if (kKinds.count(word) != 0) {
        // Done is not called here because ObjectLine does so itself, once it has read the fields
        // of its kind.
        Fields f(tokens);
        ObjectLine(b, word, f);
    } else if (word == "points") {
        std::vector<drawenc::Point> pts;
        for (const std::string &p : positional(0)) {
            pts.push_back(ParsePoint(p, "points"));
        }
        // With two 16-bit coordinates a point, 16,383 points take 65,532 bytes; one more would
        // take 65,536, past what a record body may hold.
        if (pts.size() > 16383) {
            Fail("a point record holds at most 16,383 points");
        }
        b.Record(drawenc::RecPointData, drawenc::PointData(pts));
    } else if (word == "text-header") {
        Fields f(tokens);
        std::string v = f.Get("vertical").value_or("top");
        // Bottom and baseline have the same codes as in AlignmentByte, but here just one word or
        // one number is taken, not a joined list.
        uint8_t code = v == "top"        ? 0
                       : v == "bottom"   ? 8
                       : v == "baseline" ? 16
                                         : U8(v, "vertical");
        uint8_t font = U8(f.Need("font"), "font");
        uint8_t style = TextStyle(f.Get("style").value_or("0"));
        int16_t height = I16(f.Need("height"), "height");
        int16_t strings = I16(f.Need("strings"), "strings");
        f.Done();
        b.Record(drawenc::RecTextHeader, drawenc::TextHeader(code, font, style, height, strings));
    } else if (word == "text-line") {
        TextLine(b, tokens);
    } else if (word == "string" || word == "face-name") {
        if (tokens.size() != 2 || !tokens[1].quoted) {
            Fail(word + " takes one quoted string");
        }
        if (tokens[1].value.size() > 0xFFFF) {
            Fail("string too long");
        }
        // The record type and the body are chosen by the same test and must stay in step.
        b.Record(word == "string" ? drawenc::RecTextString : drawenc::RecFaceName,
                 word == "string" ? drawenc::TextString(tokens[1].value)
                                  : drawenc::FaceName(std::string_view(tokens[1].value)));
    } else if (word == "raw") {
        // The type must be the first field, as the hex bytes are read from the token after it. The
        // body goes through Builder::Record, so its size is checked and the drawing is begun if
        // need be.
        if (tokens.size() < 2 || tokens[1].key != "type") {
            Fail("raw takes type=N and then hex bytes");
        }
        b.Record(U8(tokens[1].value, "type"), ParseHex(tokens, 2));
    } else if (word == "raw-stored") {
        if (tokens.size() < 3 || tokens[1].key != "type" || tokens[2].key != "length") {
            Fail("raw-stored takes type=N length=N and then hex bytes");
        }
        // This branch and bytes write to the drawing without Builder::Record, so they have to
        // begin it themselves.
        if (!b.started) {
            b.Start(1);
        }
        // The length comes from the source rather than from the bytes, so the two may differ on
        // purpose.
        drawenc::RecordStored(b.drawing, U8(tokens[1].value, "type"),
                              U16(tokens[2].value, "length"), ParseHex(tokens, 3));
    } else if (word == "bytes") {
        if (!b.started) {
            b.Start(1);
        }
        drawenc::Raw(b.drawing, ParseHex(tokens, 1));
    } else if (word == "end") {
        positional(0);
        b.Record(drawenc::RecEndOfDrawing, drawenc::EndOfDrawing());
    } else {
        Fail("unknown record '" + word + "'");
    }
}

} // namespace

// Writes to out only on success and to error only when the source is at fault; a caller must look
// at the result before using either.
bool MakeDrawing(std::string_view source, const std::string &name, bool runLength,
                 std::vector<uint8_t> &out, std::string &error) {
    Builder b;
    b.runLength = runLength;
    size_t lineNo = 0, pos = 0;
    std::string pending;
    size_t pendingStart = 0;
    try {
        // The bound includes the size itself, so an empty source counts as one empty line and a
        // final newline is followed by one more. Both give no tokens and do no harm.
        while (pos <= source.size()) {
            size_t end = source.find('\n', pos);
            if (end == std::string_view::npos) {
                end = source.size();
            }
            std::string_view raw = source.substr(pos, end - pos);
            ++lineNo;
            pos = end + 1;
            if (pending.empty()) {
                pendingStart = lineNo;
            }
            // A backslash at the end of a line continues the record on the next one.
            size_t last = raw.find_last_not_of(" \t\r");
            if (last != std::string_view::npos && raw[last] == '\\') {
                // The backslash and the blanks after it are dropped and one blank is added, so
                // words on either side stay apart. This happens before comments are recognised: a
                // comment ending in a backslash takes the next line into itself.
                pending += std::string(raw.substr(0, last)) + " ";
                continue;
            }
            pending += std::string(raw);
            std::vector<Token> tokens = Tokenize(pending);
            // Cleared before Line runs, but pendingStart is left alone until the next pass, so a
            // failure in Line still names the right line.
            pending.clear();
            if (!tokens.empty()) {
                Line(b, tokens);
            }
            if (end == source.size()) {
                break;
            }
        }
        // A continuation adds at least a blank to pending, so text is left here just when the
        // source ended while a next line was still expected.
        if (!pending.empty()) {
            Fail("the last line ends with a continuation");
        }
    } catch (const SourceError &e) {
        error = name + ":" + std::to_string(pendingStart) + ": " + e.what();
        return false;
    }
    // A source with nothing but comments still yields a drawing, begun as version 1, or 2 when
    // run-length encoding is asked for.
    if (!b.started) {
        b.Start(1);
    }
    out = std::move(b.drawing.bytes);
    return true;
}

} // namespace drawview
