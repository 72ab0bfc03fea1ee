// drawing_encoder.cpp: record framing, the run-length code and the record body layouts.
#include "drawing_encoder.h"

#include <algorithm>
#include <cassert>

namespace drawenc {

namespace {

// The escape byte of both the record framing and the run-length code.
constexpr uint8_t kEscape = 0xFF;
// Copies one run code can carry with a nonzero count byte.
constexpr size_t kMaxRunPiece = 255;
// Copies delivered by a run code whose count byte is 0.
constexpr size_t kZeroCountRun = 65536;

// Multi-byte values go out low byte first, so 0x012C is stored as 2C 01.
uint8_t LowByte(uint16_t v) { return static_cast<uint8_t>(v & 0xFFu); }
uint8_t HighByte(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// Length byte, or escape and 16-bit length, then the type byte. Framing bytes are always
// stored plain, even in run-length drawings.
void AppendFraming(std::vector<uint8_t> &out, uint8_t type, uint16_t length, Framing framing) {
    // A length of 255 has to take the long form, since its single byte would equal the escape: 254
    // gives FE and the type, 255 gives FF FF 00 and the type. Framing::Escape forces the long form
    // for short lengths too.
    if (framing == Framing::Auto && length < kEscape) {
        out.push_back(static_cast<uint8_t>(length));
    } else {
        out.push_back(kEscape);
        out.push_back(LowByte(length));
        out.push_back(HighByte(length));
    }
    out.push_back(type);
}

// The fill data shared by every kind section that starts with a fill.
void AppendFill(Body &body, const FillData &fill) {
    body.u8(fill.code).u8(fill.r).u8(fill.g).u8(fill.b).u8(fill.unused);
}

// A sub-record of a text line: type, 16-bit length, data.
SubRecord FrameSubRecord(uint8_t type, uint16_t length, std::span<const uint8_t> data) {
    Body body;
    body.u8(type).u16(length).raw(data);
    // The move is needed because a member of a local object is not moved implicitly on return;
    // without it the bytes would be copied. The builders below return their bodies the same way.
    return std::move(body.bytes);
}

// The span only views the characters, so the caller's storage must outlive it.
std::span<const uint8_t> AsBytes(std::string_view chars) {
    return {reinterpret_cast<const uint8_t *>(chars.data()), chars.size()};
}

// The record types after which the reader's header scan returns to the first record.
bool EndsHeaderScan(uint8_t type) {
    switch (type) {
    case RecExtentSize:
    case RecPointData:
    case RecObject:
    case RecTextString:
    case RecHeaderEnd:
    case RecTextHeader:
    case RecTextLine:
    case RecEndOfDrawing:
        return true;
    default:
        return false;
    }
}

// A run code for one copy of b at the end of the drawing; the run stays open for more.
void DenseOpenRun(Drawing &d, uint8_t b) {
    // This is also how a data byte of 0xFF is stored, since as a literal it would read as an
    // escape: it becomes FF 01 FF.
    d.bytes.insert(d.bytes.end(), {kEscape, 1, b});
    ++d.runCodes;
    d.tail.kind = DenseTail::Kind::Run;
    // For a run, tail.at is the index of the count byte, so that DensePut can raise it in place;
    // for a literal it is the index of the literal itself.
    d.tail.at = d.bytes.size() - 2;
    d.tail.byte = b;
    d.tail.copies = 1;
    d.tail.literals = 0;
}

// Stores one data byte of a dense drawing. The code that stored the byte before may lie in an
// earlier record, behind framing bytes: a run grows by its count byte there, and a literal
// becomes a run of two by putting the escape and count in front of it, which moves the bytes
// behind it (only framing) along.
void DensePut(Drawing &d, uint8_t b) {
    DenseTail &t = d.tail;
    // The cap at 255 keeps the count byte from wrapping to 0, which would stand for 65,536 copies.
    // Once a run is full, the next equal byte falls through and starts a new code: 256 copies of
    // 41 end up as FF FF 41 41.
    if (t.kind == DenseTail::Kind::Run && t.byte == b && t.copies < kMaxRunPiece) {
        d.bytes[t.at] = ++t.copies;
        return;
    }
    // Suppose a body ends in 41 and the next record, framed 01 05, starts with 41: the stored 41
    // 01 05 becomes FF 02 41 01 05. The reader takes one copy for the first body, reads the
    // framing plain and delivers the second copy into the next body.
    if (t.kind == DenseTail::Kind::Literal && t.byte == b) {
        d.bytes[t.at] = kEscape;
        ++d.runCodes;
        const std::array<uint8_t, 2> countAndByte = {2, b};
        d.bytes.insert(d.bytes.begin() + static_cast<std::ptrdiff_t>(t.at) + 1,
                       countAndByte.begin(), countAndByte.end());
        t.kind = DenseTail::Kind::Run;
        // The code grew from one byte to three; its count byte now sits right after the escape
        // that replaced the literal.
        t.at += 1;
        t.copies = 2;
        t.literals = 0;
        return;
    }
    // 0xFF can't be a literal. After DenseLiteralStretch literals in a row, any next byte that
    // differs from the last one is stored as a run of one, which also sets the literal count back
    // to 0.
    if (b == kEscape || t.literals == DenseLiteralStretch) {
        DenseOpenRun(d, b);
        return;
    }
    d.bytes.push_back(b);
    t.kind = DenseTail::Kind::Literal;
    t.at = d.bytes.size() - 1;
    t.byte = b;
    ++t.literals;
}

// No later data byte joins the code that stored the last one.
void DenseClose(Drawing &d) {
    // With kind None neither joining branch of DensePut can match, so the old position and byte
    // left in the tail do no harm.
    d.tail.kind = DenseTail::Kind::None;
    d.tail.literals = 0;
}

} // namespace

// Starts a drawing with its fixed nine bytes; records are appended behind them. Run-length coding
// of bodies depends on the version alone, and ReadRecords applies the same test to the third byte.
Drawing Begin(uint8_t version) {
    Drawing d;
    d.bytes = {0x01, 0xFF, version, 0, 0, 0, 0, 0, 0};
    d.runLength = version >= 2;
    return d;
}

Drawing BeginDense(uint8_t version) {
    assert(version >= 2 && "the dense mode is a run-length coding");
    // Begin has already set runLength here, but RecordTaken tests dense first, so the dense coder
    // takes precedence.
    Drawing d = Begin(version);
    d.dense = true;
    return d;
}

void Record(Drawing &d, uint8_t type, std::span<const uint8_t> body, Framing framing) {
    // The cast below keeps the true length only within this limit.
    assert(body.size() <= 0xFFFF && "a record body holds at most 65,535 bytes");
    RecordTaken(d, type, static_cast<uint16_t>(body.size()), body, framing);
}

// Appends a record whose declared length may differ from the number of body bytes given; the body
// is still coded the way the drawing's mode asks. Framing goes first because the dense coder then
// only has to append or patch data bytes around it.
void RecordTaken(Drawing &d, uint8_t type, uint16_t declaredLength, std::span<const uint8_t> body,
                 Framing framing) {
    AppendFraming(d.bytes, type, declaredLength, framing);
    if (d.dense) {
        for (const uint8_t b : body) {
            DensePut(d, b);
        }
        // The body of the first such record may still share a run with earlier records, but
        // nothing after it may join. That way no copies are pending at the point where the scan
        // returns to the first record. scanEnded makes this happen once per drawing.
        if (!d.tail.scanEnded && EndsHeaderScan(type)) {
            DenseClose(d);
            d.tail.scanEnded = true;
        }
    } else if (d.runLength) {
        const std::vector<uint8_t> stored = RunLengthEncode(body);
        // Stepping three bytes over each code keeps a count or repeated byte of FF from being
        // taken for another escape: FF FF FF is one code, 255 copies of 0xFF.
        for (size_t at = 0; at < stored.size(); at += stored[at] == kEscape ? 3 : 1) {
            d.runCodes += stored[at] == kEscape ? 1 : 0;
        }
        d.bytes.insert(d.bytes.end(), stored.begin(), stored.end());
    } else {
        d.bytes.insert(d.bytes.end(), body.begin(), body.end());
    }
}

// Appends a record whose body bytes are already in stored form, without coding them or adding to
// runCodes.
void RecordStored(Drawing &d, uint8_t type, uint16_t declaredLength,
                  std::span<const uint8_t> stored, Framing framing) {
    // The run must be closed before the stored bytes go in. If a later data byte still grew the
    // earlier run, the reader would deliver that copy ahead of these bytes and shift everything
    // after it.
    DenseClose(d);
    d.tail.scanEnded = d.tail.scanEnded || EndsHeaderScan(type);
    AppendFraming(d.bytes, type, declaredLength, framing);
    d.bytes.insert(d.bytes.end(), stored.begin(), stored.end());
}

void Raw(Drawing &d, std::span<const uint8_t> bytes) {
    DenseClose(d);
    d.bytes.insert(d.bytes.end(), bytes.begin(), bytes.end());
}

// Splits a drawing into its start and decoded records. It returns nothing if the first two bytes
// are wrong or a record is cut short, but a file that ends within the start gives a result with no
// records.
std::optional<ReadBack> ReadRecords(std::span<const uint8_t> file) {
    if (file.size() < 2 || file[0] != 0x01 || file[1] != kEscape) {
        return std::nullopt;
    }
    ReadBack back;
    // A file cut inside its start has no records; its missing bytes read as 0.
    std::copy_n(file.begin(), std::min(file.size(), back.start.size()), back.start.begin());
    const bool runLength = back.start[2] >= 2;

    size_t at = back.start.size();
    // The run state lives outside the record loop because a run may begin in one body and go on in
    // the next, as DensePut produces. Framing bytes in between don't use up copies.
    uint32_t runCount = 0;
    uint8_t runByte = 0;
    while (at < file.size()) {
        // Framing, straight from the file.
        uint16_t length = file[at++];
        ReadBack::Rec rec;
        if (length == kEscape) {
            if (at + 2 > file.size()) {
                return std::nullopt;
            }
            length = static_cast<uint16_t>(file[at] | file[at + 1] << 8);
            // Only an escape that the length did not need is noted, so that writing the record
            // again gives the same framing: FF 05 00 is noted as Escape, while FF 2C 01 (300) is
            // Auto, which yields the long form anyway.
            rec.framing = length < kEscape ? Framing::Escape : Framing::Auto;
            at += 2;
        }
        if (at >= file.size()) {
            return std::nullopt;
        }
        rec.type = file[at++];
        // The body, one data byte after another as the reader decodes them.
        rec.body.reserve(length);
        // Pending copies are used up before any new byte is read from the file. A record of length
        // 0 skips this loop and leaves a pending run untouched.
        while (rec.body.size() < length) {
            if (runCount != 0) {
                --runCount;
                rec.body.push_back(runByte);
                continue;
            }
            if (at >= file.size()) {
                return std::nullopt;
            }
            runByte = file[at++];
            if (runLength && runByte == kEscape) {
                if (at + 2 > file.size()) {
                    return std::nullopt;
                }
                const uint8_t n = file[at];
                // One copy is subtracted because the push below delivers it at once: FF 03 41
                // leaves 2 pending, and a count byte of 0 leaves 65,535.
                runCount = (n == 0 ? kZeroCountRun : n) - 1;
                runByte = file[at + 1];
                at += 2;
                ++back.runCodes;
            }
            rec.body.push_back(runByte);
        }
        back.records.push_back(std::move(rec));
    }
    return back;
}

// Decodes a whole drawing and writes its records again with the dense coder, keeping record types,
// order, data and framing choice. Returns nothing if ReadRecords can't read the file.
std::optional<std::vector<uint8_t>> RecodeDense(std::span<const uint8_t> file) {
    const std::optional<ReadBack> back = ReadRecords(file);
    if (!back) {
        return std::nullopt;
    }
    // BeginDense needs version 2 or later, so a file of a lower version comes out marked as 2.
    Drawing d = BeginDense(std::max<uint8_t>(back->start[2], 2));
    // The first three bytes stay as BeginDense wrote them, because the version may just have been
    // raised; the rest of the start is carried over.
    std::copy(back->start.begin() + 3, back->start.end(), d.bytes.begin() + 3);
    for (const ReadBack::Rec &rec : back->records) {
        Record(d, rec.type, rec.body, rec.framing);
    }
    return std::move(d.bytes);
}

// Codes one body on its own, so no run crosses into another record. Unlike the dense coder, it
// leaves a pair of equal bytes as literals, which is a byte shorter than a code.
std::vector<uint8_t> RunLengthEncode(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(data.size());
    size_t i = 0;
    while (i < data.size()) {
        const uint8_t b = data[i];
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == b) {
            ++run;
        }
        i += run;
        // A literal 0xFF would read as an escape, so 0xFF always goes into run codes; other
        // bytes do only from three copies on, where the code is no longer than the bytes.
        while (run >= 3 || (b == kEscape && run > 0)) {
            // Pieces of at most 255 keep the count byte from becoming 0. For 257 copies of 41 this
            // gives FF FF 41, and the two left over follow as literals.
            const size_t piece = std::min(run, kMaxRunPiece);
            out.push_back(kEscape);
            out.push_back(static_cast<uint8_t>(piece));
            out.push_back(b);
            run -= piece;
        }
        // At most two copies are left here, and none for 0xFF, so no bare escape can get into the
        // output.
        out.insert(out.end(), run, b);
    }
    return out;
}

// Expands one self-contained stretch of stored bytes. Where ReadRecords gives up on a cut escape,
// this returns what was decoded before it.
std::vector<uint8_t> RunLengthDecode(std::span<const uint8_t> stored) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < stored.size()) {
        const uint8_t b = stored[i];
        if (b != kEscape) {
            out.push_back(b);
            ++i;
            continue;
        }
        if (i + 2 >= stored.size()) {
            break; // an escape cut off before its count and byte
        }
        const uint8_t n = stored[i + 1];
        const size_t copies = n == 0 ? kZeroCountRun : n;
        out.insert(out.end(), copies, stored[i + 2]);
        i += 3;
    }
    return out;
}

