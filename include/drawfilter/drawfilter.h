/* drawfilter.h: the public interface of the Structured Graphics Format filter. */
/*
 * A host viewer loads the filter, fills its entry table with VwGetRtns, and for
 * every open document:
 *
 *   VwAllocProc            a zero-filled instance
 *   VwLocalUp              wrap the host's file object in a buffered stream; this
 *                          also points every output routine slot at a do-nothing
 *                          routine, so it must come before any VwSetSoRtn
 *   VwSetSoRtn, VwSetUser  install the output routines and the two user values
 *   VwStreamOpen           recognise the file (file-type id 1517, bytes 0x01 0xFF)
 *   VwStreamSection        section kind 6 and the drawing header
 *   VwStreamRead ...       items, slice by slice, until the break routine stops it
 *   VwLocalDown            take the file object back
 *   VwFreeProc             free the instance
 *
 * Between two VwStreamRead calls the host may save a position (VwStreamTell and
 * VwGetData) and later return to it in the same instance (VwSetData and
 * VwStreamSeek).
 *
 * Every entry point, output routine and host file operation uses the cdecl
 * convention on 32-bit x86 (the platform's C convention elsewhere). An entry point
 * that takes the instance takes it as its last argument. The header compiles as C
 * and as C++.
 */
#ifndef DRAWFILTER_DRAWFILTER_H
#define DRAWFILTER_DRAWFILTER_H

#include <stdint.h>

#include "items.h" /* the item catalogue and the payload values */

#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER) || defined(__MINGW32__)
#define VW_CDECL __cdecl
#else
#define VW_CDECL __attribute__((cdecl))
#endif
#else
#define VW_CDECL
#endif

/* The twenty entry points are the library's only exports. */
#if defined(_WIN32)
#define VW_API
#elif defined(__GNUC__)
#define VW_API __attribute__((visibility("default")))
#else
#define VW_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types ---------------------------------------------------------------- */

typedef struct VwInstance VwInstance;       /* opaque to the host */
typedef struct VwInputStream VwInputStream; /* the stream handle is a VwInputStream* */
typedef void(VW_CDECL *VwEntry)(void);      /* an element of VwRtnTable */
typedef void(VW_CDECL *VwRoutine)(void);    /* a host output routine, stored untyped */
typedef struct VwHostFile VwHostFile;

/*
 * The host's file object. The filter calls read, seek and tell (entries 1, 3 and
 * 4 of the row), always with the object itself first, and uses nothing else of it.
 *   read:  fill dest with up to count (always 512) bytes that follow the file's
 *          current position, advance the position by the number delivered, store
 *          that number in *delivered and return 0; nonzero means failure.
 *   seek:  whence 0 from the start of the file, 2 from its end; 0 on success.
 *   tell:  the position in bytes from the start of the file; 0 on success.
 * The object must stand at the start of the file when VwLocalUp wraps it.
 * The row holds 32-bit entries on the 32-bit targets; on 64-bit targets they are
 * pointer-sized.
 */
typedef int32_t(VW_CDECL *VwHostReadFn)(VwHostFile *file, void *dest, uint32_t count,
                                        uint32_t *delivered);
typedef int32_t(VW_CDECL *VwHostSeekFn)(VwHostFile *file, uint16_t whence, int32_t offset);
typedef int32_t(VW_CDECL *VwHostTellFn)(VwHostFile *file, uint32_t *position);
struct VwHostFile {
    void *entry0;
    VwHostReadFn read;
    void *entry2;
    VwHostSeekFn seek;
    VwHostTellFn tell;
};

/*
 * Output routines, installed by id with VwSetSoRtn (cast to VwRoutine). The two
 * user values given to VwSetUser arrive as the last two arguments of every call.
 * They are 32 bits wide on every target: a 64-bit host passes a key to its own
 * context, not a pointer. Only the low 16 bits of code and size are defined; the
 * payload is lent for the duration of the call and later items reuse its memory.
 */
typedef int16_t(VW_CDECL *SoRtnBreakFn)(uint16_t kind, uint32_t info, uint32_t user1,
                                        uint32_t user2); /* id 13 */
typedef void(VW_CDECL *SoRtnSectionKindFn)(uint16_t kind, uint32_t user1,
                                           uint32_t user2); /* id 26 */
typedef void(VW_CDECL *SoRtnDrawingHeaderFn)(const void *header, uint32_t user1,
                                             uint32_t user2); /* id 51 */
typedef void(VW_CDECL *SoRtnDrawItemFn)(uint16_t code, uint16_t size, const void *payload,
                                        uint32_t user1, uint32_t user2); /* id 52 */
