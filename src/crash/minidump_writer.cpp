/*
 * Serialises a process snapshot into a minidump held in memory. Packed records mirror the file
 * format, and a growing buffer hands out the offset and size of everything appended, which later
 * records store as references. Data is therefore written before the records that point at it:
 * contexts and stacks before the thread list, strings and build ids before the module list, and
 * the stream directory last. Only the header breaks this order; its place is reserved at the start
 * and filled in at the end.
 */
#include "crash/minidump_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "common/utf8.hpp"

namespace mervane::crash {
namespace {

using namespace minidump;

static_assert(std::endian::native == std::endian::little,
              "records are copied as they lie in memory; the format is little-endian");

// The format's records, field for field. Packed: the format aligns nothing by itself, and each
// size below is the one debuggers expect.
#pragma pack(push, 1)

struct LocationDescriptor {
  // Counts the data alone, without any padding put in front of it.
  std::uint32_t data_size = 0;
  std::uint32_t rva = 0;  // offset from the start of the file
};
static_assert(sizeof(LocationDescriptor) == 8);

struct Header {
  std::uint32_t signature = minidump::signature;
  std::uint32_t version = minidump::version;
  std::uint32_t number_of_streams = 0;
  std::uint32_t stream_directory_rva = 0;
  std::uint32_t check_sum = 0;
  std::uint32_t time_date_stamp = 0;
  std::uint64_t flags = 0;
};
static_assert(sizeof(Header) == 32);

struct Directory {
  std::uint32_t stream_type = 0;
  LocationDescriptor location;
};
static_assert(sizeof(Directory) == 12);

struct MemoryDescriptor {
  std::uint64_t start_of_memory_range = 0;
  LocationDescriptor memory;
};
static_assert(sizeof(MemoryDescriptor) == 16);

struct Thread {
  std::uint32_t thread_id = 0;
  std::uint32_t suspend_count = 0;
  std::uint32_t priority_class = 0;
  std::uint32_t priority = 0;
  std::uint64_t teb = 0;
  MemoryDescriptor stack;
  LocationDescriptor thread_context;
};
// 16 bytes of numbers, 8 for `teb`, 16 for the stack and 8 for the context location.
static_assert(sizeof(Thread) == 48);

struct FixedFileInfo {
  std::uint32_t signature = 0xfeef04bd;
  std::uint32_t struct_version = 0x00010000;
  std::uint32_t file_version_ms = 0, file_version_ls = 0;
  std::uint32_t product_version_ms = 0, product_version_ls = 0;
  std::uint32_t file_flags_mask = 0, file_flags = 0;
  std::uint32_t file_os = 0, file_type = 0, file_subtype = 0;
  std::uint32_t file_date_ms = 0, file_date_ls = 0;
};
static_assert(sizeof(FixedFileInfo) == 52);

struct Module {
  std::uint64_t base_of_image = 0;
  std::uint32_t size_of_image = 0;
  std::uint32_t check_sum = 0;
  std::uint32_t time_date_stamp = 0;
  // Offset of the length field that write_string() puts before the characters, not of the
  // characters themselves.
  std::uint32_t module_name_rva = 0;
  FixedFileInfo version_info;
  LocationDescriptor cv_record;
  LocationDescriptor misc_record;
  std::uint64_t reserved0 = 0, reserved1 = 0;
};
// Shows why packing is needed: `reserved0` starts at offset 92 (8 + 16 + 52 + 8 + 8). Natural
// alignment would move it to 96 and make the record 112 bytes long.
static_assert(sizeof(Module) == 108);

struct ExceptionRecord {
  std::uint32_t exception_code = 0;   // on Linux the signal number
  std::uint32_t exception_flags = 0;  // on Linux the si_code
  std::uint64_t exception_record = 0;
  std::uint64_t exception_address = 0;
  // Left at 0, so the information array below carries nothing.
  std::uint32_t number_parameters = 0;
  std::uint32_t unused_alignment = 0;
  std::uint64_t exception_information[15] = {};
};
static_assert(sizeof(ExceptionRecord) == 152);

struct ExceptionStream {
  std::uint32_t thread_id = 0;
  std::uint32_t alignment = 0;
  ExceptionRecord exception_record;
  LocationDescriptor thread_context;
};
static_assert(sizeof(ExceptionStream) == 168);

struct SystemInfo {
  std::uint16_t processor_architecture = 9;  // AMD64
  std::uint16_t processor_level = 0;
  std::uint16_t processor_revision = 0;
  std::uint8_t number_of_processors = 0;
  std::uint8_t product_type = 0;
  std::uint32_t major_version = 0, minor_version = 0, build_number = 0;
  std::uint32_t platform_id = 0x8201;  // Linux
  std::uint32_t csd_version_rva = 0;
  std::uint16_t suite_mask = 0, reserved2 = 0;
  std::uint8_t cpu[24] = {};
};
static_assert(sizeof(SystemInfo) == 56);

struct MiscInfo {
  // Has to equal the size of this record, which the assertion below pins at 24.
  std::uint32_t size_of_info = 24;
  std::uint32_t flags1 = 1;  // MINIDUMP_MISC1_PROCESS_ID: only the process id is filled in
  std::uint32_t process_id = 0;
  std::uint32_t process_create_time = 0, process_user_time = 0, process_kernel_time = 0;
};
static_assert(sizeof(MiscInfo) == 24);

// CONTEXT for AMD64.
struct Context {
  std::uint64_t home[6] = {};
  std::uint32_t context_flags = minidump::context_flags;
  std::uint32_t mx_csr = 0;
  std::uint16_t seg_cs = 0, seg_ds = 0, seg_es = 0, seg_fs = 0, seg_gs = 0, seg_ss = 0;
  std::uint32_t e_flags = 0;
  std::uint64_t dr0 = 0, dr1 = 0, dr2 = 0, dr3 = 0, dr6 = 0, dr7 = 0;
  std::uint64_t rax = 0, rcx = 0, rdx = 0, rbx = 0, rsp = 0, rbp = 0, rsi = 0, rdi = 0;
  std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  std::uint64_t rip = 0;
  std::uint8_t flt_save[512] = {};  // FXSAVE layout
  std::uint8_t vector_register[26 * 16] = {};
  std::uint64_t vector_control = 0;
  std::uint64_t debug_control = 0;
  std::uint64_t last_branch_to_rip = 0, last_branch_from_rip = 0;
  std::uint64_t last_exception_to_rip = 0, last_exception_from_rip = 0;
};
static_assert(sizeof(Context) == context_size);
// The general registers start at 48 + 8 + 12 + 4 + 48 = 120; the 17 of them up to `rip` take 136
// bytes, which puts the FXSAVE area at 256. A field added or moved before either one breaks these
// offsets.
static_assert(offsetof(Context, rax) == 120 && offsetof(Context, flt_save) == 256);

#pragma pack(pop)

// The file as it grows: every record lands at a 4-byte boundary, and its offset is what earlier
// records use to point at it.
class Buffer {
 public:
  // Offsets in the format are 32 bits wide, so the file has to stay below 4 GiB.
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  // Rounds up with zero bytes: at size 33, aligning to 16 gives 48, while a size of 48 stays as it
  // is.
  void align(std::size_t to) { bytes_.resize((bytes_.size() + to - 1) / to * to, 0); }