// Each appender returns the body itself, so that calls can be chained in the order of the fields.
Body &Body::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}

Body &Body::i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }

Body &Body::u16(uint16_t v) { return u8(LowByte(v)).u8(HighByte(v)); }

// The cast keeps the two's complement bits: -2 is stored as FE FF.
Body &Body::i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }

Body &Body::u32(uint32_t v) {
    // The low half goes first, so 0x11223344 is stored as 44 33 22 11.
    return u16(static_cast<uint16_t>(v & 0xFFFFu)).u16(static_cast<uint16_t>(v >> 16));
}

Body &Body::point(int16_t x, int16_t y) { return i16(x).i16(y); }

Body &Body::raw(std::span<const uint8_t> data) {
    // The data must not point into this body's own bytes, since the insertion may move them. No
    // length is written; the caller has to record it where the format needs one.
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

Body &Body::text(std::string_view chars) { return raw(AsBytes(chars)); }

Body &Body::zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
}

std::vector<uint8_t> BackgroundColour(uint8_t r, uint8_t g, uint8_t b, uint8_t unusedByte) {
    return {r, g, b, unusedByte};
}

std::vector<uint8_t> Extent(int16_t x, int16_t y, int16_t width, int16_t height) {
    // Each 32-bit number holds its first value in the low half, so little-endian 16-bit
    // halves in order give the same bytes.
    Body body;
    body.i16(x).i16(y).i16(width).i16(height);
    return std::move(body.bytes);
}

