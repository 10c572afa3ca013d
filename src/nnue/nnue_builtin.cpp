// The built-in network: the committed file's bytes assembled into the
// binary, so the engine needs no file at run time. CMake passes the file's
// path (BRUNVOLT_BUILTIN_NETWORK_FILE) and rebuilds this object when the
// file changes.
#ifndef BRUNVOLT_BUILTIN_NETWORK_FILE
#error "BRUNVOLT_BUILTIN_NETWORK_FILE must name the network file"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    ".global BRUNVOLT_BUILTIN_NETWORK\n"
    "BRUNVOLT_BUILTIN_NETWORK:\n"
    ".incbin \"" BRUNVOLT_BUILTIN_NETWORK_FILE "\"\n"
    ".global BRUNVOLT_BUILTIN_NETWORK_END\n"
    "BRUNVOLT_BUILTIN_NETWORK_END:\n"
    ".byte 0\n"
    ".previous\n");
