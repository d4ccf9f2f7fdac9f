#include "channel.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failure.h"
#include "file_system.h"
#include "name_index.h"
#include "number.h"

namespace {

// Bytes a channel reads or writes per system call. Larger than the classic 512 bytes: that
// moves only the moment of a write-out, never the bytes a file ends up holding.
// The first block of a file being read is small, since a message is read only as far as its
// head; a file read on past it is read in large blocks.
constexpr size_t kInputBlock = 16 * 1024;
constexpr size_t kLongInputBlock = 64 * 1024;
constexpr size_t kOutputBlock = 64 * 1024;
// How much a written file grows between two hints to the disk to write it out: a MiB, so that a
// lookup file of 100,000 records (4 MiB) is handed over as it is written, not at its sync.
constexpr long kWritebackStep = 1L << 20;
constexpr int kLastChannel = 255;
constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

// The first byte in [p, e) below 27: the CR, LF, NUL and Ctrl-Z that end or break a line, and
// the other control bytes (TAB ...), rare within a line. `e` when there is none.
const unsigned char* first_control_byte(const unsigned char* p, const unsigned char* e) {
  return std::find_if(p, e, [](unsigned char b) { return b < 27; });
}

struct channel {
  bool open = false;
  channel_mode mode = mode_input;
  int fd = -1;
  std::string name;  // the file's name on disk
  std::vector<unsigned char> buffer;
  size_t pos = 0;  // input: next byte to hand out
  size_t len = 0;  // input: bytes in the buffer; output: bytes waiting to be written out
  bool end_mark = false;
  size_t block = 0;          // input: bytes asked for by one read
  bool created = false;      // output, append: the open made the file
  bool line_to_end = false;  // append: the file's last line lacks its line end, which goes
                             // before the first bytes written
  long file_pos = 0;         // output, append: where the next write-out goes in the file
  long lines_end = 0;        // output, append: where the whole lines written out so far end
  long written_back = 0;     // output, append: up to where the disk was asked to write already