std::vector<uint8_t> ExtentSize(int16_t width, int16_t height) {
    Body body;
    body.i16(width).i16(height);
    return std::move(body.bytes);
}

std::vector<uint8_t> ObjectVersion(uint16_t version) {
    Body body;
    body.u16(version);
    return std::move(body.bytes);
}

// The body is empty, so the record consists of its framing alone.
std::vector<uint8_t> EndOfDrawing() { return {}; }

std::vector<uint8_t> Object(const ObjectHeader &header, std::span<const uint8_t> kindSection,
                            std::optional<TrailingA> trailingA, bool groupB, bool groupC) {
    assert(kindSection.size() <= KindSectionSize && "a kind section holds 21 bytes");
    // No flag in the body tells which trailing groups are there; only its length shows it. A group
    // written without the one before it would land at the wrong offset.
    assert((!groupB || trailingA) && "trailing group B follows group A");
    assert((!groupC || groupB) && "trailing group C follows group B");

    Body body;
    body.bytes.reserve(ObjectHeaderSize + KindSectionSize + TrailingGroupASize +
                       TrailingGroupBSize + TrailingGroupCSize);
    body.i8(header.kind)
        .u8(header.style)
        .i16(header.shiftX)
        .i16(header.shiftY)
        .i16(header.x1)
        .i16(header.y1)
        .i16(header.x2)
        .i16(header.y2)
        .i16(header.angle)
        .i16(header.widthChange)
        .i16(header.heightChange)
        .u8(header.r)
        .u8(header.g)
        .u8(header.b)
        .u8(0)   // offset 23, not used
        .u16(0)  // offset 24, not used
        .u32(0)  // offset 26, not used
        .u32(0); // offset 30, not used
    assert(body.bytes.size() == ObjectHeaderSize);

    // Sections shorter than 21 bytes are filled up with zeros, so that group A starts at offset 55
    // for every kind: a LineSection of 11 bytes gets 10 more. The subtraction is unsigned and
    // relies on the size assertion above.
    body.raw(kindSection).zeros(KindSectionSize - kindSection.size());

    // Group A takes 13 bytes, with the pen width at offset 60 and the two shifts at 64 and 66, so
    // group B starts at offset 68.
    if (trailingA) {
        body.u8(0)  // offset 55, not used
            .u32(0) // offset 56, not used
            .i16(trailingA->penWidth)
            .u8(0) // offsets 62 and 63, not used
            .u8(0)
            .i16(trailingA->rotShiftX)
            .i16(trailingA->rotShiftY);
    }
    if (groupB) {
        body.zeros(TrailingGroupBSize);
    }
    if (groupC) {
        body.zeros(TrailingGroupCSize);
    }
    return std::move(body.bytes);
}

