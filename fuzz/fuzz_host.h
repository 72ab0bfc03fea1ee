// fuzz_host.h: the host side of the fuzz targets: the host test kit's file object and instance
// snapshot, and the checks of what the filter hands the host.
#pragma once

#include "host_file.h"
#include "instance_snapshot.h"

#include <drawfilter/drawfilter.h>

#include <cstddef>
#include <cstdint>

// Stops the run with a report: a check of the fuzz targets failed.
[[noreturn]] void FuzzFail(const char *what);
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            FuzzFail(#condition);                                                                  \
        }                                                                                          \
    } while (0)

// The host file object and the instance snapshot are the host test kit's (tests/support): a
// MemoryHostFile over the input with its fault knobs, and an InstanceSnapshot checked with
// FUZZ_CHECK(snapshot.Same(instance)). FuzzHostFileInit sets the file up for a fuzz run: calls
// not logged (a hostile input can make very many), and a seek with a whence other than 0 or 2
// a failed check.
void FuzzHostFileInit(MemoryHostFile &file);

// Reads every byte of a block lent to the host; the sum goes to gTouchSink.
extern volatile uint8_t gTouchSink;
void TouchBytes(const void *bytes, size_t count);

// Checks that an item's code and size are ones the filter may emit, and touches every payload
// byte so that the sanitizers see a payload that is not where it claims to be.
void CheckItem(bool stateItem, uint16_t code, uint16_t size, const void *payload);
