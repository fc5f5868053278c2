/* Compiled as C: the public header must serve a C caller with the same layout. */
#include <stddef.h>

#include "beat_analysis/include/brevant.h"

size_t BrevantCOpsSize(void) { return sizeof(BrevantOps); }
size_t BrevantCGetBeatOffset(void) { return offsetof(BrevantOps, GetBeat); }
size_t BrevantCRecordSize(void) { return sizeof(BrevantEventRecord); }
size_t BrevantCBeatInfoSize(void) { return sizeof(BrevantBeatInfo); }
