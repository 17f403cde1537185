// Reads a crashed process from outside with ptrace: every thread's registers and stack, the loaded
// ELF modules with their build ids, and its /proc texts. The process must be ours (same user) and
// allow us to trace it; where the kernel forbids that, the snapshot keeps what the crash message
// itself carried (the crashing thread's registers).
#pragma once

#include <sys/types.h>

#include "crash/handover.hpp"
#include "crash/process_snapshot.hpp"

namespace mervane::crash {

struct ReadResult {
  ProcessSnapshot snapshot;
  bool traced = false;  // whether ptrace was allowed
};

ReadResult read_process(pid_t pid, const handover::CrashMessage& crash);

// The GNU build id of an ELF file; empty when it has none or cannot be read.
std::vector<std::uint8_t> elf_build_id(const std::string& path);

}  // namespace mervane::crash
