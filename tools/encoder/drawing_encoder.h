// drawing_encoder.h: authors drawing files byte by byte, for tests, fuzzers, benchmarks and tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "record_types.h"

namespace drawenc {

// Record types (record_types.h) are shared with the host's framing walker.

// Sub-record types inside a text line record.
inline constexpr uint8_t TextSubFont = 1;
inline constexpr uint8_t TextSubString = 4;
inline constexpr uint8_t TextSubAngle = 14;

// Fixed sizes of the object record body.
inline constexpr size_t ObjectHeaderSize = 34;
inline constexpr size_t KindSectionSize = 21;
inline constexpr size_t TrailingGroupASize = 13;
inline constexpr size_t TrailingGroupBSize = 13;
inline constexpr size_t TrailingGroupCSize = 2;

// How a record's length is framed.
// Auto: one length byte for 0..254, the escape 255 + 16-bit length otherwise.
// Escape: always the escape, which the reader accepts for short lengths too.
enum class Framing { Auto, Escape };

// Literal bytes in a row after which the dense mode stores the next byte as a run of one copy.
inline constexpr size_t DenseLiteralStretch = 16;

// What the dense mode knows of the code that stored the last data byte, so that the data bytes
// that follow, also those of the next record, can join its run.
struct DenseTail {
    enum class Kind : uint8_t { None, Literal, Run };
    Kind kind = Kind::None;
    size_t at = 0;          // offset in the drawing of the literal, or of the run code's count byte
    uint8_t byte = 0;       // the data byte it stores
    uint8_t copies = 0;     // copies of a run so far, 1 to 255
    size_t literals = 0;    // literal bytes stored since the last run code
    bool scanEnded = false; // the record that ends the header scan has been written
};

// A drawing under construction. runLength says whether record bodies are stored run-length
// encoded, which the version byte decides for the whole file; dense whether they are stored
// in the dense mode (see BeginDense).
struct Drawing {
    std::vector<uint8_t> bytes;
    bool runLength = false;
    bool dense = false;
    DenseTail tail;
    size_t runCodes = 0; // run codes that Record and RecordTaken stored in the bodies
};

// Starts a drawing: 0x01 0xFF, the version byte and six bytes the reader never looks at.
Drawing Begin(uint8_t version = 1);

// Starts a run-length drawing (version 2 or more) whose bodies are stored in the dense mode,
// which makes runs of every length the code allows and so looks like other encoders' output
// rather than like the shortest form:
// - every 0xFF data byte, and every repeat of a byte from two copies on, goes into a run code
//   of at most 255 copies;
// - a run goes on into the next record: the run code stays in the body where its first copy
//   lies, and the next body begins with the copies it carries over (empty bodies between are
//   crossed too). Framing bytes are never part of a run;
// - a stretch of DenseLiteralStretch literal bytes is broken by storing the next byte as a run
//   of one copy, so that an escape comes at least every seventeen bytes also in data without
//   repeats.
// One boundary is kept that no run crosses: the end of the first record of a type that ends
// the reader's header scan (27, 6, 7, 8, 20, 31, 34 or 254). The scan decodes the header
// records and that record's body, then goes back to the first record; a run carried out of
// that record would still be pending there for a reader that keeps the run state over the
// return, as the format lets it (drawfilter clears it), and its copies would go into the first
// header record. A finished run gives every reader the same bytes. That rule is this
// encoder's, not the format's, which lets runs cross every record boundary. Runs into that
// record, and between the header records before it, are fine: both readings start at the
// first record with no run pending. Count 0 (65,536 copies) is never written.
Drawing BeginDense(uint8_t version = 2);

// Appends a record whose body is given decoded. The framed length is the decoded length; in a
// run-length drawing the body is encoded on its own, so no run crosses into the next record,
// unless the drawing is dense.
void Record(Drawing &d, uint8_t type, std::span<const uint8_t> body,
            Framing framing = Framing::Auto);

// Appends a record whose framing declares declaredLength while its body, given decoded, is
// stored as Record stores it: a short record, whose reader takes more bytes than its length
// says (a fixed layout read whole whatever the length), as some encoders write them. The next
// record follows the body's bytes.
void RecordTaken(Drawing &d, uint8_t type, uint16_t declaredLength, std::span<const uint8_t> body,
                 Framing framing = Framing::Auto);

// Appends a record with the declared length and the stored bytes exactly as given, for files
// whose stored form disagrees with their length. A dense drawing's runs end before it.
void RecordStored(Drawing &d, uint8_t type, uint16_t declaredLength,
                  std::span<const uint8_t> stored, Framing framing = Framing::Auto);

// Appends bytes as they are. A dense drawing's runs end before them.
void Raw(Drawing &d, std::span<const uint8_t> bytes);

// A drawing file read back as the reader reads it: the file start, then each record's type,
// framing and decoded body, the run state carried from body to body in a run-length file.
struct ReadBack {
    struct Rec {
        uint8_t type = 0;
        Framing framing = Framing::Auto; // Escape: the escape framed a length below 255
        std::vector<uint8_t> body;
    };
    std::array<uint8_t, 9> start{};
    std::vector<Rec> records;
    size_t runCodes = 0; // run codes read in the bodies
};

// Nothing when the file does not begin 0x01 0xFF or ends inside a record.
std::optional<ReadBack> ReadRecords(std::span<const uint8_t> file);

// The same drawing with its record bodies stored in the dense mode: the file start is kept
// (a version below 2 becomes 2), the records are read back (ReadRecords) and written again
// with the same types, lengths and framing. Nothing when ReadRecords gives nothing.
std::optional<std::vector<uint8_t>> RecodeDense(std::span<const uint8_t> file);

// The stored form of data bytes under the run-length code: runs of three or more equal bytes,
// and every 0xFF, become 0xFF n b codes of at most 255 copies each; everything else is literal.
std::vector<uint8_t> RunLengthEncode(std::span<const uint8_t> data);

// Decodes stored bytes; a trailing escape without its count and byte ends the output.
std::vector<uint8_t> RunLengthDecode(std::span<const uint8_t> stored);

// Little-endian body builder.
struct Body {
    std::vector<uint8_t> bytes;

