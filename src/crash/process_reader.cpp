/*
 * Gathers a snapshot in a fixed order: /proc texts first, then a ptrace stop of each thread that
 * can be attached, then registers, stacks, code bytes and modules, and the detach last. The parsed
 * maps text drives the later steps, because it clips each memory read to one mapping and yields
 * the module list. Steps that fail leave their fields empty instead of reporting an error, so a
 * caller learns of denied tracing only from the traced flag. The crashing thread is in the result
 * even when no thread could be attached.
 */
#include "crash/process_reader.hpp"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/whole_file.hpp"

namespace mervane::crash {
namespace {

// The x86-64 System V ABI lets a leaf function keep data in the 128 bytes below rsp without moving
// it, so a stack copy has to start that far down.
constexpr std::uint64_t red_zone = 128;
// Caps the copy above rsp at 262144 bytes per thread, which bounds the dump size for deep stacks.
constexpr std::uint64_t max_stack = 256 * 1024;

// A /proc text of the crashed process; empty when it cannot be read.
std::string read_text(const std::string& path) {
  return platform::read_whole_file_string(path).value_or(std::string());
}

struct Mapping {
  std::uint64_t start = 0, end = 0, offset = 0;
  std::string perms, path;
};

std::vector<Mapping> parse_maps(const std::string& maps) {
  std::vector<Mapping> out;
  std::istringstream lines(maps);
  std::string line;
  while (std::getline(lines, line)) {
    Mapping m;
    char perms[8] = {};
    unsigned long long start = 0, end = 0, offset = 0;
    int path_at = 0;
    // The count covers start, end, perms and offset; the skipped device and inode and the %n add
    // nothing to it. The blank before %n eats the padding, so path_at is where the path begins,
    // and substr keeps paths that contain spaces whole. Anonymous mappings end up with an empty
    // path.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms, &offset,
                    &path_at) < 4)
      continue;
    m.start = start;
    m.end = end;
    m.offset = offset;
    m.perms = perms;
    if (path_at > 0 && static_cast<std::size_t>(path_at) <= line.size())
      m.path = line.substr(path_at);
    out.push_back(std::move(m));
  }
  return out;
}

class Memory {
 public:
  explicit Memory(pid_t pid) : pid_(pid) {}
  std::vector<std::uint8_t> read(std::uint64_t at, std::uint64_t count) const {
    std::vector<std::uint8_t> bytes(count);
    iovec local{bytes.data(), bytes.size()};
    iovec remote{reinterpret_cast<void*>(at), bytes.size()};
    ssize_t got = process_vm_readv(pid_, &local, 1, &remote, 1, 0);
    // A short read keeps only the bytes that arrived, and a failed one (-1) gives an empty vector,
    // so callers must go by the size of the result and not by the count they asked for.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }

 private:
  pid_t pid_;
};

// Copies memory around an address, clipped to the one mapping that holds it. With a mapping
// 0x1000-0x3000, sp 0x1040, 128 below and 256 KiB above, the start 0xfc0 is raised to 0x1000 and
// the end lowered to 0x3000, so 0x2000 bytes are requested. An address in no mapping gives an
// empty region with start 0.
MemoryRegion read_around(const Memory& memory, const std::vector<Mapping>& maps, std::uint64_t sp,
                         std::uint64_t below, std::uint64_t above) {
  MemoryRegion region;
  for (const auto& m : maps) {
    if (sp < m.start || sp >= m.end) continue;
    region.start = std::max(m.start, sp > below ? sp - below : 0);
    std::uint64_t end = std::min(m.end, sp + above);
    region.bytes = memory.read(region.start, end - region.start);
    break;
  }
  return region;
}

CpuContext context_from_message(const handover::CrashMessage& crash) {
  // mcontext gregs order: r8-r15, rdi, rsi, rbp, rbx, rdx, rax, rcx, rsp, rip, eflags, cs/gs/fs
  const auto* g = crash.gregs;
  CpuContext c;
  c.r8 = g[0];
  c.r9 = g[1];
  c.r10 = g[2];
  c.r11 = g[3];
  c.r12 = g[4];
  c.r13 = g[5];
  c.r14 = g[6];
  c.r15 = g[7];
  c.rdi = g[8];
  c.rsi = g[9];
  c.rbp = g[10];
  c.rbx = g[11];
  c.rdx = g[12];
  c.rax = g[13];
  c.rcx = g[14];
  c.rsp = g[15];
  c.rip = g[16];
  c.eflags = g[17];
  // One 64-bit slot packs three selectors, 16 bits each: 0x33 in g[18] gives cs 0x33 with gs and
  // fs 0. The ds and es fields are not filled here and stay 0 unless read_process adds them.
  c.cs = static_cast<std::uint16_t>(g[18] & 0xffff);
  c.gs = static_cast<std::uint16_t>((g[18] >> 16) & 0xffff);
  c.fs = static_cast<std::uint16_t>((g[18] >> 32) & 0xffff);
  c.ss = 0x2b;  // the user data segment of every x86-64 Linux process
  if (crash.has_fxsave) {
    std::memcpy(c.fxsave.data(), crash.fxsave, c.fxsave.size());
    // MXCSR lies at byte 24 of the FXSAVE area. Without a saved area both fields stay zero.
    std::memcpy(&c.mxcsr, crash.fxsave + 24, sizeof c.mxcsr);
  }
  return c;
}

CpuContext context_from_ptrace(const user_regs_struct& r, const user_fpregs_struct& fp) {
  CpuContext c;
  c.rax = r.rax;
  c.rbx = r.rbx;
  c.rcx = r.rcx;
  c.rdx = r.rdx;
  c.rsi = r.rsi;
  c.rdi = r.rdi;
  c.rbp = r.rbp;
  c.rsp = r.rsp;
  c.r8 = r.r8;
  c.r9 = r.r9;
  c.r10 = r.r10;
  c.r11 = r.r11;
  c.r12 = r.r12;
  c.r13 = r.r13;
  c.r14 = r.r14;
  c.r15 = r.r15;
  c.rip = r.rip;
  c.eflags = r.eflags;
  c.cs = static_cast<std::uint16_t>(r.cs);
  c.ds = static_cast<std::uint16_t>(r.ds);
  c.es = static_cast<std::uint16_t>(r.es);
  c.fs = static_cast<std::uint16_t>(r.fs);
  c.gs = static_cast<std::uint16_t>(r.gs);
  c.ss = static_cast<std::uint16_t>(r.ss);
  c.mxcsr = fp.mxcsr;
  static_assert(sizeof fp == 512);
  std::memcpy(c.fxsave.data(), &fp, sizeof fp);
  return c;
}

std::vector<pid_t> list_threads(pid_t pid) {
  std::vector<pid_t> tids;
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') tids.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
    closedir(dir);
  }
  return tids;
}

