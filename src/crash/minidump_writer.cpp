#include "crash/minidump_writer.hpp"

#include <cstring>
#include <string_view>

namespace mervane::crash {
namespace {

using namespace minidump;

// A growing little-endian buffer that hands out offsets ("RVAs") so that earlier records can point
// to later ones.
class Buffer {
 public:
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t reserve(std::size_t count) {
    align(4);
    auto at = size();
    bytes_.resize(bytes_.size() + count, 0);
    return at;
  }
  void align(std::size_t to) { bytes_.resize((bytes_.size() + to - 1) / to * to, 0); }
  template <typename T>
  void put(std::uint32_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      bytes_[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
  void copy(std::uint32_t at, const void* data, std::size_t count) {
    if (count) std::memcpy(bytes_.data() + at, data, count);
  }
  std::uint32_t append(const void* data, std::size_t count) {
    auto at = reserve(count);
    copy(at, data, count);
    return at;
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct Location {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};

void put_location(Buffer& out, std::uint32_t at, Location location) {
  out.put<std::uint32_t>(at, location.size);
  out.put<std::uint32_t>(at + 4, location.rva);
}

Location write_context(Buffer& out, const CpuContext& c) {
  auto at = out.reserve(context_size);
  out.put<std::uint32_t>(at + 48, context_flags);
  out.put<std::uint32_t>(at + 52, c.mxcsr);
  const std::uint16_t segments[] = {c.cs, c.ds, c.es, c.fs, c.gs, c.ss};
  for (int i = 0; i < 6; ++i) out.put<std::uint16_t>(at + 56 + 2 * i, segments[i]);
  out.put<std::uint32_t>(at + 68, static_cast<std::uint32_t>(c.eflags));
  const std::uint64_t integer[] = {c.rax, c.rcx, c.rdx, c.rbx, c.rsp, c.rbp, c.rsi, c.rdi, c.r8,
                                   c.r9,  c.r10, c.r11, c.r12, c.r13, c.r14, c.r15, c.rip};
  for (int i = 0; i < 17; ++i) out.put<std::uint64_t>(at + 120 + 8 * i, integer[i]);
  out.copy(at + 256, c.fxsave.data(), c.fxsave.size());
  return {context_size, at};
}

// MINIDUMP_STRING: byte length, then UTF-16LE with a terminating zero. Paths are taken byte by byte
// as Latin-1 unless they are valid UTF-8 of the Basic Multilingual Plane.
std::uint32_t write_string(Buffer& out, std::string_view text) {
  std::u16string units;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xe0 && c < 0xf0 && i + 2 < text.size()) {
      units += static_cast<char16_t>(((c & 0x0f) << 12) | ((text[i + 1] & 0x3f) << 6) |
                                     (text[i + 2] & 0x3f));
      i += 3;
    } else if (c >= 0xc0 && c < 0xe0 && i + 1 < text.size()) {
      units += static_cast<char16_t>(((c & 0x1f) << 6) | (text[i + 1] & 0x3f));
      i += 2;
    } else {
      units += static_cast<char16_t>(c);
      i += 1;
    }
  }
  auto at = out.reserve(4 + 2 * (units.size() + 1));
  out.put<std::uint32_t>(at, static_cast<std::uint32_t>(2 * units.size()));
  for (std::size_t i = 0; i < units.size(); ++i)
    out.put<std::uint16_t>(at + 4 + 2 * static_cast<std::uint32_t>(i), units[i]);
  return at;
}

struct Directory {
  std::uint32_t type;
  Location location;
};

}  // namespace

std::vector<std::uint8_t> write_minidump(const ProcessSnapshot& snapshot) {
  Buffer out;
  constexpr std::uint32_t stream_count = 10;
  std::vector<Directory> directory;
  auto header = out.reserve(32);
  auto directory_rva = out.reserve(12 * stream_count);

  // Thread contexts and stacks first; the thread, memory and exception streams point at them.
  std::vector<Location> contexts, stacks;
  Location crash_context{};
  for (const auto& thread : snapshot.threads) {
    contexts.push_back(write_context(out, thread.context));
    out.align(16);
    stacks.push_back({static_cast<std::uint32_t>(thread.stack.bytes.size()),
                      out.append(thread.stack.bytes.data(), thread.stack.bytes.size())});
    if (thread.id == snapshot.exception.thread_id) crash_context = contexts.back();
  }
  std::vector<Location> extra;
  for (const auto& region : snapshot.extra_memory)
    extra.push_back({static_cast<std::uint32_t>(region.bytes.size()),
                     out.append(region.bytes.data(), region.bytes.size())});

  {  // ThreadList
    auto at = out.reserve(4 + 48 * snapshot.threads.size());
    out.put<std::uint32_t>(at, static_cast<std::uint32_t>(snapshot.threads.size()));
    for (std::size_t i = 0; i < snapshot.threads.size(); ++i) {
      auto t = at + 4 + 48 * static_cast<std::uint32_t>(i);
      out.put<std::uint32_t>(t, snapshot.threads[i].id);
      out.put<std::uint64_t>(t + 24, snapshot.threads[i].stack.start);
      put_location(out, t + 32, stacks[i]);
      put_location(out, t + 40, contexts[i]);
    }
    directory.push_back({thread_list_stream, {out.size() - at, at}});
  }

  {  // ModuleList
    std::vector<std::uint32_t> names;
    std::vector<Location> cv_records;
    for (const auto& module : snapshot.modules) {
      names.push_back(write_string(out, module.path));
      auto cv = out.reserve(4 + module.build_id.size());
      out.put<std::uint32_t>(cv, elf_build_id_signature);
      out.copy(cv + 4, module.build_id.data(), module.build_id.size());
      cv_records.push_back({static_cast<std::uint32_t>(4 + module.build_id.size()), cv});
    }
    auto at = out.reserve(4 + 108 * snapshot.modules.size());
    out.put<std::uint32_t>(at, static_cast<std::uint32_t>(snapshot.modules.size()));
    for (std::size_t i = 0; i < snapshot.modules.size(); ++i) {
      auto m = at + 4 + 108 * static_cast<std::uint32_t>(i);
      out.put<std::uint64_t>(m, snapshot.modules[i].base);
      out.put<std::uint32_t>(m + 8, static_cast<std::uint32_t>(snapshot.modules[i].size));
      out.put<std::uint32_t>(m + 20, names[i]);
      out.put<std::uint32_t>(m + 24, 0xfeef04bd);  // VS_FIXEDFILEINFO signature
      out.put<std::uint32_t>(m + 28, 0x00010000);
      put_location(out, m + 76, cv_records[i]);
    }
    directory.push_back({module_list_stream, {out.size() - at, at}});
  }

  {  // MemoryList
    std::vector<std::pair<std::uint64_t, Location>> ranges;
    for (std::size_t i = 0; i < snapshot.threads.size(); ++i)
      if (stacks[i].size) ranges.push_back({snapshot.threads[i].stack.start, stacks[i]});
    for (std::size_t i = 0; i < extra.size(); ++i)
      if (extra[i].size) ranges.push_back({snapshot.extra_memory[i].start, extra[i]});
    auto at = out.reserve(4 + 16 * ranges.size());
    out.put<std::uint32_t>(at, static_cast<std::uint32_t>(ranges.size()));
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      auto d = at + 4 + 16 * static_cast<std::uint32_t>(i);
      out.put<std::uint64_t>(d, ranges[i].first);
      put_location(out, d + 8, ranges[i].second);
    }
    directory.push_back({memory_list_stream, {out.size() - at, at}});
  }