typedef void(VW_CDECL *SoRtnStateItemFn)(uint16_t code, uint16_t size, const void *payload,
                                         uint32_t user1, uint32_t user2); /* id 53 */

/* ---- Constants ------------------------------------------------------------ */

enum {
    VW_FILE_TYPE_ID = 1517,  /* the only file-type id VwStreamOpen accepts */
    VW_SECTION_KIND = 6,     /* announced through SoRtnSectionKind */
    VW_SAVE_DATA_SIZE = 464, /* VwGetData / VwSetData buffer size (VwGetInfo id 1) */
    VW_INSTANCE_OWN = 2764,  /* the filter's part of the instance (VwGetInfo id 2) */
    VW_RTN_TABLE_MIN = 18,   /* VwGetRtns always writes entries 0 to 17 */
    VW_RTN_TABLE_FULL = 19,  /* with room for 19 it also writes VwDoSpecial */
    VW_ROUTINE_SLOTS = 60    /* routine ids 1 to 60 */
};

/* VwGetInfo id 12: the marker that identifies a filter of this interface. */
#define VW_INFO_MARKER 0x53474631u /* "SGF1" read most significant byte first */

/* VwStreamOpen results. */
enum { VW_OPEN_OK = 0, VW_OPEN_WRONG_TYPE = -1, VW_OPEN_NOT_A_DRAWING = -2 };

/* Entry table indices (VwRtnTable); 15 and 16 are null. */
enum {
    VW_RTN_STREAM_OPEN = 0,
    VW_RTN_STREAM_SECTION = 1,
    VW_RTN_STREAM_READ = 2,
    VW_RTN_STREAM_TELL = 3,
    VW_RTN_STREAM_SEEK = 4,
    VW_RTN_GET_INFO = 5,
    VW_RTN_GET_DATA = 6,
    VW_RTN_SET_DATA = 7,
    VW_RTN_LOCAL_UP = 8,
    VW_RTN_LOCAL_DOWN = 9,
    VW_RTN_ALLOC_PROC = 10,
    VW_RTN_FREE_PROC = 11,
    VW_RTN_SET_USER = 12,
    VW_RTN_SET_SO_RTN = 13,
    VW_RTN_STREAM_CLOSE = 14,
    VW_RTN_STREAM_READ_RECORD = 17,
    VW_RTN_DO_SPECIAL = 18
};

/* Output routine ids that the filter calls. */
enum {
    SoRtnBreak = 13,
    SoRtnSectionKind = 26,
    SoRtnDrawingHeader = 51,
    SoRtnDrawItem = 52,
    SoRtnStateItem = 53
};

/* Break kinds passed to SoRtnBreak; a nonzero answer ends the VwStreamRead call. */
enum { SoBreakDrawingEnd = 2, SoBreakObjectDone = 10 };

/* Item codes, one per row of the catalogue in items.h: VW_ITEM_FONT = 0x100 and so on.
   Attribute items (0x100 to 0x10a) go to SoRtnStateItem, figure items (0x300 to 0x31f)
   to SoRtnDrawItem. The flags of VwTransformEntry (TransformReset and the others) and
   the style values (VW_PEN_, VW_FILL_, VW_HATCH_, VW_POLY_, VW_ALIGN_) are there too. */
#define VW_ITEM_CODE_(symbol, code, name, routine, smallest, largest, head, element, payload)      \
    VW_ITEM_##symbol = code,
enum { VW_ITEM_CATALOGUE(VW_ITEM_CODE_) };
#undef VW_ITEM_CODE_

/* ---- Payload layouts (little-endian, no padding) -------------------------- */

typedef struct VwPoint {
    int16_t x;
    int16_t y;
} VwPoint;

/* VwStreamOpen's information block. */
typedef struct VwOpenInfo {
    uint16_t sectionKind; /* 6 */
    uint16_t value3;      /* 3 */
    char name[27];        /* "Structured Graphics Format" and its zero */
} VwOpenInfo;

/* The drawing header delivered to SoRtnDrawingHeader. */
typedef struct VwDrawingHeader {
    uint16_t size; /* 20 */
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    uint16_t unitsX; /* 480 per inch */
    uint16_t unitsY;
    uint16_t flag;             /* 1 */
    uint32_t backgroundColour; /* red in bits 0-7, green 8-15, blue 16-23 */
} VwDrawingHeader;

