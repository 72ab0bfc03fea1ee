// win_host.cpp: a plain Windows host that loads drawfilter.dll at run time and drives it.
//
// It finds the twenty entry points by name and by ordinal, fills the entry table,
// and reads a drawing from a real file through the DLL, checking what comes back.
#include <drawfilter/drawfilter.h>

#include "drawing_encoder.h"
#include "sample_drawing.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

// Counts the result and carries on, so one run reports each failure; the exit code of main comes
// from the failed counter alone. Only failures are printed.
void Check(bool ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what);
    }
}

// ---- The entry points, found by name ----
const char *const kNames[20] = {
    "VwAllocProc",      "VwDoSpecial",        "VwFreeProc",      "VwGetData",     "VwGetInfo",
    "VwGetRtns",        "VwGetSectionData",   "VwLocalDown",     "VwLocalUp",     "VwSetData",
    "VwSetSectionData", "VwSetSoRtn",         "VwSetUser",       "VwStreamClose", "VwStreamOpen",
    "VwStreamRead",     "VwStreamReadRecord", "VwStreamSection", "VwStreamSeek",  "VwStreamTell"};

// Runs parallel to kNames: entries[i] is the address of kNames[i]. The first loop of main fills
// it, so Get must not be called before that loop.
FARPROC entries[20];

// Looks the name up in kNames and casts the matching entry to the caller's type. Nothing compares
// Fn with the real signature or calling convention, so each use must spell out VW_CDECL and the
// exact parameters. An unknown name gives nullptr.
template <typename Fn> Fn Get(const char *name) {
    for (int i = 0; i < 20; ++i) {
        if (std::strcmp(kNames[i], name) == 0) {
            return reinterpret_cast<Fn>(reinterpret_cast<void *>(entries[i]));
        }
    }
    return nullptr;
}

// ---- A host file over a Windows file handle ----
struct FileHost {
    // Must stay the first member: the DLL only gets the address of row, and the callbacks cast
    // that address back to FileHost to reach the handle.
    VwHostFile row;
    HANDLE handle;
    int reads;
};

// Returns 0 for success and 1 for failure. At the end of the file ReadFile succeeds with no bytes,
// so the caller sees 0 together with a delivered count of 0.
int32_t VW_CDECL FileRead(VwHostFile *file, void *dest, uint32_t count, uint32_t *delivered) {
    FileHost *self = reinterpret_cast<FileHost *>(file);
    ++self->reads;
    // ReadFile wants a DWORD pointer, a different type from uint32_t, so the count goes through a
    // local. It starts at 0 so that delivered gets a definite value.
    DWORD got = 0;
    BOOL ok = ReadFile(self->handle, dest, count, &got, nullptr);
    *delivered = got;
    return ok ? 0 : 1;
}

int32_t VW_CDECL FileSeek(VwHostFile *file, uint16_t whence, int32_t offset) {
    FileHost *self = reinterpret_cast<FileHost *>(file);
    // A whence of 2 counts from the end, so an offset of -4 lands four bytes before it; other
    // values count from the start.
    DWORD method = whence == 2 ? FILE_END : FILE_BEGIN;
    return SetFilePointer(self->handle, offset, nullptr, method) == INVALID_SET_FILE_POINTER ? 1
                                                                                             : 0;
}

int32_t VW_CDECL FileTell(VwHostFile *file, uint32_t *position) {
    FileHost *self = reinterpret_cast<FileHost *>(file);
    // A move of zero bytes from the current position changes nothing and returns where the file
    // pointer stands.
    DWORD at = SetFilePointer(self->handle, 0, nullptr, FILE_CURRENT);
    *position = at;
    return at == INVALID_SET_FILE_POINTER ? 1 : 0;
}

// ---- A host that records every routine call as a line ----
std::vector<std::string> lines;
// What OnBreak answers for breaks other than the end of the drawing. With 0 a single VwStreamRead
// runs through to the end; with 1 it returns after each object. It is global, so it applies to
// every instance whose break routine is OnBreak.
int16_t breakAnswerForObjects = 0;
// Overwritten by each draw or state item, so these two hold the user values that came with the
// latest one.
uint32_t seenUser1 = 0;
uint32_t seenUser2 = 0;