    Body &u8(uint8_t v);
    Body &i8(int8_t v);
    Body &u16(uint16_t v);
    Body &i16(int16_t v);
    Body &u32(uint32_t v);
    Body &point(int16_t x, int16_t y);
    Body &raw(std::span<const uint8_t> data);
    Body &text(std::string_view chars);
    Body &zeros(size_t n);
};

// A point of the file: x then y, each signed 16-bit.
struct Point {
    int16_t x = 0;
    int16_t y = 0;
};

// ---- Header records ----

// RecBackgroundColour: red, green, blue and a byte the reader drops.
std::vector<uint8_t> BackgroundColour(uint8_t r, uint8_t g, uint8_t b, uint8_t unusedByte = 0);

// RecExtent: origin (x low, y high) and size (width low, height high) as two 32-bit numbers.
std::vector<uint8_t> Extent(int16_t x, int16_t y, int16_t width, int16_t height);

// RecExtentSize: width, then height.
std::vector<uint8_t> ExtentSize(int16_t width, int16_t height);

// RecObjectVersion: the layout version of the object records that follow.
std::vector<uint8_t> ObjectVersion(uint16_t version);

// RecEndOfDrawing: an empty body.
std::vector<uint8_t> EndOfDrawing();

// ---- Object records ----

// The five fill bytes: code (high nibble type, low nibble hatch), colour, a byte not used.
struct FillData {
    uint8_t code = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t unused = 0;
};

// The fixed 34-byte header of an object record; the fields the reader drops are written as 0.
struct ObjectHeader {
    int8_t kind = 0;
    uint8_t style = 0;
    int16_t shiftX = 0;
    int16_t shiftY = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
    int16_t angle = 0;
    int16_t widthChange = 0;
    int16_t heightChange = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// Trailing group A (body offsets 55..67): pen width and rotation shift.
struct TrailingA {
    int16_t penWidth = 0;
    int16_t rotShiftX = 0;
    int16_t rotShiftY = 0;
};

// An object record body: header, the kind section padded with zeros to 21 bytes, then the
// trailing groups. Group B needs group A and group C needs group B, as they sit in that order;
// a kind section longer than 21 bytes is a programming error.
std::vector<uint8_t> Object(const ObjectHeader &header, std::span<const uint8_t> kindSection,
                            std::optional<TrailingA> trailingA = std::nullopt, bool groupB = false,
                            bool groupC = false);

// Kind sections, each only the bytes its layout uses; Object pads them to 21.

// Kinds 0, 9, 13, 14: fill and four points (21 bytes).
std::vector<uint8_t> FourPointSection(const FillData &fill, Point p1, Point p2, Point p3, Point p4);

// Kinds 1, 8, 16, 19, 23, 24: fill, a number not used, the count for the strings left (9 bytes).
std::vector<uint8_t> PolySection(const FillData &fill, int16_t stringsLeftCount);

// Kind 2: a 32-bit number not used and the span's object count (6 bytes).
std::vector<uint8_t> SpanSection(uint16_t objectCount);

// Kinds 3, 10, 11: fill and two points, then the corner limit that object version 2 and later
// carry (15 bytes with the limit, 13 without).
std::vector<uint8_t> TwoPointSection(const FillData &fill, Point p1, Point p2,
                                     std::optional<int16_t> cornerLimit = std::nullopt);

// Kind 5: font id, string length, font height and width, position and alignment (18 bytes).
std::vector<uint8_t> TextStringSection(uint8_t fontId, int16_t length, int16_t height,
                                       int16_t width, int16_t x, int16_t y, uint8_t alignmentByte);

// Kind 6: two points and three bytes not used (11 bytes).
std::vector<uint8_t> LineSection(Point p1, Point p2);

// Kinds 15, 18: fill and three points (17 bytes).
std::vector<uint8_t> ThreePointSection(const FillData &fill, Point p1, Point p2, Point p3);

// Kinds 17, 20, 27, 28: fill, a 32-bit number not used and the member count (11 bytes).
std::vector<uint8_t> GroupSection(const FillData &fill, uint16_t memberCount);

// Kinds 25, 29: two numbers not used and the text origin, plus the three numbers of object
// version 5 and later (14 bytes with them, 8 without).
std::vector<uint8_t> TextBlockSection(int16_t originX, int16_t originY, bool version5Extra);

// RecPointData: four bytes per point.
std::vector<uint8_t> PointData(std::span<const Point> points);

// ---- Fonts and text ----

// The font description of a font entry, in file order.
struct FontDesc {
    int16_t height = 0;
    int16_t width = 0;
    int16_t escapement = 0;
    int16_t orientation = 0;
    int16_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::array<uint8_t, 32> faceName{};
};

// A 32-byte face name field from a name of at most 32 characters, padded with zeros.
std::array<uint8_t, 32> PaddedFaceName(std::string_view name);

// RecFontEntry: id, the description and its 32 face-name bytes (51 bytes).
std::vector<uint8_t> FontEntry(uint8_t id, const FontDesc &desc);

// RecTextHeader: vertical code, font id, style flags, height, string count (14 bytes).
std::vector<uint8_t> TextHeader(uint8_t verticalCode, uint8_t fontId, uint8_t styleFlags,
                                int16_t height, int16_t stringCount);

// One framed sub-record of a text line: type, 16-bit length, data.
using SubRecord = std::vector<uint8_t>;

// TextSubFont: font id, style flags, two bytes not used, height.
SubRecord SubFont(uint8_t fontId, uint8_t styleFlags, int16_t height);

// TextSubString: offsets, eight bytes not used, the count and the characters. The length is
// 14 + count unless declaredLength says otherwise; count and chars may disagree on purpose.
SubRecord SubString(int16_t dx, int16_t dy, int16_t count, std::string_view chars,
                    std::optional<uint16_t> declaredLength = std::nullopt);

// TextSubString whose count is the number of characters.
SubRecord SubString(int16_t dx, int16_t dy, std::string_view chars);

// TextSubAngle: the angle of the text that follows.
SubRecord SubAngle(int16_t angle);

// Any sub-record, with its length and data as given.
SubRecord SubRaw(uint8_t type, uint16_t declaredLength, std::span<const uint8_t> data);

// RecTextLine: the sub-records one after another.
std::vector<uint8_t> TextLine(std::span<const SubRecord> subRecords);
std::vector<uint8_t> TextLine(std::initializer_list<SubRecord> subRecords);

// RecTextString: the characters.
std::vector<uint8_t> TextString(std::string_view chars);

// RecFaceName: the face name bytes as they are.
std::vector<uint8_t> FaceName(std::span<const uint8_t> bytes);
std::vector<uint8_t> FaceName(std::string_view name);

} // namespace drawenc
