#include "crash/minidump_writer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace mervane::crash {
namespace {

// Reads little-endian fields of the written file the way a debugger would.
struct Reader {
  const std::vector<std::uint8_t>& bytes;
  template <typename T>
  T at(std::uint32_t offset) const {
    EXPECT_LE(offset + sizeof(T), bytes.size());
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
  }
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> streams() const {
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = 0; i < at<std::uint32_t>(8); ++i) {
      auto entry = at<std::uint32_t>(12) + 12 * i;
      out[at<std::uint32_t>(entry)] = {at<std::uint32_t>(entry + 4), at<std::uint32_t>(entry + 8)};
    }
    return out;
  }
  std::u16string string_at(std::uint32_t rva) const {
    std::u16string text(at<std::uint32_t>(rva) / 2, u'\0');
    std::memcpy(text.data(), bytes.data() + rva + 4, text.size() * 2);
    return text;
  }
};

ProcessSnapshot sample() {
  ProcessSnapshot s;
  s.pid = 4321;
  s.time = 1700000000;
  s.cpu_count = 8;
  s.os_description = "Linux 6.1.0 #1 SMP x86_64";
  ThreadSnapshot main_thread;
  main_thread.id = 4321;
  main_thread.context.rip = 0x1111;
  main_thread.context.rsp = 0x7000;
  main_thread.stack = {0x6f80, std::vector<std::uint8_t>(256, 0xaa)};
  ThreadSnapshot crashed;
  crashed.id = 4322;
  crashed.context.rip = 0x401234;
  crashed.context.rsp = 0x8000;
  crashed.context.rax = 0xdeadbeef;
  crashed.context.mxcsr = 0x1f80;
  crashed.context.fxsave[0] = 0x7f;
  crashed.stack = {0x7f80, std::vector<std::uint8_t>(512, 0xbb)};
  s.threads = {main_thread, crashed};
  s.modules = {{0x400000, 0x5000, "/opt/mervane/mervane", {0x01, 0x02, 0x03, 0x04}},
               {0x7f0000000000, 0x2000, "/usr/lib/libü.so", {}},
               {0x7f0000100000, 0x1000, "/tmp/\xF0\x9D\x94\xB8-caf\xE9.so", {0xff}}};
  s.exception = {4322, 11, 1, 0x10};
  s.maps = "00400000-00405000 r-xp 00000000 08:01 1 /opt/mervane/mervane\n";
  s.status = "Name:\tmervane\n";
  s.cmdline = std::string("mervane\0a.pdf\0", 14);
  s.auxv = std::string(16, '\x01');
  return s;
}

TEST(MinidumpWriter, HeaderAndEveryStreamAreWhereTheDirectorySays) {
  const auto bytes = write_minidump(sample());
  Reader r{bytes};
  EXPECT_EQ(r.at<std::uint32_t>(0), minidump::signature);
  EXPECT_EQ(r.at<std::uint32_t>(4) & 0xffff, minidump::version);
  EXPECT_EQ(r.at<std::uint32_t>(20), 1700000000u);
  const auto streams = r.streams();
  EXPECT_EQ(streams.size(), 10u);
  for (auto [type, location] : streams)
    EXPECT_LE(location.second + location.first, bytes.size()) << type;

  // Linux text streams carry /proc contents unchanged, embedded NULs included.
  auto [cmd_size, cmd_rva] = streams.at(minidump::linux_cmdline_stream);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + cmd_rva), cmd_size),
            sample().cmdline);
  auto [status_size, status_rva] = streams.at(minidump::linux_proc_status_stream);
  EXPECT_EQ(status_size, sample().status.size());
  EXPECT_EQ(bytes[status_rva], 'N');

  auto system = streams.at(minidump::system_info_stream).second;
  EXPECT_EQ(r.at<std::uint16_t>(system), 9);  // AMD64
  EXPECT_EQ(r.at<std::uint8_t>(system + 6), 8);
  EXPECT_EQ(r.at<std::uint32_t>(system + 20), 0x8201u);  // Linux
  EXPECT_EQ(r.string_at(r.at<std::uint32_t>(system + 24)), u"Linux 6.1.0 #1 SMP x86_64");

  auto misc = streams.at(minidump::misc_info_stream).second;
  EXPECT_EQ(r.at<std::uint32_t>(misc + 8), 4321u);
}