  // What a check of the file needs beside its lines.
  long nul_dropped = 0;   // input: NUL bytes the reads have dropped
  bool line_cut = false;  // input: the last line read ended at the end of the data
  bool end_seen = false;  // input: data_end_of has looked past the end already
  data_end end;           // input: what it found there
};

channel g_channels[kLastChannel + 1];

void check_number(int number) {
  if (number < 1 || number > kLastChannel) fail(kBadFileNameOrNumber);
}

channel& open_channel(int number) {
  check_number(number);
  channel& c = g_channels[number];
  if (!c.open) fail(kBadFileNameOrNumber);
  return c;
}

// An open channel that reads may be given to the read primitives.
channel& reading_channel(int number) {
  channel& c = open_channel(number);
  if (c.mode != mode_input) fail(kInputPastEndOfFile);
  return c;
}

channel& writing_channel(int number) {
  channel& c = open_channel(number);
  if (c.mode == mode_input) fail(kBadFileMode);
  return c;
}

[[noreturn]] void fail_system(long result, std::string_view name) {
  fail_system_on(static_cast<int>(-result), name);
}

[[noreturn]] void fail_too_long(const channel& c) {
  fail_described(kOutOfStringSpace, c.name, "line longer than 32767 bytes");
}

[[noreturn]] void fail_past_end(const channel& c) {
  fail_described(kInputPastEndOfFile, c.name, "read past the end of the file");
}

// --- the byte source of an input channel ---

// Reads the next block into the used-up buffer. False at the physical end of the file.
bool read_block(channel& c) {
  if (c.len == c.block && c.block < kLongInputBlock) {  // a full block: the file goes on
    if (c.buffer.size() < kLongInputBlock) c.buffer.resize(kLongInputBlock);
    c.block = kLongInputBlock;
  }
  long r = fs.read(c.fd, c.buffer.data(), c.block);
  if (r < 0) fail_system(r, c.name);
  c.pos = 0;
  c.len = static_cast<size_t>(r);
  return r > 0;
}

// Fills the buffer when it is used up. False at the physical end of the file.
bool refill(channel& c) {
  return c.pos < c.len || read_block(c);
}

// The next byte, or -1 at the end of the data (the physical end or a Ctrl-Z, which stays unread).
int next_byte(channel& c) {
  if (c.end_mark) return -1;
  if (!refill(c) || c.buffer[c.pos] == kCtrlZ) {
    c.end_mark = true;
    return -1;
  }
  return c.buffer[c.pos++];
}

// Puts back the byte next_byte handed out last.
void put_back(channel& c) {
  --c.pos;
}

// --- the buffer of an output channel ---

// Writes the waiting bytes out. With `whole_lines` only those up to the last LF among them go,
// and the rest waits for the next write-out, so that a crash between two write-outs leaves
// whole lines; a full buffer always holds an LF, as no line is longer than half of it.
void write_out(channel& c, bool whole_lines = false) {
  if (c.len == 0) return;
  size_t n = c.len;
  while (whole_lines && n > 0 && c.buffer[n - 1] != kLF) --n;
  if (n == 0) n = c.len;
  const size_t waiting = c.len - n;
  c.len = 0;  // a failed write-out loses its bytes rather than write them twice
  long r = fs.write(c.fd, c.buffer.data(), n);
  if (r < 0 || static_cast<size_t>(r) < n) {
    // A full or failing disk: cut off any half line, so that the file ends with a whole line
    // and the next run does not write its first line onto a piece of another.
    if ((r > 0 || c.file_pos > c.lines_end) && fs.truncate(c.fd, c.lines_end) == 0)
      fs.seek(c.fd, c.lines_end, 0);
    c.file_pos = c.lines_end;
    if (r < 0) fail_system(r, c.name);
    fail_described(kDiskFull, c.name, "the disk is full: a write stored only part of its bytes");
  }
  for (size_t i = n; i-- > 0;)
    if (c.buffer[i] == kLF) {
      c.lines_end = c.file_pos + static_cast<long>(i) + 1;
      break;
    }
  c.file_pos += r;
  // A long file is handed to the disk as it grows, so that its final sync has little left to
  // wait for. Only a hint: its outcome changes nothing.
  if (c.file_pos - c.written_back >= kWritebackStep) {
    fs.start_writeback(c.fd, c.written_back, c.file_pos - c.written_back);
    c.written_back = c.file_pos;
  }
  std::memmove(c.buffer.data(), c.buffer.data() + n, waiting);
  c.len = waiting;
}

void put_bytes(channel& c, const char* bytes, size_t n) {
  if (c.line_to_end) {
    // What a run that was killed in the middle of a write left, or a line added by hand without
    // its end: ended, so that the first line appended starts a line of its own.
    c.line_to_end = false;
    put_bytes(c, "\r\n", 2);
  }
  while (n > 0) {
    if (c.len == c.buffer.size()) write_out(c, true);
    size_t room = std::min(n, c.buffer.size() - c.len);
    std::memcpy(c.buffer.data() + c.len, bytes, room);
    c.len += room;
    bytes += room;
    n -= room;
  }
}

// The NUL bytes dropped from a line or field count towards its length as its bytes do, so that
// no read takes in more than the longest text: a file of zero bytes ends with "Out of string
// space" at once instead of being read whole. Fails when `t`, with `nuls` NUL bytes dropped
// from it, would grow past that length by `more` bytes.
void check_length(const channel& c, const Text& t, long nuls, size_t more) {
  if (t.size() + static_cast<size_t>(nuls) + more > static_cast<size_t>(kTextLimit))
    fail_too_long(c);
}

void collect(const channel& c, Text& t, long nuls, unsigned char b) {
  check_length(c, t, nuls, 1);
  t.push_back(static_cast<char>(b));
}

void drop_nul(channel& c, const Text& t, long& nuls) {
  ++c.nul_dropped;
  ++nuls;
  check_length(c, t, nuls, 0);
}

// After a CR that ends a line or field: one LF directly after it is consumed with it.
void take_lf_after_cr(channel& c) {
  int b = next_byte(c);
  if (b >= 0 && b != kLF) put_back(c);
}

// Skips blanks; the first other byte is left unread. False when the data ends first.
bool skip_blanks(channel& c) {
  for (;;) {
    int b = next_byte(c);
    if (b < 0) return false;
    if (b != ' ') {
      put_back(c);
      return true;
    }
  }
}

// Collects a number field: up to a blank, a comma or a line end (an LF is dropped, and so is a
// CR right after it). Returns the byte that ended it: ',', CR, ' ' or -1 for the end of the data.
int collect_number_field(channel& c, Text& field) {
  bool after_dropped_lf = false;
  long nuls = 0;
  for (;;) {
    int b = next_byte(c);
    if (b < 0) return -1;
    if (b == ',') return ',';
    if (b == ' ') return ' ';
    if (b == kCR) {
      if (!after_dropped_lf) {
        take_lf_after_cr(c);
        return kCR;
      }
      after_dropped_lf = false;  // a CR right after a dropped LF is dropped too
      continue;
    }
    after_dropped_lf = b == kLF;
    if (b == 0) drop_nul(c, field, nuls);
    if (b == 0 || b == kLF) continue;
    collect(c, field, nuls, static_cast<unsigned char>(b));
  }
}

// After a number ended by a blank: blanks, then a comma or a line end.
void take_field_end(channel& c) {
  if (!skip_blanks(c)) return;
  int b = next_byte(c);
  if (b == ',') return;
  if (b == kCR) {
    take_lf_after_cr(c);
    return;
  }
  put_back(c);
}

// The usual line: ended by a CR within the buffer, with no control byte before it (no LF, NUL,
// Ctrl-Z, TAB ...), and the byte after the CR in the buffer too and no Ctrl-Z (which would end
// the data there). Takes it and returns it as a view into the buffer, or returns false and takes
// nothing; read_line_into reads any other line the long way, to the same result.
bool take_plain_line(channel& c, std::string_view* line) {
  if (c.end_mark || c.pos >= c.len) return false;
  const unsigned char* p = c.buffer.data() + c.pos;
  const unsigned char* e = c.buffer.data() + c.len;
  const unsigned char* q = first_control_byte(p, e);
  if (e - q < 2 || q[0] != kCR || q[1] == kCtrlZ || q - p > kTextLimit) return false;
  *line = std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
  c.pos = static_cast<size_t>(q + 1 - c.buffer.data()) + (q[1] == kLF ? 1 : 0);
  return true;
}

// The usual lines at the read position of `in` that `keep` accepts, counted into `lines`: where
// they end in its buffer (the read position when there is none). Takes nothing.
const unsigned char* usual_lines_end(const channel& in, usual_line_test keep, const void* context,
                                     long& lines) {
  const unsigned char* p = in.buffer.data() + in.pos;
  if (in.end_mark || in.pos >= in.len) return p;
  const unsigned char* e = in.buffer.data() + in.len;
  while (p < e) {
    const unsigned char* q = first_control_byte(p, e);
    if (e - q < 2 || std::memcmp(q, "\r\n", 2) != 0 || q - p > kTextLimit) break;
    if (!keep(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p)),
              context))
      break;
    p = q + 2;
    ++lines;
  }
  return p;
}