std::vector<uint8_t> FourPointSection(const FillData &fill, Point p1, Point p2, Point p3,
                                      Point p4) {
    Body body;
    AppendFill(body, fill);
    // Five bytes of fill and four points of four bytes fill the 21 bytes of a kind section
    // exactly.
    body.point(p1.x, p1.y).point(p2.x, p2.y).point(p3.x, p3.y).point(p4.x, p4.y);
    return std::move(body.bytes);
}

std::vector<uint8_t> PolySection(const FillData &fill, int16_t stringsLeftCount) {
    Body body;
    AppendFill(body, fill);
    // The count lies at offset 7 of the section, behind the fill and two zero bytes.
    body.u16(0).i16(stringsLeftCount);
    return std::move(body.bytes);
}

std::vector<uint8_t> SpanSection(uint16_t objectCount) {
    Body body;
    body.u32(0).u16(objectCount);
    return std::move(body.bytes);
}

std::vector<uint8_t> TwoPointSection(const FillData &fill, Point p1, Point p2,
                                     std::optional<int16_t> cornerLimit) {
    Body body;
    AppendFill(body, fill);
    body.point(p1.x, p1.y).point(p2.x, p2.y);
    // Left out, the section ends after 13 bytes. Object then pads with zeros, so within an object
    // a missing limit and a limit of 0 give the same bytes.
    if (cornerLimit) {
        body.i16(*cornerLimit);
    }
    return std::move(body.bytes);
}

