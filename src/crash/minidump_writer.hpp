// Serialises a process snapshot as a minidump for x86-64 Linux: the file format that debuggers
// (lldb) and the crash-report service read. Pure data in, bytes out.
#pragma once

#include <cstdint>
#include <vector>

#include "crash/process_snapshot.hpp"

namespace mervane::crash {

// Streams: ThreadList, ModuleList (ELF build ids as CodeView records), MemoryList (the thread
// stacks and extra memory), Exception, SystemInfo (AMD64, Linux), MiscInfo (process id), and the
// Linux text streams maps, status, cmdline and auxv.
std::vector<std::uint8_t> write_minidump(const ProcessSnapshot& snapshot);

namespace minidump {
inline constexpr std::uint32_t signature = 0x504d444d;  // "MDMP"
inline constexpr std::uint32_t version = 0xa793;
inline constexpr std::uint32_t thread_list_stream = 3;
inline constexpr std::uint32_t module_list_stream = 4;
inline constexpr std::uint32_t memory_list_stream = 5;
inline constexpr std::uint32_t exception_stream = 6;
inline constexpr std::uint32_t system_info_stream = 7;
inline constexpr std::uint32_t misc_info_stream = 15;
inline constexpr std::uint32_t linux_proc_status_stream = 0x47670004;
inline constexpr std::uint32_t linux_cmdline_stream = 0x47670006;
inline constexpr std::uint32_t linux_auxv_stream = 0x47670008;
inline constexpr std::uint32_t linux_maps_stream = 0x47670009;
inline constexpr std::uint32_t context_size = 1232;  // CONTEXT for AMD64
inline constexpr std::uint32_t context_flags =
    0x0010000f;  // AMD64: control, integer, segments, floating point
inline constexpr std::uint32_t elf_build_id_signature = 0x4270454c;  // "LEpB"
}  // namespace minidump

}  // namespace mervane::crash
