#include "message_scan.h"

#include "channel.h"
#include "failure.h"
#include "harvest_channels.h"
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
  Text line;  // the line read last, its storage reused from line to line
};

// A failure in the probe or the scan: a miss is taken, anything else ends the run.
void take_miss_or_raise(const Failure& f) {
  if (!is_miss(f.number)) throw f;
}

// Looks for a first message in steps of 25 from 1; sets the start and the miss limit.
void probe(scan_state& s, float stored_number) {
  s.miss_limit = 65536;
  s.start_number = stored_number;
  for (float p = 1; p <= kLastMessageNumber; p = p + kProbeStep) {
    at_statement(st_probe);
    if (int failure = open_input_file(message_file_name(p), kMessageChannel)) {
      take_miss_or_raise(Failure{failure, st_probe});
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
bool read_message_head(scan_state& s, harvest_table& table, float m, int* open_failure) {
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
    if (capture_route_line(table, line)) return true;
  }
  at_statement(st_close_message);
  close_file(kMessageChannel);
  return false;
}

// Walks the message numbers upward from the start number.
void scan(scan_state& s, harvest_table& table) {
  s.miss_counter = 0;
  for (float m = s.start_number; m <= kLastMessageNumber; m = m + 1) {
    Failure failure{0, 0};
    try {
      int open_failure = 0;
      if (read_message_head(s, table, m, &open_failure)) return;
      if (open_failure) failure = Failure{open_failure, st_open_message};
    } catch (const Failure& f) {
      failure = f;
    }
    if (failure.number) {
      take_miss_or_raise(failure);
      at_statement(st_miss);
      s.miss_counter = s.miss_counter + 1;
      if (s.miss_counter > s.miss_limit) return;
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