// Folds the mappings of each ELF file into one module. The mapping at file offset 0 sets the base,
// and later ones of the same path stretch the size: 0x1000-0x2000 followed by 0x5000-0x6000 gives
// base 0x1000 and size 0x5000, gaps included. Mappings of a path seen before its offset 0 one are
// skipped, as are files without the ELF magic.
std::vector<ModuleSnapshot> list_modules(const std::vector<Mapping>& maps) {
  std::vector<ModuleSnapshot> modules;
  std::map<std::string, std::size_t> index;
  for (const auto& m : maps) {
    if (m.path.empty() || m.path[0] != '/' || m.path.ends_with(" (deleted)") ||
        m.path.starts_with("/dev/"))
      continue;
    auto found = index.find(m.path);
    if (found == index.end()) {
      if (m.offset != 0) continue;
      char magic[4] = {};
      std::ifstream(m.path, std::ios::binary).read(magic, 4);
      if (std::memcmp(magic, ELFMAG, SELFMAG) != 0) continue;
      index[m.path] = modules.size();
      modules.push_back({m.start, m.end - m.start, m.path, elf_build_id(m.path)});
    } else {
      auto& module = modules[found->second];
      if (m.end > module.base) module.size = std::max(module.size, m.end - module.base);
    }
  }
  return modules;
}

}  // namespace

// Looks through the program headers rather than the section headers, so a file stripped of its
// section table still yields its id. Files that are not 64-bit ELF give an empty result, as does a
// short read on the way.
std::vector<std::uint8_t> elf_build_id(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return {};
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof ph));
    if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph)) return {};
    if (ph.p_type != PT_NOTE || ph.p_filesz > (1 << 20)) continue;
    std::vector<char> notes(ph.p_filesz);
    in.seekg(static_cast<std::streamoff>(ph.p_offset));
    if (!in.read(notes.data(), static_cast<std::streamsize>(notes.size()))) return {};
    for (std::size_t at = 0; at + sizeof(Elf64_Nhdr) <= notes.size();) {
      Elf64_Nhdr note{};
      std::memcpy(&note, notes.data() + at, sizeof note);
      std::size_t name_at = at + sizeof note;
      // Name and descriptor are each padded to 4 bytes. For a note at 0 with a 4-byte name and a
      // 20-byte id, the name is at 12, the id at 16 and the next note at 36.
      std::size_t desc_at = name_at + ((note.n_namesz + 3) & ~3u);
      std::size_t next = desc_at + ((note.n_descsz + 3) & ~3u);
      if (next > notes.size()) break;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
          std::memcmp(notes.data() + name_at, "GNU", 4) == 0)
        return {notes.begin() + static_cast<std::ptrdiff_t>(desc_at),
                notes.begin() + static_cast<std::ptrdiff_t>(desc_at + note.n_descsz)};
      at = next;
    }
  }
  return {};
}

