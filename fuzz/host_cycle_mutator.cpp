// host_cycle_mutator.cpp: a structure-aware mutator for the host-cycle target. Most random
// bytes never get past the file's start or frame nonsense, so beside libFuzzer's own byte
// mutations this one parses the drawing into records (type, length byte or escape, body
// decoded) and changes whole records, types, lengths and bodies while keeping them framed.
#include "host_cycle_input.h"

#include "drawing_encoder.h"

#include <cstring>
#include <random>
#include <vector>

// Supplied by libFuzzer: mutates the buffer in place, may grow it up to maxSize, and returns the
// new size.
extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

// One record without its stored length. The length follows from body when the record is written,
// so a mutation can resize the body freely and the framing still holds.
struct Rec {
    uint8_t type;
    std::vector<uint8_t> body; // decoded
};

// The input in file order. Bytes that do not parse stay in tail, so they are carried along and not
// lost.
struct Parsed {
    std::vector<uint8_t> control;
    std::vector<uint8_t> start; // the file's first 9 bytes
    std::vector<Rec> records;
    std::vector<uint8_t> tail; // bytes after the last whole record
};

// The third byte of the file start selects the body encoding: 2 and above mean run-length, below
// that plain.
bool RunLength(const Parsed &p) { return p.start.size() > 2 && p.start[2] >= 2; }

// Splits the input; false when it has no room for the control block and the file start.
bool Parse(const uint8_t *data, size_t size, Parsed &p) {
    if (size < kControlBytes + 9) {
        return false;
    }
    p.control.assign(data, data + kControlBytes);
    const uint8_t *file = data + kControlBytes;
    const size_t n = size - kControlBytes;
    p.start.assign(file, file + 9);
    const bool rl = RunLength(p);
    size_t at = 9;
    while (at < n) {
        size_t begin = at;
        size_t length = file[at++];
        // A length byte of 255 is an escape: the next two bytes hold the length, low byte first,
        // so FF 00 01 means 256.
        if (length == 255) {
            if (at + 2 > n) {
                at = begin;
                break;
            }
            length = file[at] | (file[at + 1] << 8);
            at += 2;
        }
        // There is a length but no type byte. Going back to begin puts the whole partial record
        // into the tail.
        if (at >= n) {
            at = begin;
            break;
        }
        Rec rec{file[at++], {}};
        // The body's stored bytes, decoded up to the length; a run that would cross into
        // the next record ends the parse there.
        bool whole = true;
        // The length counts decoded bytes, so a run-length body can take fewer bytes in the file
        // than its length says.
        while (rec.body.size() < length) {
            if (at >= n) {
                whole = false;
                break;
            }
            uint8_t b = file[at++];
            // FF 03 41 decodes to three bytes of 0x41. A count byte of 0 means 65,536, which is
            // more than the largest possible length of 65,535, so such a run ends the parse.
            if (rl && b == 0xFF) {
                if (at + 2 > n) {
                    whole = false;
                    break;
                }
                size_t count = file[at] == 0 ? 65536 : file[at];
                uint8_t value = file[at + 1];
                at += 2;
                if (rec.body.size() + count > length) {
                    whole = false;
                    break;
                }
                rec.body.insert(rec.body.end(), count, value);
            } else {
                rec.body.push_back(b);
            }
        }
        if (!whole) {
            at = begin;
            break;
        }
        p.records.push_back(std::move(rec));
    }
    p.tail.assign(file + at, file + n);
    return true;
}

// Joins the parts in file order. The control block, file start and tail are copied as they are,
// while the records go through the encoder again.
std::vector<uint8_t> Serialise(const Parsed &p) {
    std::vector<uint8_t> out = p.control;
    out.insert(out.end(), p.start.begin(), p.start.end());
    drawenc::Drawing d;
    // Read from the start bytes as they are now, so after a switch between plain and run-length
    // the records are encoded to match.
    d.runLength = RunLength(p);
    for (const Rec &r : p.records) {
        drawenc::Record(d, r.type, r.body);
    }
    out.insert(out.end(), d.bytes.begin(), d.bytes.end());
    out.insert(out.end(), p.tail.begin(), p.tail.end());
    return out;
}