std::vector<uint8_t> TextStringSection(uint8_t fontId, int16_t length, int16_t height,
                                       int16_t width, int16_t x, int16_t y, uint8_t alignmentByte) {
    Body body;
    // The zero fields hold the others at their offsets: the font id at 2, the point at 11 and the
    // alignment byte at 17, for 18 bytes in all.
    body.u16(0).u8(fontId).i16(length).i16(height).i16(width).u16(0).point(x, y).u16(0).u8(
        alignmentByte);
    return std::move(body.bytes);
}

std::vector<uint8_t> LineSection(Point p1, Point p2) {
    Body body;
    // This section has no fill in front, so its points start at offset 0.
    body.point(p1.x, p1.y).point(p2.x, p2.y).zeros(3);
    return std::move(body.bytes);
}

std::vector<uint8_t> ThreePointSection(const FillData &fill, Point p1, Point p2, Point p3) {
    Body body;
    AppendFill(body, fill);
    body.point(p1.x, p1.y).point(p2.x, p2.y).point(p3.x, p3.y);
    return std::move(body.bytes);
}

std::vector<uint8_t> GroupSection(const FillData &fill, uint16_t memberCount) {
    Body body;
    AppendFill(body, fill);
    // The member count sits at offset 9, after five bytes of fill and four zero bytes.
    body.u32(0).u16(memberCount);
    return std::move(body.bytes);
}

std::vector<uint8_t> TextBlockSection(int16_t originX, int16_t originY, bool version5Extra) {
    Body body;
    body.u16(0).u16(0).point(originX, originY);
    // The extra bytes lengthen the section from 8 to 14 bytes. Inside Object the padding writes
    // the same zeros, so there the flag makes no difference.
    if (version5Extra) {
        body.zeros(6);
    }
    return std::move(body.bytes);
}

// Each point takes four bytes and no count is stored, so one record holds at most 16,383 points
// (65,532 bytes).
std::vector<uint8_t> PointData(std::span<const Point> points) {
    Body body;
    body.bytes.reserve(4 * points.size());
    for (const Point &p : points) {
        body.point(p.x, p.y);
    }
    return std::move(body.bytes);
}

