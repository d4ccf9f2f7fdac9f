#include "message_scan.h"

#include "channel.h"
#include "failure.h"
#include "number.h"
#include "route_capture.h"
#include "settings.h"

namespace {

constexpr int kMessageChannel = 2;
constexpr int kCounterChannel = 3;
constexpr float kLastMessageNumber = 65536;
constexpr float kProbeStep = 25;

// Statement numbers, as the error report names them ("line N of module TALVIREN").
enum statement : int {
  st_read_settings = 10,
  st_switch_to_messages = 20,
  st_create_counter = 30,
  st_open_harvest = 40,
  st_read_counter = 50,
  st_probe = 60,
  st_open_message = 70,
  st_read_message = 71,
  st_capture = 72,
  st_close_message = 73,
  st_miss = 80,
  st_sync_harvest = 90,
  st_write_counter = 91,
  st_switch_home = 92,
};

// The scan's values, single precision like every number of the program.
struct scan_state {
  float stored_number = 0;
  float miss_limit = 0;
  float start_number = 0;
  float miss_counter = 0;
  float last_message_number = 0;
  Text line;  // the line read last, its storage reused from line to line
};

// A failure in the probe or the scan: a miss goes to the error trap (and the run into handler
// state); anything else, or a miss in handler state, ends the run.
void trap_or_raise(const Failure& f) {
  if (!is_miss(f.number) || !error_trap_takes(f)) throw f;
}

// Looks for a first message in steps of 25 from 1; sets the start and the miss limit.
void probe(scan_state& s) {
  s.miss_limit = 65536;
  s.start_number = s.stored_number;
  for (float p = 1; p <= kLastMessageNumber; p = p + kProbeStep) {
    at_statement(st_probe);
    set_error_trap();
    if (int failure = open_input_file(message_file_name(p), kMessageChannel)) {
      trap_or_raise(Failure{failure, st_probe});
      resume_at();
      continue;
    }
    close_file(kMessageChannel);
    s.start_number = p - 1000;
    s.miss_limit = 1000;
    return;
  }
}

// Reads the route lines at the head of message m. Returns true when the table became full.
// A message that cannot be opened is reported in `open_failure` rather than raised.
bool read_message_head(scan_state& s, float m, int* open_failure) {
  at_statement(st_open_message);
  *open_failure = open_input_file(message_file_name(m), kMessageChannel);
  if (*open_failure) return false;
  for (;;) {
    at_statement(st_read_message);
    if (at_end(kMessageChannel)) break;
    Text& line = s.line;
    read_line_into(kMessageChannel, line);
    s.miss_counter = 0;
    s.last_message_number = m;
    if (!is_route_line(line)) break;
    // A line holding an LF runs over LF-only line ends up to the next CR: it is not captured,
    // but it is a route line, so the head goes on with the next line.
    if (line.find('\n') != Text::npos) continue;
    at_statement(st_capture);
    if (capture_route_line(line)) return true;
  }
  at_statement(st_close_message);
  close_file(kMessageChannel);
  return false;
}

// Walks the message numbers upward from the start number.
void scan(scan_state& s) {
  s.miss_counter = 0;
  set_error_trap();
  for (float m = s.start_number; m <= kLastMessageNumber; m = m + 1) {
    Failure failure{0, 0};
    try {
      int open_failure = 0;
      if (read_message_head(s, m, &open_failure)) return;
      if (open_failure) failure = Failure{open_failure, st_open_message};
    } catch (const Failure& f) {
      failure = f;
    }
    if (failure.number) {
      trap_or_raise(failure);
      at_statement(st_miss);
      s.miss_counter = s.miss_counter + 1;
      // Beyond the limit the scan ends without resuming: the run stays in handler state.
      if (s.miss_counter > s.miss_limit) return;
      resume_at();
      close_file(kMessageChannel);
    }
    if (m + 1 == m) return;  // a number too large to count on from
  }
}

}  // namespace

Text message_file_name(float n) {
  Text number = number_text(n);
  if (text_left(number, 1) == " ") number = text_mid(number, 2);
  return text_join(text_join("BB", number), ".MSG");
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

void harvest_messages() {
  at_statement(st_read_settings);
  settings dirs = read_settings();
  at_statement(st_switch_to_messages);
  switch_directory(dirs.message_directory);

  at_statement(st_create_counter);
  open_file("MSGNO.FIL", mode_append, 1);
  close_all();
  at_statement(st_open_harvest);
  open_file("LOOKUP.IN", mode_append, kHarvestChannel);

  scan_state s;
  at_statement(st_read_counter);
  open_file("MSGNO.FIL", mode_input, kCounterChannel);
  if (!at_end(kCounterChannel)) s.stored_number = read_number(kCounterChannel);
  close_file(kCounterChannel);

  if (s.stored_number == 0) {
    probe(s);
  } else {
    s.miss_limit = 250;
    s.start_number = s.stored_number;
  }
  scan(s);

  // Finish: the harvest reaches stable storage before the counter moves past it.
  at_statement(st_sync_harvest);
  sync_file(kHarvestChannel);
  close_all();
  at_statement(st_write_counter);
  open_file("MSGNO.FIL", mode_output, kCounterChannel);
  write_number_line(kCounterChannel, s.last_message_number);
  close_all();
  at_statement(st_switch_home);
  switch_directory(dirs.home_directory);
}