// The elements of both tables are one byte wide, so sizeof gives the number of entries that pick
// needs.
constexpr uint8_t kTypes[] = {1, 2, 4, 5, 6, 7, 8, 14, 17, 20, 21, 27, 31, 33, 34, 254, 255, 0, 3};
constexpr int8_t kKinds[] = {0,  1,  2,  3,  5,  6,  8,  9,  10, 11, 13, 14, 15, 16, 17,
                             18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 4,  -1, 30};

// A new record that the filter reads in full.
Rec MakeRecord(std::mt19937 &rng) {
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    drawenc::ObjectHeader h;
    h.kind = kKinds[pick(sizeof kKinds)];
    h.style = static_cast<uint8_t>(rng());
    h.shiftX = static_cast<int16_t>(pick(3) == 0 ? rng() : 0);
    h.x2 = static_cast<int16_t>(rng() % 1000);
    h.y2 = static_cast<int16_t>(rng() % 1000);
    h.angle = static_cast<int16_t>(pick(2) == 0 ? 900 : 0);
    h.widthChange = static_cast<int16_t>(pick(3) == 0 ? 100 : 0);
    drawenc::FillData fill{static_cast<uint8_t>(rng()), 1, 2, 3, 0};
    std::vector<uint8_t> section;
    switch (pick(10)) {
    case 0:
        section = drawenc::GroupSection(fill, static_cast<uint16_t>(pick(4)));
        // The kind drawn above is replaced by one of the four used with a group section. The span
        // and text string cases also set their own kind, while the last two cases keep the drawn
        // one.
        h.kind = static_cast<int8_t>(std::vector<int8_t>{17, 20, 27, 28}[pick(4)]);
        break;
    case 1:
        section = drawenc::SpanSection(static_cast<uint16_t>(pick(4)));
        h.kind = 2;
        break;
    case 2: {
        std::vector<drawenc::Point> points(pick(200));
        return {drawenc::RecPointData, drawenc::PointData(points)};
    }
    case 3: {
        drawenc::FontDesc font;
        font.faceName = drawenc::PaddedFaceName("Face Name");
        return {drawenc::RecFontEntry, drawenc::FontEntry(static_cast<uint8_t>(pick(20)), font)};
    }
    case 4:
        return {drawenc::RecTextHeader,
                drawenc::TextHeader(static_cast<uint8_t>(pick(20)), static_cast<uint8_t>(pick(4)),
                                    static_cast<uint8_t>(rng()), 12,
                                    static_cast<int16_t>(pick(3)))};
    case 5: {
        std::vector<drawenc::SubRecord> subs;
        // The count is drawn once, giving 0 to 3 sub-records.
        for (uint32_t i = pick(4); i > 0; --i) {
            switch (pick(4)) {
            case 0:
                subs.push_back(drawenc::SubFont(static_cast<uint8_t>(pick(4)), 1, 10));
                break;
            case 1:
                subs.push_back(drawenc::SubString(1, 2, "text"));
                break;
            case 2:
                subs.push_back(drawenc::SubAngle(450));
                break;
            default:
                // The count is passed separately from the text, so it can be anything from 0 to
                // 599 beside the two characters given.
                subs.push_back(drawenc::SubString(0, 0, static_cast<int16_t>(pick(600)), "ab",
                                                  static_cast<uint16_t>(rng())));
                break;
            }
        }
        return {drawenc::RecTextLine, drawenc::TextLine(subs)};
    }
    case 6:
        return {drawenc::RecTextString, drawenc::TextString(std::string(pick(600), 'x'))};
    case 7:
        section = drawenc::TextStringSection(static_cast<uint8_t>(pick(4)), 3, 12, 0, 1, 2,
                                             static_cast<uint8_t>(rng()));
        h.kind = 5;
        break;
    case 8:
        section = drawenc::FourPointSection(fill, {1, 2}, {3, 4}, {5, 6}, {7, 8});
        break;
    default:
        section = drawenc::TwoPointSection(fill, {0, 0}, {300, 600}, int16_t{50});
        break;
    }
    std::optional<drawenc::TrailingA> trailing;
    if (pick(2) == 0) {
        trailing = drawenc::TrailingA{3, static_cast<int16_t>(pick(2) * 5), 7};
    }
    return {drawenc::RecObject, drawenc::Object(h, section, trailing, pick(4) == 0, pick(8) == 0)};
}