// Two lowercase digits per byte in memory order, so 16-bit fields appear low byte first: the value
// 10 reads 0a00. A size of 0 gives an empty string.
std::string HexOf(const void *payload, uint16_t size) {
    std::string out;
    // Two digits and the terminator need three bytes.
    char pair[4];
    for (uint16_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<const uint8_t *>(payload)[i]);
        out += pair;
    }
    return out;
}

// Builds the line that the expected lists are compared with: kind, code in four hex digits, size
// in decimal, then the payload. Code 0x0107 with a two-byte payload of 1 gives "state 0107 2
// 0100". A null payload is written as "null" and its size is not used to read anything.
void Item(const char *kind, uint16_t code, uint16_t size, const void *payload, uint32_t user1,
          uint32_t user2) {
    char head[32];
    std::snprintf(head, sizeof head, "%s %04x %u ", kind, code, size);
    lines.push_back(head + (payload == nullptr ? std::string("null") : HexOf(payload, size)));
    seenUser1 = user1;
    seenUser2 = user2;
}

int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t, uint32_t, uint32_t) {
    lines.push_back("break " + std::to_string(kind));
    return kind == SoBreakDrawingEnd ? 1 : breakAnswerForObjects;
}

// Looks at the last line only. The empty test comes first because back() on an empty vector is
// undefined, and lines is empty right after main clears it.
bool EndedDrawing() {
    return !lines.empty() && lines.back() == "break " + std::to_string(SoBreakDrawingEnd);
}
void VW_CDECL OnSection(uint16_t kind, uint32_t, uint32_t) {
    lines.push_back("section " + std::to_string(kind));
}
void VW_CDECL OnHeader(const void *header, uint32_t, uint32_t) {
    // This routine gets no size, so the length comes from the header type; the DLL and this
    // program must agree on its layout.
    lines.push_back("header " + HexOf(header, sizeof(VwDrawingHeader)));
}
void VW_CDECL OnDraw(uint16_t code, uint16_t size, const void *payload, uint32_t u1, uint32_t u2) {
    Item("draw", code, size, payload, u1, u2);
}
void VW_CDECL OnState(uint16_t code, uint16_t size, const void *payload, uint32_t u1, uint32_t u2) {
    Item("state", code, size, payload, u1, u2);
}

