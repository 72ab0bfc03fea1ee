// info.cpp: what the filter tells about itself, and the copies of the saved state.
#include "interface/instance.h"

#include <cstring>

namespace {

// The file formats the filter reads: one.
struct FormatEntry {
    uint16_t fileTypeId;
    uint8_t sectionKind;
    char name[41];
};
constexpr FormatEntry formatTable[] = {
    {VW_FILE_TYPE_ID, VW_SECTION_KIND, "Structured Graphics Format"}};
constexpr uint16_t kFormatCount = sizeof(formatTable) / sizeof(formatTable[0]);

void Put16(void *answer, uint16_t value) { std::memcpy(answer, &value, sizeof value); }

} // namespace

extern "C" VW_API int32_t VW_CDECL VwGetInfo(void *answer, uint16_t id) {
    switch (id) {
    case 1:
        Put16(answer, VW_SAVE_DATA_SIZE);
        return 1;
    case 2:
        Put16(answer, VW_INSTANCE_OWN);
        return 1;
    case 3:
    case 10:
    case 11:
        Put16(answer, 0);
        return 1;
    case 4:
        Put16(answer, 400);
        return 1;
    case 5:
        Put16(answer, 410);
        return 1;
    case 6:
        Put16(answer, kFormatCount);
        return 1;
    case 7:
        for (uint16_t i = 0; i < kFormatCount; ++i) {
            Put16(static_cast<uint8_t *>(answer) + 2 * i, formatTable[i].fileTypeId);
        }
        return 1;
    case 8: {
        // The build date, "Mmm dd yyyy" with a space before a single-digit day.
        static_assert(sizeof(__DATE__) == 12);
        std::memcpy(answer, __DATE__, 12);
        return 1;
    }
    case 9:
        // The build time, "hh:mm:ss".
        static_assert(sizeof(__TIME__) == 9);
        std::memcpy(answer, __TIME__, 9);
        return 1;
    case 12: {
        uint32_t marker = VW_INFO_MARKER;
        std::memcpy(answer, &marker, sizeof marker);
        return 1;
    }
    default:
        return 0;
    }
}

// The saved state is the first 464 bytes of the instance, copied as 116 words.
extern "C" VW_API void VW_CDECL VwGetData(void *saved, VwInstance *instance) {
    std::memcpy(saved, &instance->s.save, VW_SAVE_DATA_SIZE);
}

extern "C" VW_API void VW_CDECL VwSetData(const void *saved, VwInstance *instance) {
    std::memcpy(&instance->s.save, saved, VW_SAVE_DATA_SIZE);
}