size_t ByteMutate(uint8_t *data, size_t size, size_t maxSize) {
    return LLVMFuzzerMutate(data, size, maxSize);
}

} // namespace

// Applies one structured change per call and returns the new size, which never exceeds maxSize.
// Inputs that cannot be parsed, and results that do not fit, go to the byte mutator instead.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Parsed p;
    // One call in four takes the plain byte mutation even for input that would parse, so broken
    // framing keeps being tried too.
    if (pick(4) == 0 || !Parse(data, size, p)) {
        return ByteMutate(data, size, maxSize);
    }
    auto index = [&]() { return pick(static_cast<uint32_t>(p.records.size())); };
    // Without records the only choice is to insert one. This also keeps index() from taking a
    // remainder by zero in the other cases.
    switch (p.records.empty() ? 5 : pick(11)) {
    case 0: { // the bytes of one body, with its length following them
        Rec &r = p.records[index()];
        size_t was = r.body.size();
        // The body is enlarged first to give the mutator room to grow it: 10 bytes get a buffer of
        // 28, an empty body one of 10. The second resize cuts it to the size returned.
        r.body.resize(std::max<size_t>(was, 1) * 2 + 8);
        size_t now = LLVMFuzzerMutate(r.body.data(), was, r.body.size());
        r.body.resize(now);
        break;
    }
    case 1:
        p.records[index()].type = kTypes[pick(sizeof kTypes)];
        break;
    case 2: {
        size_t i = index();
        Rec copy = p.records[i];
        p.records.insert(p.records.begin() + static_cast<std::ptrdiff_t>(i), copy);
        break;
    }
    case 3:
        p.records.erase(p.records.begin() + static_cast<std::ptrdiff_t>(index()));
        break;
    case 4:
        // Both draws may name the same record, and then nothing changes.
        std::swap(p.records[index()], p.records[index()]);
        break;
    case 5:
    case 6: {
        // The index names an existing record, so the new one goes before it and never after the
        // last.
        size_t at = p.records.empty() ? 0 : index();
        p.records.insert(p.records.begin() + static_cast<std::ptrdiff_t>(at), MakeRecord(rng));
        break;
    }
    case 7: { // an object's kind
        Rec &r = p.records[index()];
        // The first body byte of an object is its kind, so other types and empty bodies are left
        // alone.
        if (r.type == drawenc::RecObject && !r.body.empty()) {
            r.body[0] = static_cast<uint8_t>(kKinds[pick(sizeof kKinds)]);
        }
        break;
    }
    case 8: // the host's script
        p.control[pick(kControlBytes)] = static_cast<uint8_t>(rng());
        break;
    case 9: // plain or run-length
        // Serialise sees the new value and encodes the records again, but the tail bytes keep
        // their old form.
        p.start[2] = RunLength(p) ? 1 : 2;
        break;
    default: { // a long body: lengths from 32,768 on need the escape
        Rec &r = p.records[index()];
        // The new size is 32,768 to 36,863 bytes. The random value fills only the added bytes, and
        // a longer body is cut.
        r.body.resize(32768 + pick(4096), static_cast<uint8_t>(rng()));
        break;
    }
    }
    std::vector<uint8_t> out = Serialise(p);
    // The result was built in its own buffer, so data still holds the original input for the byte
    // mutation.
    if (out.size() > maxSize) {
        return ByteMutate(data, size, maxSize);
    }
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
