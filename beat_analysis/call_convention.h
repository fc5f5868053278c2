#pragma once
// The calling convention of every operation table that crosses a module boundary: on 32-bit
// Windows the callee removes its arguments (stdcall); elsewhere there is only one convention.
#if defined(_WIN32)
#define BREVANT_CALL __stdcall
#else
#define BREVANT_CALL
#endif