  // Returns an offset, not a pointer, because later growth may move the bytes. The offset is taken
  // after the alignment, so it points at the data and not at the padding.
  LocationDescriptor reserve(std::size_t count) {
    align(4);
    const auto at = size();
    bytes_.resize(bytes_.size() + count, 0);
    return {static_cast<std::uint32_t>(count), at};
  }

  LocationDescriptor append_bytes(const void* data, std::size_t count) {
    const auto location = reserve(count);
    // An empty source may have a null data pointer, which memcpy must not be given even for zero
    // bytes. The location returned is still valid, with size 0.
    if (count) std::memcpy(bytes_.data() + location.rva, data, count);
    return location;
  }

  template <typename Record>
  LocationDescriptor append(const Record& record) {
    // Records are copied byte by byte, which is only defined for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<Record>);
    return append_bytes(&record, sizeof record);
  }

  // The stream form of a list: its length, then the records.
  template <typename Record>
  LocationDescriptor append_list(std::span<const Record> records) {
    const auto count = static_cast<std::uint32_t>(records.size());
    auto location = append(count);
    // The count takes 4 bytes from an aligned offset, so the records follow it without a gap.
    append_bytes(records.data(), records.size_bytes());
    // Widens the location from the count alone to the whole list: two Thread records give 4 + 2 *
    // 48 = 100 bytes. An empty list is still a valid stream of 4 bytes.
    location.data_size = size() - location.rva;
    return location;
  }

