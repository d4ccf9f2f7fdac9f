// Reads arbitrary file contents through read_line, read_line_view, read_number and at_end.
//
// The first input byte chooses the run: with its two low bits 0 the file is read by read_line
// alone and every line is compared with the line rules worked out independently below; else a
// sequence of all four calls is drawn from it. With its high bit set the rest of the input is
// repeated to beyond the longest text, so that long lines and fields are met too.
//
// The file is read from memory through the file-system seam (memory_file.h), not from a disk.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "channel.h"
#include "failure.h"
#include "memory_file.h"

namespace {

constexpr unsigned char kCR = 13, kLF = 10, kCtrlZ = 26;
constexpr size_t kLongest = 32767;

void require(bool ok, const char* what, int failure = 0) {
  if (ok) return;
  std::fprintf(stderr, "property broken: %s (failure %d)\n", what, failure);
  std::abort();
}

constexpr char kInputName[] = "INPUT.TXT";

// Opens the memory file on channel 1, found through the name index as a station file is.
void open_input() {
  int failure = 0;
  try {
    open_file(kInputName, mode_input, 1);
  } catch (const Failure& f) {
    failure = f.number;
  }
  require(failure == 0, "the input file opens", failure);
}

// The only failures a read may raise on any file contents.
bool acceptable(int number) {
  return number == kInputPastEndOfFile || number == kOutOfStringSpace || number == kOverflow;
}

bool has_nul(const std::string& t) {
  return t.find('\0') != std::string::npos;
}

// A CR stays in a line only right after an LF.
bool line_shape_ok(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) == kCR &&
        (i == 0 || static_cast<unsigned char>(line[i - 1]) != kLF))
      return false;
  return true;
}

// The lines of the data before its first Ctrl-Z: a line ends at a CR that does not directly
// follow an LF, one LF after that CR goes with it, NUL bytes are dropped (and counted in
// `nuls`: they count towards the longest line).
struct line_model {
  const std::string& data;
  size_t pos = 0;
  size_t nuls = 0;  // of the last line
  bool at_end() const { return pos >= data.size(); }
  std::string next() {
    nuls = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    std::string line;
    int previous = -1;
    while (pos < n) {
      // A run of bytes that are neither NUL nor CR goes into the line whole.
      size_t run = pos;
      while (run < n && d[run] != 0 && d[run] != kCR) ++run;
      if (run > pos) {
        line.append(data, pos, run - pos);
        previous = d[run - 1];
        pos = run;
        continue;
      }
      unsigned char b = d[pos++];
      if (b == 0) {
        previous = 0;
        ++nuls;
        continue;
      }
      if (previous != kLF) {  // b is a CR
        if (pos < n && d[pos] == kLF) ++pos;
        break;
      }
      line.push_back(static_cast<char>(b));
      previous = b;
    }
    return line;
  }
};

void lines_against_model(const std::string& bytes) {
  std::string data = bytes.substr(0, bytes.find(static_cast<char>(kCtrlZ)));
  line_model model{data};
  for (;;) {
    bool end = at_end(1);
    require(end == model.at_end(), "at_end agrees with the line rules");
    std::string line;
    int failure = 0;
    try {
      line = read_line(1);
    } catch (const Failure& f) {
      failure = f.number;
    }
    if (end) {
      require(failure == kInputPastEndOfFile, "read_line at the end fails with end of file");
      require(at_end(1), "the end stays");
      return;
    }
    std::string want = model.next();
    if (want.size() + model.nuls > kLongest) {
      require(failure == kOutOfStringSpace, "an overlong line is out of string space");
      return;
    }
    require(failure == 0, "read_line before the end succeeds");
    require(line == want, "read_line agrees with the line rules");
  }
}

void mixed_reads(unsigned char selector, size_t data_size) {
  uint32_t state = 0x9E3779B9u ^ selector ^ static_cast<uint32_t>(data_size << 8);
  auto draw = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % 4;
  };
  size_t consuming_reads = 0;  // reads that took bytes: each takes at least one
  int reads_after_end = 0;
  bool ended = false;
  while (reads_after_end < 6) {
    unsigned op = draw();
    if (op == 3) {
      bool end = at_end(1);
      require(!ended || end, "at_end stays true");
      ended = ended || end;
      continue;
    }
    std::string text;
    int failure = 0;
    try {
      if (op == 0) {
        text = read_line(1);
        require(line_shape_ok(text), "no CR in a line unless right after an LF");
      } else if (op == 1) {
        std::string scratch;
        text = std::string(read_line_view(1, scratch));
        require(line_shape_ok(text), "no CR in a line view unless right after an LF");
      } else {
        read_number(1);
      }
    } catch (const Failure& f) {
      failure = f.number;
    }
    require(failure == 0 || acceptable(failure), "only end of file, string space and overflow",
            failure);
    require(!has_nul(text), "no NUL in a result");
    require(text.size() <= kLongest, "no result longer than the longest text");
    if (ended) {
      require(failure == kInputPastEndOfFile, "after at_end every read fails with end of file",
              failure);
      ++reads_after_end;
      continue;
    }
    if (failure == kInputPastEndOfFile) {
      require(at_end(1), "a read that met the end leaves at_end true");
      ended = true;
      continue;
    }
    ++consuming_reads;
    require(consuming_reads <= data_size, "every read takes at least one byte");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  unsigned char selector = input[0];
  std::string bytes(reinterpret_cast<const char*>(input + 1), size - 1);
  if ((selector & 0x80) && !bytes.empty()) {
    std::string piece = bytes;
    while (bytes.size() <= kLongest + 64) bytes += piece;
  }
  const memory_file_scope file(kInputName, bytes);
  open_input();
  if ((selector & 3) == 0) {
    lines_against_model(bytes);
  } else {
    size_t before_ctrl_z = std::min(bytes.size(), bytes.find(static_cast<char>(kCtrlZ)));
    mixed_reads(selector, before_ctrl_z);
  }
  // Closed before the real table is back. close_file keeps the channel's buffer for the next
  // input, as it does between two files a program opens on one channel, so that stale bytes
  // of an earlier file would show in the reads of the next.
  close_file(1);
  return 0;
}