ReadResult read_process(pid_t pid, const handover::CrashMessage& crash) {
  ReadResult result;
  ProcessSnapshot& s = result.snapshot;
  const std::string proc = "/proc/" + std::to_string(pid);
  s.pid = static_cast<std::uint32_t>(pid);
  s.time = static_cast<std::uint32_t>(std::time(nullptr));
  // sysconf returns -1 on failure, which becomes a count of 1.
  s.cpu_count = static_cast<std::uint32_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  if (utsname u{}; uname(&u) == 0)
    s.os_description = std::string("Linux ") + u.release + " " + u.version + " " + u.machine;
  s.maps = read_text(proc + "/maps");
  s.status = read_text(proc + "/status");
  s.cmdline = read_text(proc + "/cmdline");
  s.auxv = read_text(proc + "/auxv");
  s.exception = {crash.thread_id, static_cast<std::uint32_t>(crash.signal), crash.code,
                 crash.address};

  // Stop every thread so that stacks do not change under us; the crashing one already waits for us
  // in its signal handler.
  std::vector<pid_t> attached;
  for (pid_t tid : list_threads(pid)) {
    if (ptrace(PTRACE_ATTACH, tid, nullptr, nullptr) != 0) continue;
    int status = 0;
    // PTRACE_ATTACH only requests the stop; registers can be read once waitpid has seen it. __WALL
    // is needed because threads other than the main one are clone children that a plain wait would
    // not report.
    if (waitpid(tid, &status, __WALL) == tid) attached.push_back(tid);
  }
  result.traced = !attached.empty();

  const auto maps = parse_maps(s.maps);
  const Memory memory(pid);
  bool have_crash_thread = false;
  for (pid_t tid : attached) {
    ThreadSnapshot thread;
    thread.id = static_cast<std::uint32_t>(tid);
    user_regs_struct regs{};
    user_fpregs_struct fpregs{};
    bool got = ptrace(PTRACE_GETREGS, tid, nullptr, &regs) == 0;
    ptrace(PTRACE_GETFPREGS, tid, nullptr, &fpregs);
    if (static_cast<std::uint32_t>(tid) == crash.thread_id) {
      // Its live registers are those of the signal handler; the crash site is in the message.
      thread.context = context_from_message(crash);
      if (got) {
        thread.context.ss = static_cast<std::uint16_t>(regs.ss);
        thread.context.ds = static_cast<std::uint16_t>(regs.ds);
        thread.context.es = static_cast<std::uint16_t>(regs.es);
      }
      have_crash_thread = true;
    } else if (got) {
      thread.context = context_from_ptrace(regs, fpregs);
    } else {
      continue;
    }
    thread.stack = read_around(memory, maps, thread.context.rsp, red_zone, max_stack);
    s.threads.push_back(std::move(thread));
  }
  // Reached when the crashing thread could not be attached. Its registers still come from the
  // message, but the stack may stay empty, since process_vm_readv is subject to a ptrace
  // permission check too.
  if (!have_crash_thread) {
    ThreadSnapshot thread;
    thread.id = crash.thread_id;
    thread.context = context_from_message(crash);
    thread.stack = read_around(memory, maps, thread.context.rsp, red_zone, max_stack);
    s.threads.insert(s.threads.begin(), std::move(thread));
  }
  // The search cannot come up empty: either the loop above stored the crashing thread or it was
  // just inserted at the front. This is a reference into s.threads, so that vector must not change
  // while it is in use.
  const auto& crash_context =
      s.threads.front().id == crash.thread_id
          ? s.threads.front().context
          : std::find_if(s.threads.begin(), s.threads.end(), [&](const auto& t) {
              return t.id == crash.thread_id;
            })->context;
  // The code around the faulting instruction helps whoever reads the dump without the binaries.
  if (auto code = read_around(memory, maps, crash_context.rip, 128, 128); !code.bytes.empty())
    s.extra_memory.push_back(std::move(code));

  s.modules = list_modules(maps);
  // The threads run on from here, so whatever needs them stopped belongs above this line. ptrace
  // accepts the detach only from the thread that attached.
  for (pid_t tid : attached) ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
  return result;
}

}  // namespace mervane::crash
