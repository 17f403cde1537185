// What the reporter learnt about the crashed process: its threads with their registers and stacks,
// the loaded modules, the signal that ended it and a few /proc texts. The process reader fills it,
// the minidump writer turns it into a file; neither knows about the other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mervane::crash {

// x86-64 registers of one thread.
struct CpuContext {
  std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
  std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  std::uint64_t rip = 0, eflags = 0;
  std::uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
  std::uint32_t mxcsr = 0;
  std::array<std::uint8_t, 512> fxsave{};  // FXSAVE layout, as the kernel hands it out
};

struct MemoryRegion {
  std::uint64_t start = 0;
  std::vector<std::uint8_t> bytes;
};

struct ThreadSnapshot {
  std::uint32_t id = 0;
  CpuContext context;
  MemoryRegion stack;  // from the stack pointer (less the red zone) upwards
};

struct ModuleSnapshot {
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::string path;
  std::vector<std::uint8_t> build_id;  // ELF GNU build id; empty when the file has none
};

struct ExceptionSnapshot {
  std::uint32_t thread_id = 0;
  std::uint32_t signal = 0;
  std::int32_t code = 0;  // si_code
  std::uint64_t address = 0;
};

struct ProcessSnapshot {
  std::uint32_t pid = 0;
  std::uint32_t time = 0;  // seconds since the epoch, when the dump was taken
  std::uint32_t cpu_count = 1;
  std::string os_description;  // "Linux <release> <version> <machine>"
  std::vector<ThreadSnapshot> threads;
  std::vector<ModuleSnapshot> modules;
  std::vector<MemoryRegion> extra_memory;  // e.g. bytes around the faulting instruction
  ExceptionSnapshot exception;
  std::string maps, status, cmdline, auxv;  // raw /proc/<pid>/... contents
};

}  // namespace mervane::crash