std::array<uint8_t, 32> PaddedFaceName(std::string_view name) {
    assert(name.size() <= 32 && "a face name field holds 32 bytes");
    // The field starts out all zero, so a shorter name is padded with zeros, while a name of 32
    // characters fills it with no terminator.
    std::array<uint8_t, 32> field{};
    std::copy_n(AsBytes(name).begin(), std::min<size_t>(name.size(), field.size()), field.begin());
    return field;
}

std::vector<uint8_t> FontEntry(uint8_t id, const FontDesc &desc) {
    Body body;
    // The fields before the face name take 19 bytes: the id, five 16-bit numbers and eight single
    // bytes.
    body.u8(id)
        .i16(desc.height)
        .i16(desc.width)
        .i16(desc.escapement)
        .i16(desc.orientation)
        .i16(desc.weight)
        .u8(desc.italic)
        .u8(desc.underline)
        .u8(desc.strikeOut)
        .u8(desc.charSet)
        .u8(desc.outPrecision)
        .u8(desc.clipPrecision)
        .u8(desc.quality)
        .u8(desc.pitchAndFamily)
        .raw(desc.faceName);
    return std::move(body.bytes);
}

std::vector<uint8_t> TextHeader(uint8_t verticalCode, uint8_t fontId, uint8_t styleFlags,
                                int16_t height, int16_t stringCount) {
    Body body;
    body.u8(0)
        .u8(verticalCode)
        .u16(0)
        .u16(0)
        .u8(fontId)
        .u8(styleFlags)
        .u16(0)
        .i16(height)
        .i16(stringCount);
    return std::move(body.bytes);
}

SubRecord SubFont(uint8_t fontId, uint8_t styleFlags, int16_t height) {
    Body data;
    data.u8(fontId).u8(styleFlags).u16(0).i16(height);
    // The declared 6 has to match the bytes built above: two single bytes and two 16-bit numbers.
    return FrameSubRecord(TextSubFont, 6, data.bytes);
}

SubRecord SubString(int16_t dx, int16_t dy, int16_t count, std::string_view chars,
                    std::optional<uint16_t> declaredLength) {
    Body data;
    // The count is stored as given and chars is written whole, so the two may disagree; the
    // overload without a count keeps them equal.
    data.i16(dx).i16(dy).u32(0).u16(0).u16(0).i16(count).text(chars);
    // The 16-bit sum wraps like the reader's arithmetic does for odd counts.
    const auto length = declaredLength.value_or(static_cast<uint16_t>(14 + count));
    // The 14 covers the fixed fields before the characters. A count of 5 declares 19, and a count
    // of -20 wraps to 65,530.
    return FrameSubRecord(TextSubString, length, data.bytes);
}

SubRecord SubString(int16_t dx, int16_t dy, std::string_view chars) {
    assert(chars.size() <= 0x7FFF && "a string count is a signed 16-bit number");
    return SubString(dx, dy, static_cast<int16_t>(chars.size()), chars);
}

SubRecord SubAngle(int16_t angle) {
    Body data;
    data.i16(angle);
    return FrameSubRecord(TextSubAngle, 2, data.bytes);
}

SubRecord SubRaw(uint8_t type, uint16_t declaredLength, std::span<const uint8_t> data) {
    // The declared length is not compared with the data, so a sub-record can be built whose length
    // and content differ.
    return FrameSubRecord(type, declaredLength, data);
}

// Joins the sub-records back to back with no count or end mark; each one's own length field tells
// where the next begins.
std::vector<uint8_t> TextLine(std::span<const SubRecord> subRecords) {
    std::vector<uint8_t> body;
    for (const SubRecord &sub : subRecords) {
        body.insert(body.end(), sub.begin(), sub.end());
    }
    return body;
}

std::vector<uint8_t> TextLine(std::initializer_list<SubRecord> subRecords) {
    // The span views the list's own array, which lives until this call has returned its joined
    // copy.
    return TextLine(std::span<const SubRecord>(subRecords.begin(), subRecords.size()));
}

// Neither a terminator nor a length is added; the number of characters shows only in the record's
// framing.
std::vector<uint8_t> TextString(std::string_view chars) {
    const auto bytes = AsBytes(chars);
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> FaceName(std::span<const uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> FaceName(std::string_view name) { return TextString(name); }

} // namespace drawenc