// Raises the failure of an open of `spelling` that the seam refused with `fd`.
[[noreturn]] void fail_open(const std::string& spelling, channel_mode mode, int fd) {
  // A name with a directory part whose directory is missing: "Path not found".
  size_t slash = spelling.rfind('/');
  if (fd == -ENOENT && slash != std::string::npos) {
    std::string directory = slash == 0 ? "/" : spelling.substr(0, slash);
    int dir_fd = fs.open(directory.c_str(), open_directory);
    if (dir_fd < 0) fail_on(kPathNotFound, directory, -dir_fd);
    fs.close(dir_fd);
  }
  // The seam's own refusals, in words rather than the error numbers that carry them.
  if (fd == -EINVAL)
    fail_described(kPathFileAccessError, spelling,
                   "not a regular file (a FIFO, a device or a socket)");
  if (fd == -ELOOP && mode != mode_input)
    fail_described(kPathFileAccessError, spelling,
                   "a symbolic link, which is never written through");
  if (fd == -EMLINK && mode == mode_append)
    fail_described(kPathFileAccessError, spelling,
                   "has a second name (a hard link), which is never written through");
  fail_system(fd, spelling);
}

// Where appending to a file begins, and whether its last line still lacks its line end.
struct append_point {
  long start = 0;
  bool within_line = false;
};