// One line object with few fields set, so each can be found in the items main expects: style 2 and
// red 0xFF in the pen item, shiftX 10 as 0a00 in the transform items, and the two end points in
// the draw item.
std::vector<uint8_t> SmallDrawing() {
    using namespace drawenc;
    Drawing d = Begin(2);
    Record(d, RecBackgroundColour, BackgroundColour(0x10, 0x20, 0x30));
    Record(d, RecExtent, Extent(10, 20, 100, 50));
    ObjectHeader h;
    h.kind = 6;
    h.style = 2;
    h.shiftX = 10;
    h.x2 = 100;
    h.y2 = 100;
    h.r = 0xFF;
    Record(d, RecObject, Object(h, LineSection({1, 2}, {3, 4})));
    Record(d, RecEndOfDrawing, EndOfDrawing());
    return d.bytes;
}

} // namespace

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "drawfilter.dll";
    // LoadLibraryA also runs the DLL's own start-up code and loads what it depends on, so a
    // missing dependency fails here too.
    HMODULE dll = LoadLibraryA(path);
    Check(dll != nullptr, "LoadLibrary");
    if (dll == nullptr) {
        std::printf("0 passed, 1 failed\n");
        return 1;
    }

    // Every name is exported, at the ordinal its alphabetical place gives.
    for (int i = 0; i < 20; ++i) {
        entries[i] = GetProcAddress(dll, kNames[i]);
        // MAKEINTRESOURCEA passes a number in place of a name. Ordinals start at 1, so VwGetInfo
        // at index 4 must be ordinal 5. Inserting a name in kNames shifts the ordinals expected of
        // all names after it.
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
        std::string what =
            std::string("export ") + kNames[i] + " at ordinal " + std::to_string(i + 1);
        Check(entries[i] != nullptr && entries[i] == byOrdinal, what.c_str());
    }
    Check(GetProcAddress(dll, MAKEINTRESOURCEA(21)) == nullptr, "no ordinal 21");

    // The entry table: 18 entries whatever the capacity, the 19th only with room.
    auto getRtns = Get<void(VW_CDECL *)(VwEntry *, uint16_t)>("VwGetRtns");
    // One slot more than the 19 that are ever asked for, so that a write past the end hits a
    // sentinel instead of other stack data.
    VwEntry table[20];
    // A recognisable value that is only compared and never called. It differs from nullptr because
    // entries 15 and 16 are expected to be null, and an untouched slot must not pass for one of
    // them.
    VwEntry sentinel = reinterpret_cast<VwEntry>(static_cast<uintptr_t>(0x1234));
    for (VwEntry &e : table) {
        e = sentinel;
    }
    getRtns(table, 18);
    const char *const order[18] = {
        "VwStreamOpen", "VwStreamSection", "VwStreamRead",      "VwStreamTell", "VwStreamSeek",
        "VwGetInfo",    "VwGetData",       "VwSetData",         "VwLocalUp",    "VwLocalDown",
        "VwAllocProc",  "VwFreeProc",      "VwSetUser",         "VwSetSoRtn",   "VwStreamClose",
        nullptr,        nullptr,           "VwStreamReadRecord"};
    bool tableOk = true;
    for (int i = 0; i < 18; ++i) {
        VwEntry want = order[i] == nullptr ? nullptr : Get<VwEntry>(order[i]);
        tableOk = tableOk && table[i] == want;
    }
    Check(tableOk, "entries 0 to 17");
    Check(table[18] == sentinel, "capacity 18 leaves entry 18");
    // Reuses the table: slot 18 still holds the sentinel checked just before, so finding
    // VwDoSpecial there proves that this call wrote it.
    getRtns(table, 19);
    Check(table[18] == Get<VwEntry>("VwDoSpecial"), "capacity 19 writes VwDoSpecial");
    Check(table[19] == sentinel, "nothing past entry 18");

    // Information.
    auto getInfo = Get<int32_t(VW_CDECL *)(void *, uint16_t)>("VwGetInfo");
    uint8_t answer[16];
    std::memset(answer, 0xAA, sizeof answer);
    // Numbers come back low byte first: 0xD0 + 0x01 * 256 = 464. The third byte still being 0xAA
    // shows that only two bytes were written.
    Check(getInfo(answer, 1) == 1 && answer[0] == 0xD0 && answer[1] == 0x01 && answer[2] == 0xAA,
          "info 1 is 464");
    Check(getInfo(answer, 2) == 1 && answer[0] == 0xCC && answer[1] == 0x0A, "info 2 is 2764");
    // Filled again because the calls above have overwritten the first bytes, and the next check
    // relies on 0xAA to see that nothing was written.
    std::memset(answer, 0xAA, sizeof answer);
    Check(getInfo(answer, 13) == 0 && answer[0] == 0xAA, "info 13 writes nothing");
    // Checks the shape only, since the text varies: a terminator after 11 characters and a space
    // after the first three, as in "Jan 01 2000". The time below has 8 characters, as in
    // "12:34:56".
    Check(getInfo(answer, 8) == 1 && answer[11] == 0 && answer[3] == ' ', "info 8 is a date");
    Check(getInfo(answer, 9) == 1 && answer[8] == 0 && answer[2] == ':', "info 9 is a time");

    // A document read from a real file.
    std::vector<uint8_t> drawing = SmallDrawing();
    char tempDir[MAX_PATH];
    char tempFile[MAX_PATH];
    GetTempPathA(MAX_PATH, tempDir);
    // With a unique number of 0 this call also creates the file, empty, which is why CREATE_ALWAYS
    // is used to open it for writing.
    GetTempFileNameA(tempDir, "sgf", 0, tempFile);
    HANDLE out = CreateFileA(tempFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, drawing.data(), static_cast<DWORD>(drawing.size()), &written, nullptr);
    // The write handle has to be closed before the file is opened for reading: that open shares
    // reading only and would fail while a writer is still there.
    CloseHandle(out);
    // The stream is given the address of host.row, so host has to stay in place until VwLocalDown
    // hands that address back.
    FileHost host{
        {nullptr, &FileRead, nullptr, &FileSeek, &FileTell},
        CreateFileA(tempFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
        0};

    auto allocProc = Get<VwInstance *(VW_CDECL *)(void)>("VwAllocProc");
    auto freeProc = Get<void(VW_CDECL *)(VwInstance *)>("VwFreeProc");
    auto localUp = Get<void(VW_CDECL *)(VwHostFile *, VwInputStream **, VwInstance *)>("VwLocalUp");
    auto localDown = Get<void(VW_CDECL *)(VwInputStream *, VwHostFile **)>("VwLocalDown");
    auto setSoRtn = Get<void(VW_CDECL *)(int16_t, VwRoutine, VwInstance *)>("VwSetSoRtn");
    auto setUser = Get<void(VW_CDECL *)(uint32_t, uint32_t, VwInstance *)>("VwSetUser");
    auto open =
        Get<int16_t(VW_CDECL *)(VwInputStream *, uint16_t, const void *, void *, VwInstance *)>(
            "VwStreamOpen");
    auto section = Get<int16_t(VW_CDECL *)(VwInputStream *, VwInstance *)>("VwStreamSection");
    auto read = Get<int16_t(VW_CDECL *)(VwInputStream *, VwInstance *)>("VwStreamRead");
    auto tell = Get<int16_t(VW_CDECL *)(VwInputStream *, uint32_t *)>("VwStreamTell");
    auto seek = Get<int16_t(VW_CDECL *)(VwInputStream *, const uint32_t *)>("VwStreamSeek");
    auto getData = Get<void(VW_CDECL *)(void *, VwInstance *)>("VwGetData");
    auto setData = Get<void(VW_CDECL *)(const void *, VwInstance *)>("VwSetData");

    VwInstance *instance = allocProc();
    Check(instance != nullptr, "VwAllocProc");
    VwInputStream *stream = nullptr;
    // Installed before VwLocalUp: replaced by the do-nothing routine.
    setSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDraw), instance);
    localUp(&host.row, &stream, instance);
    Check(stream != nullptr, "VwLocalUp gives a stream");
    setSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&OnBreak), instance);
    setSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(&OnSection), instance);
    setSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&OnHeader), instance);
    setSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnState), instance);
    setUser(0x11223344u, 0x55667788u, instance);

    VwOpenInfo info;
    // A refused id must leave the stream and instance usable, as the next line opens the same pair
    // with the right id.
    Check(open(stream, 1516, nullptr, &info, instance) == -1, "open refuses id 1516");
    Check(open(stream, VW_FILE_TYPE_ID, nullptr, &info, instance) == 0, "open");
    Check(info.sectionKind == 6 && info.value3 == 3 &&
              std::strcmp(info.name, "Structured Graphics Format") == 0,
          "open information");
    section(stream, instance);
    uint32_t position = 0;
    tell(stream, &position);
    Check(position == 9, "the drawing starts at offset 9");
    uint8_t saved[VW_SAVE_DATA_SIZE];
    // Position and saved data are taken together, after the section start and before any record is
    // read. They only make sense as a pair, and the second pass restores both.
    getData(saved, instance);
    read(stream, instance);
    // The draw routine went in before VwLocalUp: no draw items; then installed.
    std::vector<std::string> firstPass = lines;
    Check(!firstPass.empty() && firstPass[0] == "section 6", "section kind first");
    setSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDraw), instance);
    // The section line was recorded before this point, so the second pass is compared from its
    // first state item on.
    lines.clear();
    setData(saved, instance);
    Check(seek(stream, &position) == 0, "seek back to the first record");
    read(stream, instance);
    // The first transform item has flags 4 for the shift in x, the second has flags 1 and follows
    // the line. The draw item lists the end points in reverse: (3, 4), then (1, 2). Both breaks
    // come from one read, because OnBreak answers 0 after the object.
    const std::vector<std::string> expected = {
        "state 0107 2 0100",
        "state 0101 12 0200000000000000ff000000",
        "state 0109 34 "
        "01000400000000000a00000000000000000000000000000000000000000000000000",
        "draw 0305 8 0300040001000200",
        "state 0109 34 "
        "01000100000000000a00000000000000000000000000000000000000000000000000",
        "break 10",
        "break 2"};
    bool same = lines == expected;
    Check(same, "items of the drawing");
    if (!same) {
        for (const std::string &line : lines) {
            std::printf("  got %s\n", line.c_str());
        }
    }
    // Checked before the sample drawings are read, since their items overwrite the seen values and
    // their instances get no VwSetUser call here.
    Check(seenUser1 == 0x11223344u && seenUser2 == 0x55667788u, "user values");

    // The sample drawing of the translation tests, slice by slice, through the DLL:
    // the same lines as on Linux.
    for (uint8_t version : {1, 2}) {
        std::vector<uint8_t> bytes = SampleDrawing(version);
        char sampleFile[MAX_PATH];
        GetTempFileNameA(tempDir, "smp", 0, sampleFile);
        HANDLE again =
            CreateFileA(sampleFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        WriteFile(again, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(again);
        FileHost sampleHost{{nullptr, &FileRead, nullptr, &FileSeek, &FileTell},
                            CreateFileA(sampleFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr),
                            0};
        VwInstance *sampleInstance = allocProc();
        VwInputStream *sampleStream = nullptr;
        // As with the first instance, this comes before the routines are installed, because
        // VwLocalUp replaces those already set.
        localUp(&sampleHost.row, &sampleStream, sampleInstance);
        setSoRtn(SoRtnBreak, reinterpret_cast<VwRoutine>(&OnBreak), sampleInstance);
        setSoRtn(SoRtnSectionKind, reinterpret_cast<VwRoutine>(&OnSection), sampleInstance);
        setSoRtn(SoRtnDrawingHeader, reinterpret_cast<VwRoutine>(&OnHeader), sampleInstance);
        setSoRtn(SoRtnDrawItem, reinterpret_cast<VwRoutine>(&OnDraw), sampleInstance);
        setSoRtn(SoRtnStateItem, reinterpret_cast<VwRoutine>(&OnState), sampleInstance);
        // Needed for the loop below as well as for the comparison: a "break 2" left from the
        // previous drawing would make EndedDrawing true and stop the loop before its first read.
        lines.clear();
        breakAnswerForObjects = 1;
        Check(open(sampleStream, VW_FILE_TYPE_ID, nullptr, &info, sampleInstance) == 0,
              "open the sample drawing");
        section(sampleStream, sampleInstance);
        // The sample takes 18 calls, one per object break, so the limit of 100 only matters if the
        // end break never arrives; the comparison then fails instead of the program hanging.
        for (int call = 0; call < 100 && !EndedDrawing(); ++call) {
            read(sampleStream, sampleInstance);
        }
        const std::vector<std::string> sampleExpected = SampleDrawingExpected(version);
        bool sampleSame = lines == sampleExpected;
        std::string what = "sample drawing, version " + std::to_string(version);
        Check(sampleSame, what.c_str());
        // Prints the first difference only, as one wrong item often shifts those after it. If one
        // list is merely a shorter copy of the other, nothing is printed here, but the check above
        // has already failed.
        for (size_t i = 0; !sampleSame && i < lines.size() && i < sampleExpected.size(); ++i) {
            if (lines[i] != sampleExpected[i]) {
                std::printf("  line %u: got %s\n  want %s\n", static_cast<unsigned>(i),
                            lines[i].c_str(), sampleExpected[i].c_str());
                break;
            }
        }
        VwHostFile *sampleBack = nullptr;
        localDown(sampleStream, &sampleBack);
        freeProc(sampleInstance);
        // The handle goes before the file: it was opened without delete sharing, so DeleteFileA
        // would fail while it is open.
        CloseHandle(sampleHost.handle);
        DeleteFileA(sampleFile);
    }

    VwHostFile *back = nullptr;
    localDown(stream, &back);
    Check(back == &host.row, "VwLocalDown gives the file back");
    freeProc(instance);
    // Freeing a null instance has to be harmless. There is no value to check; a crash here would
    // keep the summary from being printed.
    freeProc(nullptr);
    CloseHandle(host.handle);
    DeleteFileA(tempFile);
    // Comes after the last call into the DLL, since the addresses in entries and the function
    // pointers taken from them are invalid from here on.
    FreeLibrary(dll);

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