  {  // Exception: on Linux the code is the signal number, the flags its si_code
    auto at = out.reserve(168);
    out.put<std::uint32_t>(at, snapshot.exception.thread_id);
    out.put<std::uint32_t>(at + 8, snapshot.exception.signal);
    out.put<std::uint32_t>(at + 12, static_cast<std::uint32_t>(snapshot.exception.code));
    out.put<std::uint64_t>(at + 24, snapshot.exception.address);
    put_location(out, at + 160, crash_context);
    directory.push_back({exception_stream, {168, at}});
  }

  {  // SystemInfo
    auto csd = write_string(out, snapshot.os_description);
    auto at = out.reserve(56);
    out.put<std::uint16_t>(at, 9);  // PROCESSOR_ARCHITECTURE_AMD64
    out.put<std::uint8_t>(
        at + 6, static_cast<std::uint8_t>(std::min<std::uint32_t>(snapshot.cpu_count, 255)));
    out.put<std::uint32_t>(at + 20, 0x8201);  // Linux
    out.put<std::uint32_t>(at + 24, csd);
    directory.push_back({system_info_stream, {56, at}});
  }

  {  // MiscInfo: the process id only
    auto at = out.reserve(24);
    out.put<std::uint32_t>(at, 24);
    out.put<std::uint32_t>(at + 4, 1);  // MINIDUMP_MISC1_PROCESS_ID
    out.put<std::uint32_t>(at + 8, snapshot.pid);
    directory.push_back({misc_info_stream, {24, at}});
  }

  const std::pair<std::uint32_t, const std::string*> texts[] = {
      {linux_maps_stream, &snapshot.maps},
      {linux_proc_status_stream, &snapshot.status},
      {linux_cmdline_stream, &snapshot.cmdline},
      {linux_auxv_stream, &snapshot.auxv}};
  for (auto [type, text] : texts)
    directory.push_back(
        {type, {static_cast<std::uint32_t>(text->size()), out.append(text->data(), text->size())}});

  out.put<std::uint32_t>(header, signature);
  out.put<std::uint32_t>(header + 4, version);
  out.put<std::uint32_t>(header + 8, stream_count);
  out.put<std::uint32_t>(header + 12, directory_rva);
  out.put<std::uint32_t>(header + 20, snapshot.time);
  for (std::uint32_t i = 0; i < stream_count; ++i) {
    out.put<std::uint32_t>(directory_rva + 12 * i, directory[i].type);
    put_location(out, directory_rva + 12 * i + 4, directory[i].location);
  }
  return out.take();
}

}  // namespace mervane::crash