// Where appending to the file open on `fd` begins: at the first Ctrl-Z among its last 128
// bytes, else at its end; the file is positioned there. The byte before that place tells
// whether the file's last line has its line end: it has when that byte is a CR or an LF (an LF
// alone does not end a line, but a CR after it would not either), or when nothing is before
// it. On a failure `fd` is closed and the failure raised.
append_point append_start(int fd, const std::string& spelling) {
  long size = fs.seek(fd, 0, 1);
  long r = size;
  append_point at;
  if (size > 0) {
    // The last 128 bytes, and the one before them.
    long from = std::max(0L, size - 129);
    unsigned char tail[129];
    long got = 0;
    r = fs.seek(fd, from, 0);
    while (r >= 0 && got < size - from) {
      r = fs.read(fd, tail + got, static_cast<unsigned long>(size - from - got));
      if (r == 0) break;
      if (r > 0) got += r;
    }
    at.start = size;
    if (r >= 0) {
      for (long i = std::max(0L, size - 128 - from); i < got; ++i)
        if (tail[i] == kCtrlZ) {
          at.start = from + i;
          break;
        }
      const long before = at.start - from - 1;
      at.within_line = before >= 0 && before < got && tail[before] != kCR && tail[before] != kLF;
      r = fs.seek(fd, at.start, 0);
    }
  }
  if (r < 0) {
    fs.close(fd);
    fail_system(r, spelling);
  }
  return at;
}

// A file is written through one channel at a time: output or append of a file open on any
// channel fails.
void refuse_if_open_elsewhere(const name_lookup& found, channel_mode mode) {
  if (mode == mode_input) return;
  for (const channel& other : g_channels)
    if (other.open && same_file_name(other.name, found.spelling))
      fail_described(kFileAlreadyOpen, found.spelling, "open on another channel already");
}

// A file for output is made new, never written through the name of another: the old one goes
// first (a second name of another file, a link or a file of its own alike).
void remove_before_output(const name_lookup& found) {
  const int r = fs.unlink(found.spelling.c_str());
  if (r < 0 && r != -ENOENT) fail_system(r, found.spelling);
  note_file_removed(found.spelling);
}

// How the seam opens a file for `mode`; an input the listing showed as a regular file is opened
// on the listing's word when `on_listings_word`.
open_kind open_kind_for(const name_lookup& found, channel_mode mode, bool on_listings_word) {
  if (mode == mode_output) return open_writing;
  if (mode == mode_append) return open_updating;
  return on_listings_word && found.listed_regular ? open_reading_listed : open_reading;
}

// open_file once the name has been looked up. With `on_listings_word`, an input that the
// listing showed as a regular file is opened on its word (open_reading_listed, file_system.h):
// the many messages of a scan. Every other input is checked after its open, so that a FIFO or
// a device put in a station file's place since the listing is refused rather than read.
void open_found_file(const name_lookup& found, channel_mode mode, int number,
                     bool on_listings_word = false) {
  refuse_if_open_elsewhere(found, mode);
  if (mode == mode_input && !found.exists) fail_on(kFileNotFound, found.spelling, ENOENT);
  channel& c = g_channels[number];
  // The buffer stays with the channel number, so it is allocated once, not at every open; and
  // before the file is opened, so that running out of memory leaves no channel half open.
  if (c.buffer.size() < kOutputBlock) c.buffer.resize(kOutputBlock);
  if (mode == mode_output && found.exists) remove_before_output(found);
  const int fd = fs.open(found.spelling.c_str(), open_kind_for(found, mode, on_listings_word));
  if (fd < 0) fail_open(found.spelling, mode, fd);
  const bool created = !found.exists || mode == mode_output;
  if (created) note_file_created(found.spelling);
  const append_point at = mode == mode_append ? append_start(fd, found.spelling) : append_point{};

  c.open = true;
  c.mode = mode;
  c.fd = fd;
  c.name = found.spelling;
  c.block = kInputBlock;
  c.created = created;
  c.line_to_end = at.within_line;
  c.file_pos = at.start;
  c.lines_end = at.start;
  c.written_back = at.start;
}

// Fails unless `number` is a closed channel and `name` a name.
void check_free_channel(const Text& name, int number) {
  check_number(number);
  if (name.empty()) fail(kBadFileNameOrNumber);
  if (g_channels[number].open) fail(kFileAlreadyOpen);
}

// How every channel closes. With `write_out_first` the bytes an output channel holds are
// written out before its file is closed, and a failure of either is raised once the channel is
// closed; without, the file is closed as it stands and nothing is raised. The channel's buffer
// stays for the next open of that number.
void close_channel(channel& c, bool write_out_first) {
  if (!c.open) return;
  Failure failure{0, 0};
  if (write_out_first && c.mode != mode_input) {
    try {
      write_out(c);
    } catch (const Failure& f) {
      failure = f;  // raised again once the channel is closed
    }
  }
  const int r = fs.close(c.fd);
  std::string name;
  if (r < 0) name.swap(c.name);  // for the failure, once the channel is closed
  std::vector<unsigned char> buffer;
  buffer.swap(c.buffer);
  c = channel{};
  c.buffer.swap(buffer);
  if (!write_out_first) return;
  if (failure.number) throw failure;
  if (r < 0) fail_system(r, name);
}

}  // namespace