  // Replaces bytes that are already there and does not grow the buffer, so `at` has to come from
  // an earlier reserve() or append.
  template <typename Record>
  void overwrite(std::uint32_t at, const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memcpy(bytes_.data() + at, &record, sizeof record);
  }

  // Moves the bytes out, so it has to be the last call on the buffer.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

LocationDescriptor write_context(Buffer& out, const CpuContext& c) {
  // Members not named here keep their defaults: the flags that say which parts are valid come from
  // the record itself, while the debug and vector registers stay zero.
  Context context{.mx_csr = c.mxcsr,
                  .seg_cs = c.cs,
                  .seg_ds = c.ds,
                  .seg_es = c.es,
                  .seg_fs = c.fs,
                  .seg_gs = c.gs,
                  .seg_ss = c.ss,
                  .e_flags = static_cast<std::uint32_t>(c.eflags),
                  .rax = c.rax,
                  .rcx = c.rcx,
                  .rdx = c.rdx,
                  .rbx = c.rbx,
                  .rsp = c.rsp,
                  .rbp = c.rbp,
                  .rsi = c.rsi,
                  .rdi = c.rdi,
                  .r8 = c.r8,
                  .r9 = c.r9,
                  .r10 = c.r10,
                  .r11 = c.r11,
                  .r12 = c.r12,
                  .r13 = c.r13,
                  .r14 = c.r14,
                  .r15 = c.r15,
                  .rip = c.rip};
  // Equal sizes make the copy below fill the area exactly, neither running past it nor leaving a
  // rest.
  static_assert(sizeof context.flt_save == std::tuple_size_v<std::decay_t<decltype(c.fxsave)>>);
  std::memcpy(context.flt_save, c.fxsave.data(), c.fxsave.size());
  return out.append(context);
}

// MINIDUMP_STRING: byte length, then UTF-16LE with a terminating zero.
std::uint32_t write_string(Buffer& out, std::string_view text) {
  std::u16string units = common::to_utf16(text);
  // The length leaves out the terminator, while the bytes written below include it: "ab" stores
  // length 4 and then 6 bytes.
  const auto length = static_cast<std::uint32_t>(units.size() * sizeof(char16_t));
  const auto at = out.append(length).rva;
  out.append_bytes(units.c_str(), length + sizeof(char16_t));
  return at;
}

// No length prefix and no terminator: the size in the stream's directory entry is the only limit
// of the text.
LocationDescriptor write_text(Buffer& out, const std::string& text) {
  return out.append_bytes(text.data(), text.size());
}

}  // namespace

std::vector<std::uint8_t> write_minidump(const ProcessSnapshot& snapshot) {
  Buffer out;
  // The first thing in the buffer, so the header lands at offset 0, where readers look for it.
  const auto header_at = out.reserve(sizeof(Header)).rva;
  std::vector<Directory> directory;
  const auto add_stream = [&](std::uint32_t type, LocationDescriptor location) {
    directory.push_back({type, location});
  };

  // Thread contexts and stacks first; the thread, memory and exception streams point at them.
  std::vector<Thread> threads;
  std::vector<MemoryDescriptor> memory;
  // Stays at size 0 and offset 0 when no thread in the snapshot has the crashing id.
  LocationDescriptor crash_context;
  for (const auto& snapshot_thread : snapshot.threads) {
    Thread thread;
    thread.thread_id = snapshot_thread.id;
    thread.thread_context = write_context(out, snapshot_thread.context);
    // Puts the stack copy on a 16-byte boundary; the 4-byte alignment inside append_bytes() then
    // adds nothing.
    out.align(16);
    const auto& stack = snapshot_thread.stack;
    thread.stack = {stack.start, out.append_bytes(stack.bytes.data(), stack.bytes.size())};
    // The memory list refers to the same bytes as the thread record, so a stack is stored once. A
    // thread without captured stack stays in the thread list but adds no empty range here.
    if (!stack.bytes.empty()) memory.push_back(thread.stack);
    if (thread.thread_id == snapshot.exception.thread_id) crash_context = thread.thread_context;
    threads.push_back(thread);
  }
  for (const auto& region : snapshot.extra_memory) {
    const auto location = out.append_bytes(region.bytes.data(), region.bytes.size());
    if (!region.bytes.empty()) memory.push_back({region.start, location});
  }
  add_stream(thread_list_stream, out.append_list(std::span<const Thread>(threads)));

  std::vector<Module> modules;
  for (const auto& snapshot_module : snapshot.modules) {
    Module module;
    module.base_of_image = snapshot_module.base;
    module.size_of_image = static_cast<std::uint32_t>(snapshot_module.size);
    module.module_name_rva = write_string(out, snapshot_module.path);
    // CodeView record of ELF files: the signature, then the build id as it is.
    module.cv_record = out.append(elf_build_id_signature);
    out.append_bytes(snapshot_module.build_id.data(), snapshot_module.build_id.size());
    module.cv_record.data_size = out.size() - module.cv_record.rva;
    modules.push_back(module);
  }
  add_stream(module_list_stream, out.append_list(std::span<const Module>(modules)));

  add_stream(memory_list_stream, out.append_list(std::span<const MemoryDescriptor>(memory)));

  ExceptionStream exception;
  exception.thread_id = snapshot.exception.thread_id;
  exception.exception_record.exception_code = snapshot.exception.signal;
  // The cast keeps the bits of negative codes: -6 becomes 0xfffffffa.
  exception.exception_record.exception_flags = static_cast<std::uint32_t>(snapshot.exception.code);
  exception.exception_record.exception_address = snapshot.exception.address;
  // Points at the context already written for the crashing thread instead of storing a second
  // copy.
  exception.thread_context = crash_context;
  add_stream(exception_stream, out.append(exception));

  SystemInfo system;
  system.number_of_processors =
      static_cast<std::uint8_t>(std::min<std::uint32_t>(snapshot.cpu_count, 255));
  // The string has to be written before the record is appended, since the record is copied with
  // the offset it holds at that moment.
  system.csd_version_rva = write_string(out, snapshot.os_description);
  add_stream(system_info_stream, out.append(system));

  MiscInfo misc;
  misc.process_id = snapshot.pid;
  add_stream(misc_info_stream, out.append(misc));

  // These four are added even when their text is empty; the directory then shows a stream of size
  // 0.
  add_stream(linux_maps_stream, write_text(out, snapshot.maps));
  add_stream(linux_proc_status_stream, write_text(out, snapshot.status));
  add_stream(linux_cmdline_stream, write_text(out, snapshot.cmdline));
  add_stream(linux_auxv_stream, write_text(out, snapshot.auxv));

  // The directory goes last: only now are the streams' places known.
  const Header header{
      .number_of_streams = static_cast<std::uint32_t>(directory.size()),
      .stream_directory_rva =
          out.append_bytes(directory.data(), directory.size() * sizeof(Directory)).rva,
      .time_date_stamp = snapshot.time};
  // Possible only now that the directory has its place: ten streams of 12 bytes each, 120 bytes at
  // the end of the file. Until this point the header bytes are zero.
  out.overwrite(header_at, header);
  return out.take();
}

}  // namespace mervane::crash
