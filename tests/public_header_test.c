/* public_header_test.c: the public headers as strict C, and the catalogue's rows consistent. */
/* items.h alone: it brings drawfilter.h with it. */
#include <drawfilter/items.h>

#include <stdio.h>
#include <string.h>

/* The catalogue expanded the way a C host would: one table row per item. */
typedef struct {
    /* ROW fills these by position, so the order here and the order inside its braces must change
       together. All six numbers are unsigned, so swapping two of them would still compile. */
    unsigned code, routine, smallest, largest, head, element;
    const char *name, *symbol, *payload;
} Row;
/* The # operands are kept as spelled in the catalogue: symbol gives the text for failure messages,
   and payload can be compared with "NONE" below. */
#define ROW(symbol, code, name, routine, smallest, largest, head, element, payload)                \
    {code, routine, smallest, largest, head, element, name, #symbol, #payload},
static const Row kRows[] = {VW_ITEM_CATALOGUE(ROW)};
/* The constant is dropped, so these tables hold the value and name written in each list. */
#define VALUE_NAME(constant, value, name) {value, name},
typedef struct {
    unsigned value;
    const char *name;
} Named;
static const Named kPens[] = {VW_PEN_STYLES(VALUE_NAME)};
static const Named kFills[] = {VW_FILL_STYLES(VALUE_NAME)};
static const Named kHatches[] = {VW_HATCHES(VALUE_NAME)};
static const Named kPolys[] = {VW_POLY_KINDS(VALUE_NAME)};
static const Named kAcross[] = {VW_ALIGN_HORIZONTALS(VALUE_NAME)};
static const Named kDown[] = {VW_ALIGN_VERTICALS(VALUE_NAME)};
static const Named kFlags[] = {VW_TRANSFORM_FLAGS(VALUE_NAME)};

static int failures = 0;
/* Counts a failure and returns, so one run reports every broken row; main turns the count into the
   exit status. */
static void Check(int ok, const char *what, const char *row) {
    if (!ok) {
        printf("FAILED: %s: %s\n", row, what);
        ++failures;
    }
}

/* Within one list, no value and no name twice. */
static void Distinct(const Named *list, size_t n, const char *what) {
    size_t i, j;
    for (i = 0; i < n; ++i) {
        /* Starting at i + 1 compares each pair once: three entries give (0,1), (0,2) and (1,2). */
        for (j = i + 1; j < n; ++j) {
            Check(list[i].value != list[j].value, "a value named twice", what);
            Check(strcmp(list[i].name, list[j].name) != 0, "a name given twice", what);
        }
    }
}

int main(void) {
    size_t i, n = sizeof kRows / sizeof kRows[0];
    for (i = 0; i < n; ++i) {
        const Row *r = &kRows[i];
        /* Codes ascend, so that no code has two rows and a host may bisect. */
        Check(i == 0 || kRows[i - 1].code < r->code, "codes ascend", r->symbol);
        /* Attribute items lie below 0x300 and go to the state routine. */
        Check((r->code < 0x300) == (r->routine == SoRtnStateItem), "routine by code range",
              r->symbol);
        /* Needed beside the check above, which an item from 0x300 up with some third routine id
           would pass, both of its sides being false. */
        Check(r->routine == SoRtnStateItem || r->routine == SoRtnDrawItem, "routine id", r->symbol);
        /* This order also means that the unsigned subtractions of head below do not wrap. */
        Check(r->head <= r->smallest && r->smallest <= r->largest, "head <= smallest <= largest",
              r->symbol);
        /* An element size of 0 marks an item of fixed size; the branch also keeps 0 out of the %
           below. */
        if (r->element == 0) {
            Check(r->smallest == r->head && r->largest == r->head, "a fixed size", r->symbol);
        } else {
            /* With a head of 2 and elements of 32, a size of 66 passes (64 % 32 is 0) and 67
               fails. */
            Check((r->smallest - r->head) % r->element == 0 &&
                      (r->largest - r->head) % r->element == 0,
                  "sizes in whole elements", r->symbol);
        }
        /* Comparing the two truths catches both mistakes: NONE on an item with bytes, and another
           payload name on an empty one. */
        Check((strcmp(r->payload, "NONE") == 0) == (r->largest == 0),
              "NONE exactly for the empty items", r->symbol);
        Check(r->largest <= 512, "no payload past the filter's 512-byte buffers", r->symbol);
        Check(r->name[0] != '\0', "a name", r->symbol);
    }
    /* Adding or removing a catalogue row means changing this number too. */
    Check(n == 25, "25 item codes", "catalogue");
    Check(VW_ITEM_FONT == 0x100 && VW_ITEM_SHAPE4_14 == 0x31f, "enum from the catalogue",
          "drawfilter.h");
    Distinct(kPens, sizeof kPens / sizeof kPens[0], "pen styles");
    Distinct(kFills, sizeof kFills / sizeof kFills[0], "fill styles");
    Distinct(kHatches, sizeof kHatches / sizeof kHatches[0], "hatches");
    Distinct(kPolys, sizeof kPolys / sizeof kPolys[0], "poly kinds");
    Distinct(kAcross, sizeof kAcross / sizeof kAcross[0], "horizontal alignments");
    Distinct(kDown, sizeof kDown / sizeof kDown[0], "vertical alignments");
    Distinct(kFlags, sizeof kFlags / sizeof kFlags[0], "transform flags");
    for (i = 0; i < sizeof kAcross / sizeof kAcross[0]; ++i) {
        Check((kAcross[i].value & ~(unsigned)VW_ALIGN_HORIZONTAL_MASK) == 0, "inside its mask",
              kAcross[i].name);
    }
    for (i = 0; i < sizeof kDown / sizeof kDown[0]; ++i) {
        Check((kDown[i].value & ~(unsigned)VW_ALIGN_VERTICAL_MASK) == 0, "inside its mask",
              kDown[i].name);
    }
    for (i = 0; i < sizeof kFlags / sizeof kFlags[0]; ++i) {
        /* Position matters here: entry 0 must be 1, entry 2 must be 4, so a gap or a reordered
           list fails. */
        Check(kFlags[i].value == 1u << i, "one bit each, from bit 0", kFlags[i].name);
    }
    printf("%s\n", failures == 0 ? "catalogue consistent" : "catalogue inconsistent");
    return failures == 0 ? 0 : 1;
}