/* Item 0x100. The field order and widths of the 16-bit logical-font layout. */
typedef struct VwFontDesc {
    int16_t height;
    int16_t width;
    int16_t escapement;  /* tenths of a degree */
    int16_t orientation; /* tenths of a degree */
    int16_t weight;      /* 400 normal, 700 bold */
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    uint8_t faceName[32]; /* not necessarily zero-terminated */
} VwFontDesc;

/* Item 0x101. style is one of VW_PEN_STYLES (items.h). */
typedef struct VwPen {
    uint16_t style;
    uint16_t widthX;
    uint16_t widthY;
    uint16_t reserved;
    uint32_t colour;
} VwPen;

/* Item 0x102. style is one of VW_FILL_STYLES; hatch, one of VW_HATCHES, applies to a
   hatched fill (items.h). */
typedef struct VwFill {
    uint16_t style;
    uint16_t reserved1;
    uint32_t colour;
    uint16_t hatch;
    uint16_t reserved2;
} VwFill;

/* One transform; only the fields that flags name carry meaning, the centre always. */
typedef struct VwTransformEntry {
    uint16_t flags;
    int16_t centreX;
    int16_t centreY;
    int16_t shiftX;
    int16_t shiftY;
    uint16_t reserved1;
    int16_t scaleXNew; /* scale factor in x: scaleXNew / scaleXOld */
    int16_t scaleXOld;
    int16_t scaleYNew;
    int16_t scaleYOld;
    uint8_t reserved2[8];
    int16_t angle; /* as the object record holds it */
    uint16_t reserved3;
} VwTransformEntry;

/* Items 0x30a and 0x30e begin with this header; count entries follow it. */
typedef struct VwBracketHeader {
    uint16_t size; /* 12 */
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t count;
} VwBracketHeader;

/* Item 0x312 begins with this header; the characters follow it (size - 8 of them). */
typedef struct VwTextHeader {
    int16_t x;
    int16_t y;
    uint16_t alignment; /* a VW_ALIGN_HORIZONTALS value plus a VW_ALIGN_VERTICALS one */
    int16_t length;     /* announced by the file; the item size counts what arrived */
} VwTextHeader;

/* ---- Entry points --------------------------------------------------------- */

/* Fills entries 0 to 17 whatever the capacity (the table must have room for at
   least 18), and entry 18 when the capacity is 19 or more. */
VW_API void VW_CDECL VwGetRtns(VwEntry *table, uint16_t capacity);
VW_API VwInstance *VW_CDECL VwAllocProc(void);
VW_API void VW_CDECL VwFreeProc(VwInstance *instance);
/* *stream receives the handle, or null when no memory could be had: a host must
   not read with a null handle. */
VW_API void VW_CDECL VwLocalUp(VwHostFile *file, VwInputStream **stream, VwInstance *instance);
VW_API void VW_CDECL VwLocalDown(VwInputStream *stream, VwHostFile **file);
VW_API void VW_CDECL VwSetSoRtn(int16_t id, VwRoutine routine, VwInstance *instance);
VW_API void VW_CDECL VwSetUser(uint32_t user1, uint32_t user2, VwInstance *instance);
VW_API int16_t VW_CDECL VwStreamOpen(VwInputStream *stream, uint16_t fileTypeId, const void *unused,
                                     void *openInfo, VwInstance *instance);
VW_API int16_t VW_CDECL VwStreamSection(VwInputStream *stream, VwInstance *instance);
VW_API int16_t VW_CDECL VwStreamRead(VwInputStream *stream, VwInstance *instance);
VW_API int16_t VW_CDECL VwStreamTell(VwInputStream *stream, uint32_t *position);
VW_API int16_t VW_CDECL VwStreamSeek(VwInputStream *stream, const uint32_t *position);
/* Returns 1 for ids 1 to 12 and writes the answer; 0 and nothing written otherwise. */
VW_API int32_t VW_CDECL VwGetInfo(void *answer, uint16_t id);
/* Copy the 464 bytes of saved state out and back; the buffer must hold 464 bytes. */
VW_API void VW_CDECL VwGetData(void *saved, VwInstance *instance);
VW_API void VW_CDECL VwSetData(const void *saved, VwInstance *instance);
/* Accepted and ignored: none of them reads its arguments or releases anything. */
VW_API void VW_CDECL VwStreamClose(void);
VW_API void VW_CDECL VwStreamReadRecord(void);
VW_API void VW_CDECL VwDoSpecial(void);
VW_API void VW_CDECL VwGetSectionData(void);
VW_API void VW_CDECL VwSetSectionData(void);

#ifdef __cplusplus
}
#endif

#endif /* DRAWFILTER_DRAWFILTER_H */
