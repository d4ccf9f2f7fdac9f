#include "message_scan.h"

#include <cmath>
#include <vector>

#include "channel.h"
#include "failure.h"
#include "harvest_channels.h"
#include "name_index.h"
#include "number.h"

namespace {

constexpr float kLastMessageNumber = 65536;
constexpr float kProbeStep = 25;

// The scan's values, single precision like every number of the program.
struct scan_state {
  float miss_limit = 0;
  float start_number = 0;
  float miss_counter = 0;
  float last_message_number = 0;
  Text line;  // a line that could not be handed out from the channel's buffer
  // Numbers that only the name index called missing since the last message opened. The index
  // lists the directory once, and a listing taken while the station writes messages may lack
  // an older message and hold a newer one; before the scan reads past them, each is asked of
  // the disk itself.
  std::vector<float> unconfirmed_misses;
};

// What the head of one message came to.
enum class head_outcome { read, table_full, missing, go_back };

// Looks for a first message in steps of 25 from 1; sets the start and the miss limit.
void probe(scan_state& s, float stored_number) {
  s.miss_limit = 65536;
  s.start_number = stored_number;
  for (float p = 1; p <= kLastMessageNumber; p = p + kProbeStep) {
    at_statement(st_probe);
    // A missing message is a miss; any other failure of the open ends the run.
    if (open_input_file(message_file_name(p), kMessageChannel)) continue;
    close_file(kMessageChannel);
    s.start_number = p - 1000;
    s.miss_limit = 1000;
    return;
  }
}

// Up to this many unconfirmed misses are asked of the disk one by one (two opens each at most);
// more, as after a probe, are settled by one fresh listing of the directory. A listing begun
// after a file was made holds it.
constexpr size_t kMissesConfirmedByOpening = 16;

// The first of the unconfirmed misses that is on the disk after all, if any; the list is
// emptied either way.
bool first_confirmed_miss(scan_state& s, float* number) {
  const bool by_listing = s.unconfirmed_misses.size() > kMissesConfirmedByOpening;
  if (by_listing) forget_directory_listing();
  bool found = false;
  for (float n : s.unconfirmed_misses) {
    const Text name = message_file_name(n);
    if (by_listing ? look_up_name(name).exists : confirm_name_on_disk(name)) {
      *number = n;
      found = true;
      break;
    }
  }
  s.unconfirmed_misses.clear();
  return found;
}

// Reads the route lines at the head of message m. A message that is not there is reported in
// `open_failure` rather than raised. When a number missed before m turns out to be there,
// nothing of m is read and `back_to` is that number.
// This is the step the scan takes tens of thousands of times, between system calls that leave
// the processor's caches and predictors cold: it is compiled as one piece (every call in it that
// can be inlined is), so that it makes few calls besides the system's. The rare paths it reaches
// (failures, the listing, the slow line reader) are kept out of line where they are defined.
[[gnu::flatten]] head_outcome read_message_head(scan_state& s, harvest_table& table, float m,
                                                int* open_failure, float* back_to) {
  at_statement(st_open_message);
  const Text name = message_file_name(m);
  *open_failure = open_input_file(name, kMessageChannel);
  if (*open_failure) {
    // A miss the name index alone answered, without asking the disk.
    if (*open_failure == kFileNotFound && !look_up_name(name).exists)
      s.unconfirmed_misses.push_back(m);
    return head_outcome::missing;
  }
  if (!s.unconfirmed_misses.empty() && first_confirmed_miss(s, back_to)) {
    close_file(kMessageChannel);
    return head_outcome::go_back;
  }
  for (;;) {
    at_statement(st_read_message);
    if (at_end(kMessageChannel)) break;
    // A view into the channel's buffer, valid until the next read of the message.
    const std::string_view line = read_line_view(kMessageChannel, s.line);
    s.miss_counter = 0;
    s.last_message_number = m;
    if (!is_route_line(line)) break;
    // A line holding an LF runs over LF-only line ends up to the next CR: it is not captured,
    // but it is a route line, so the head goes on with the next line.
    if (line.find('\n') != std::string_view::npos) continue;
    at_statement(st_capture);
    if (capture_route_line(table, line)) return head_outcome::table_full;
  }
  at_statement(st_close_message);
  close_file(kMessageChannel);
  return head_outcome::read;
}

// Walks the message numbers upward from the start number.
void scan(scan_state& s, harvest_table& table) {
  s.miss_counter = 0;
  for (float m = s.start_number; m <= kLastMessageNumber; m = m + 1) {
    bool missed = false;
    try {
      int open_failure = 0;
      float back_to = 0;
      switch (read_message_head(s, table, m, &open_failure, &back_to)) {
        case head_outcome::table_full:
          return;
        case head_outcome::go_back:
          m = back_to - 1;  // the loop goes on with back_to itself
          continue;
        case head_outcome::missing:
          missed = true;
          break;
        case head_outcome::read:
          break;
      }
    } catch (const Failure& f) {
      // The scan's error trap: a miss is taken, any other failure ends the run as it stands.
      if (!is_miss(f.number)) throw;
      missed = true;
    }
    if (missed) {
      at_statement(st_miss);
      s.miss_counter = s.miss_counter + 1;
      if (s.miss_counter > s.miss_limit) return;
      close_file(kMessageChannel);
    }
    if (m + 1 == m) return;  // a number too large to count on from
  }
}

}  // namespace

namespace {

// message_file_name the long way, for a number that is not whole or not above 0.
[[gnu::noinline]] Text message_file_name_from_text(float n) {
  const Text number = number_text(n);
  std::string_view digits = number;
  if (digits.front() == ' ') digits.remove_prefix(1);
  Text name;
  name.reserve(digits.size() + 6);
  name.append("BB").append(digits).append(".MSG");
  return name;
}

}  // namespace

Text message_file_name(float n) {
  // The scan names every number it tries, nearly always a whole one above 0: its digits go in
  // place, as number_text writes them.
  if (n > 0 && n < 1e7f && n == std::trunc(n)) {
    // Written from its end: ".MSG", the digits, "BB".
    char name[2 + 7 + 4];
    char* const end = name + sizeof name;
    char* first = end;
    for (const char c : {'G', 'S', 'M', '.'}) *--first = c;
    for (long v = static_cast<long>(n); v > 0; v /= 10) *--first = static_cast<char>('0' + v % 10);
    *--first = 'B';
    *--first = 'B';
    return Text(first, static_cast<size_t>(end - first));
  }
  return message_file_name_from_text(n);
}

bool is_miss(int failure_number) {
  switch (failure_number) {
    case kFileNotFound:
    case kPathNotFound:
    case kOutOfStringSpace:
    case kIllegalFunctionCall:
    case kOverflow:
    case kInputPastEndOfFile:
      return true;
  }
  return false;
}

float scan_messages(float stored_number, harvest_table& table) {
  scan_state s;
  if (stored_number == 0) {
    probe(s, stored_number);
  } else {
    s.miss_limit = 250;
    s.start_number = stored_number;
  }
  scan(s, table);
  return s.last_message_number;
}