void open_file(const Text& name, channel_mode mode, int number) {
  check_free_channel(name, number);
  open_found_file(look_up_name(name), mode, number);
}

int open_input_file(const Text& name, int number) {
  try {
    check_free_channel(name, number);
    // The common miss, a number without a file, is answered from the name index alone.
    const name_lookup found = look_up_name(name);
    if (!found.exists) return kFileNotFound;
    open_found_file(found, mode_input, number, true);
  } catch (const Failure& f) {
    if (f.number != kFileNotFound && f.number != kPathNotFound) throw;
    return f.number;
  }
  return 0;
}

void close_file(int number) {
  check_number(number);
  close_channel(g_channels[number], true);
}

void close_all() {
  Failure first{0, 0};
  for (channel& c : g_channels) {
    try {
      close_channel(c, true);
    } catch (const Failure& f) {
      if (!first.number) first = f;  // every channel is closed before the first failure goes on
    }
  }
  if (first.number) throw first;
}

void abandon_channel(int number) {
  if (number >= 1 && number <= kLastChannel) close_channel(g_channels[number], false);
}

void abandon_all_channels() {
  for (channel& c : g_channels) {
    close_channel(c, false);
    std::vector<unsigned char>().swap(c.buffer);  // the run is over: its memory goes back
  }
}

float read_number(int number) {
  channel& c = reading_channel(number);
  if (!skip_blanks(c)) fail_past_end(c);
  Text field;
  if (collect_number_field(c, field) == ' ') take_field_end(c);
  try {
    return text_number(field);
  } catch (const Failure& f) {
    if (f.number != kOverflow) throw;
    fail_described(kOverflow, c.name, "the number \"" + field + "\" is too large");
  }
}

Text read_line(int number) {
  Text line;
  read_line_into(number, line);
  return line;
}

std::string_view read_line_view(int number, Text& scratch) {
  std::string_view line;
  if (take_plain_line(reading_channel(number), &line)) return line;
  read_line_into(number, scratch);
  return scratch;
}

long copy_lines_of_length(int from, int to, std::span<const size_t> lengths, usual_line_test keep,
                          const void* context) {
  channel& in = reading_channel(from);
  channel& out = writing_channel(to);
  if (in.end_mark || in.pos > in.len) return 0;
  const char* start = reinterpret_cast<const char*>(in.buffer.data() + in.pos);
  const char* end = reinterpret_cast<const char*>(in.buffer.data() + in.len);
  const char* p = start;
  long lines = 0;
  // The length of the line at `p` among `lengths`, 0 when it has none of them.
  const auto length_at = [&](const char* line) -> size_t {
    for (const size_t n : lengths)
      if (static_cast<size_t>(end - line) >= n + 2 && line[n] == '\r' && line[n + 1] == '\n')
        return n;
    return 0;
  };
  for (size_t n = length_at(p); n != 0 && keep(std::string_view(p, n), context); n = length_at(p)) {
    p += n + 2;
    ++lines;
  }
  put_bytes(out, start, static_cast<size_t>(p - start));
  in.pos += static_cast<size_t>(p - start);
  return lines;
}

