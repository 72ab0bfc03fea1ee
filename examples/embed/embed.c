/* embed.c: the smallest useful host: read every item of a drawing and count them by code. */
#include <drawfilter/drawfilter.h>

#include <stdio.h>
#include <stdlib.h>

/* The host's file object: the filter reads through it, in 512-byte refills. */
typedef struct {
    /* FileRead, FileSeek and FileTell cast the VwHostFile pointer back to StdioFile, so this has
       to stay the first member. */
    VwHostFile row;
    FILE *file;
} StdioFile;

/* A short count at the end of the file is still a success: delivered carries the count, and only a
   stream error makes the result nonzero. */
static int32_t VW_CDECL FileRead(VwHostFile *f, void *dest, uint32_t count, uint32_t *delivered) {
    *delivered = (uint32_t)fread(dest, 1, count, ((StdioFile *)f)->file);
    return ferror(((StdioFile *)f)->file) ? 1 : 0;
}
static int32_t VW_CDECL FileSeek(VwHostFile *f, uint16_t whence, int32_t offset) {
    /* Whence 2 counts from the end of the file, and every other value counts from its start. */
    return fseek(((StdioFile *)f)->file, offset, whence == 2 ? SEEK_END : SEEK_SET) ? 1 : 0;
}
static int32_t VW_CDECL FileTell(VwHostFile *f, uint32_t *position) {
    long at = ftell(((StdioFile *)f)->file);
    *position = (uint32_t)at;
    /* When ftell fails, position has already been given the converted -1, so only the result tells
       the caller to ignore it. */
    return at < 0 ? 1 : 0;
}

static unsigned long counts[0x400];

static void VW_CDECL OnItem(uint16_t code, uint16_t size, const void *payload, uint32_t u1,
                            uint32_t u2) {
    (void)size, (void)payload, (void)u1, (void)u2;
    /* The mask keeps the index inside the 0x400 counters; a code of 0x400 would be counted under
       0. */
    counts[code & 0x3FF]++;
}
static int16_t VW_CDECL OnBreak(uint16_t kind, uint32_t info, uint32_t u1, uint32_t u2) {
    (void)info, (void)u1, (void)u2;
    return kind == SoBreakDrawingEnd; /* read on after objects, stop at the end */
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DRAWING\n", argv[0]);
        return 2;
    }
    StdioFile file = {{NULL, FileRead, NULL, FileSeek, FileTell}, fopen(argv[1], "rb")};
    if (file.file == NULL) {
        perror(argv[1]);
        return 1;
    }
    VwInstance *instance = VwAllocProc();
    VwInputStream *stream = NULL;
    VwLocalUp(&file.row, &stream, instance);
    if (instance == NULL || stream == NULL) {
        return 1;
    }
    VwSetSoRtn(SoRtnBreak, (VwRoutine)OnBreak, instance);
    VwSetSoRtn(SoRtnDrawItem, (VwRoutine)OnItem, instance);
    /* Draw items and state items share one routine, so the printed counts do not tell the two
       apart. */
    VwSetSoRtn(SoRtnStateItem, (VwRoutine)OnItem, instance);

    VwOpenInfo info;
    int status = VwStreamOpen(stream, VW_FILE_TYPE_ID, NULL, &info, instance);
    if (status == 0) {
        VwStreamSection(stream, instance);
        VwStreamRead(stream, instance);
        for (unsigned code = 0; code < 0x400; ++code) {
            if (counts[code] != 0) {
                printf("%04x %lu\n", code, counts[code]);
            }
        }
    } else {
        fprintf(stderr, "%s: not a drawing\n", argv[1]);
    }
    VwHostFile *back;
    /* The stream goes down while its instance still exists, and the FILE is closed last because
       the host file object reads through it. */
    VwLocalDown(stream, &back);
    VwFreeProc(instance);
    fclose(file.file);
    return status == 0 ? 0 : 1;
}