TEST(MinidumpWriter, ThreadsCarryTheirRegistersAndStacks) {
  const auto bytes = write_minidump(sample());
  Reader r{bytes};
  const auto streams = r.streams();
  auto list = streams.at(minidump::thread_list_stream).second;
  ASSERT_EQ(r.at<std::uint32_t>(list), 2u);
  auto crashed = list + 4 + 48;
  EXPECT_EQ(r.at<std::uint32_t>(crashed), 4322u);
  EXPECT_EQ(r.at<std::uint64_t>(crashed + 24), 0x7f80u);  // stack start
  auto stack_size = r.at<std::uint32_t>(crashed + 32);
  auto stack_rva = r.at<std::uint32_t>(crashed + 36);
  EXPECT_EQ(stack_size, 512u);
  EXPECT_EQ(bytes[stack_rva], 0xbb);
  EXPECT_EQ(r.at<std::uint32_t>(crashed + 40), minidump::context_size);
  auto context = r.at<std::uint32_t>(crashed + 44);
  EXPECT_EQ(r.at<std::uint32_t>(context + 48), minidump::context_flags);
  EXPECT_EQ(r.at<std::uint32_t>(context + 52), 0x1f80u);
  EXPECT_EQ(r.at<std::uint64_t>(context + 120), 0xdeadbeefu);  // rax
  EXPECT_EQ(r.at<std::uint64_t>(context + 152), 0x8000u);      // rsp
  EXPECT_EQ(r.at<std::uint64_t>(context + 248), 0x401234u);    // rip
  EXPECT_EQ(bytes[context + 256], 0x7f);                       // FXSAVE area

  // The exception names the crashed thread and shares its context.
  auto exception = streams.at(minidump::exception_stream).second;
  EXPECT_EQ(r.at<std::uint32_t>(exception), 4322u);
  EXPECT_EQ(r.at<std::uint32_t>(exception + 8), 11u);
  EXPECT_EQ(r.at<std::uint32_t>(exception + 12), 1u);
  EXPECT_EQ(r.at<std::uint64_t>(exception + 24), 0x10u);
  EXPECT_EQ(r.at<std::uint32_t>(exception + 164), context);

  // Every stack is also in the memory list, so debuggers find it by address.
  auto memory = streams.at(minidump::memory_list_stream).second;
  ASSERT_EQ(r.at<std::uint32_t>(memory), 2u);
  EXPECT_EQ(r.at<std::uint64_t>(memory + 4 + 16), 0x7f80u);
  EXPECT_EQ(r.at<std::uint32_t>(memory + 4 + 16 + 12), stack_rva);
}

TEST(MinidumpWriter, ModulesCarryPathAndBuildId) {
  const auto bytes = write_minidump(sample());
  Reader r{bytes};
  auto list = r.streams().at(minidump::module_list_stream).second;
  ASSERT_EQ(r.at<std::uint32_t>(list), 3u);
  auto first = list + 4;
  EXPECT_EQ(r.at<std::uint64_t>(first), 0x400000u);
  EXPECT_EQ(r.at<std::uint32_t>(first + 8), 0x5000u);
  EXPECT_EQ(r.string_at(r.at<std::uint32_t>(first + 20)), u"/opt/mervane/mervane");
  auto cv_size = r.at<std::uint32_t>(first + 76);
  auto cv = r.at<std::uint32_t>(first + 80);
  ASSERT_EQ(cv_size, 8u);
  EXPECT_EQ(r.at<std::uint32_t>(cv), minidump::elf_build_id_signature);
  EXPECT_EQ(r.at<std::uint32_t>(cv + 4), 0x04030201u);
  auto second = list + 4 + 108;
  EXPECT_EQ(r.string_at(r.at<std::uint32_t>(second + 20)), u"/usr/lib/libü.so");
  EXPECT_EQ(r.at<std::uint32_t>(second + 76), 4u);  // signature only: no build id
  // Characters beyond the Basic Multilingual Plane are surrogate pairs; bytes that are not UTF-8
  // are U+FFFD rather than characters of another encoding.
  auto third = list + 4 + 2 * 108;
  EXPECT_EQ(r.string_at(r.at<std::uint32_t>(third + 20)), u"/tmp/\U0001D538-caf\uFFFD.so");
  EXPECT_EQ(r.at<std::uint32_t>(third + 76), 5u);
}

TEST(MinidumpWriter, EmptySnapshotStillMakesAWellFormedFile) {
  const auto bytes = write_minidump(ProcessSnapshot{});
  Reader r{bytes};
  EXPECT_EQ(r.at<std::uint32_t>(0), minidump::signature);
  for (auto [type, location] : r.streams())
    EXPECT_LE(location.second + location.first, bytes.size()) << type;
}

}  // namespace
}  // namespace mervane::crash