void read_line_into(int number, Text& line) {
  channel& c = reading_channel(number);
  std::string_view plain;
  if (take_plain_line(c, &plain)) {
    line.assign(plain);
    return;
  }
  int first = next_byte(c);
  if (first < 0) fail_past_end(c);
  put_back(c);
  line.clear();
  int previous = -1;  // the byte before, for the rule that a CR right after an LF is kept
  long nuls = 0;
  for (;;) {
    if (c.end_mark || !refill(c)) {
      c.end_mark = true;
      c.line_cut = true;
      break;
    }
    // Take the run of bytes up to the next CR, NUL or Ctrl-Z in one piece: the other control
    // bytes, an LF too, belong to it.
    const unsigned char* p = c.buffer.data() + c.pos;
    const unsigned char* e = c.buffer.data() + c.len;
    const unsigned char* q =
        std::find_if(p, e, [](unsigned char b) { return b == kCR || b == 0 || b == kCtrlZ; });
    if (q > p) {
      check_length(c, line, nuls, static_cast<size_t>(q - p));
      line.append(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
      previous = q[-1];
      c.pos += static_cast<size_t>(q - p);
      continue;
    }
    int b = next_byte(c);
    if (b < 0) {  // Ctrl-Z
      c.line_cut = true;
      break;
    }
    if (b == 0) {
      previous = 0;
      drop_nul(c, line, nuls);
      continue;
    }
    // b is a CR.
    if (previous == kLF) {
      collect(c, line, nuls, kCR);
      previous = kCR;
      continue;
    }
    take_lf_after_cr(c);
    break;
  }
}

long copy_usual_lines(int from, int to, usual_line_test keep, const void* context) {
  channel& in = reading_channel(from);
  channel& out = writing_channel(to);
  long lines = 0;
  const unsigned char* start = in.buffer.data() + in.pos;
  const unsigned char* end = usual_lines_end(in, keep, context, lines);
  // The lines as they stand are what write_line would make of them: the bytes, then CR LF.
  put_bytes(out, reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
  in.pos += static_cast<size_t>(end - start);
  return lines;
}

long read_usual_lines(int from, usual_line_test take, const void* context) {
  channel& in = reading_channel(from);
  long lines = 0;
  const unsigned char* start = in.buffer.data() + in.pos;
  in.pos += static_cast<size_t>(usual_lines_end(in, take, context, lines) - start);
  return lines;
}

void read_again_from_start(int number) {
  channel& c = reading_channel(number);
  const long r = fs.seek(c.fd, 0, 0);
  if (r < 0) fail_system(r, c.name);
  c.pos = c.len = 0;
  c.end_mark = false;
  c.block = kInputBlock;
  c.nul_dropped = 0;
  c.line_cut = false;
  c.end_seen = false;
  c.end = data_end{};
}

bool at_end(int number) {
  channel& c = open_channel(number);
  if (c.mode != mode_input) fail(kBadFileMode);
  if (!c.end_mark && c.pos < c.len && c.buffer[c.pos] != kCtrlZ) return false;
  if (next_byte(c) < 0) return true;
  put_back(c);
  return false;
}

void write_line(int number, std::string_view t) {
  channel& c = writing_channel(number);
  put_bytes(c, t.data(), t.size());
  put_bytes(c, "\r\n", 2);
}

void write_number_line(int number, float x) {
  Text t = number_text(x) + " ";
  write_line(number, t);
}

void sync_file(int number) {
  channel& c = writing_channel(number);
  write_out(c);
  int r = fs.sync(c.fd);
  if (r < 0) fail_system(r, c.name);
}

void sync_current_directory() {
  int fd = fs.open(".", open_directory);
  if (fd < 0) fail_system(fd, current_directory_name());
  int r = fs.sync(fd);
  int closed = fs.close(fd);
  if (r < 0) fail_system(r, current_directory_name());
  if (closed < 0) fail_system(closed, current_directory_name());
}

bool channel_created_its_file(int number) {
  return writing_channel(number).created;
}

Text channel_file_name(int number) {
  if (number < 1 || number > kLastChannel || !g_channels[number].open) return Text();
  return g_channels[number].name;
}

long nul_bytes_dropped(int number) {
  return reading_channel(number).nul_dropped;
}

data_end data_end_of(int number) {
  channel& c = reading_channel(number);
  if (!c.end_mark || c.end_seen) return c.end;
  c.end_seen = true;
  c.end.within_line = c.line_cut;
  // At a Ctrl-Z the byte source stays on it; at the physical end the buffer is used up.
  if (c.pos >= c.len || c.buffer[c.pos] != kCtrlZ) return c.end;
  c.end.at_ctrl_z = true;
  size_t from = c.pos + 1;
  for (;;) {
    for (size_t i = from; i < c.len; ++i) {
      const unsigned char b = c.buffer[i];
      if (b != kCtrlZ) ++c.end.bytes_after;
      if (b == kCR || b == kLF) ++c.end.line_end_bytes_after;
    }
    long r = fs.read(c.fd, c.buffer.data(), c.buffer.size());
    if (r < 0) fail_system(r, c.name);
    if (r == 0) break;
    c.len = static_cast<size_t>(r);
    from = 0;
  }
  c.pos = c.len = 0;
  return c.end;
}
