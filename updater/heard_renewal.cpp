#include "heard_renewal.h"

#include <new>

#include "channel.h"
#include "update_channels.h"

namespace {

// The calls noted at most before their entries are written: a few buffers of the heard file.
constexpr size_t kPendingCallBytes = kHeardCallLength * 4096;

// Stops the renewal where it stands, both files closed.
void give_up(heard_renewal& r) {
  r.writing = false;
  r.pending_bytes = 0;
  r.entries.reset();
  abandon_channel(kHeardChannel);
  abandon_channel(kNewHeardChannel);
}

// Writes the entry of `r.call`, the call of the next line of the new lookup file, heard now on
// `heard_now` (none when not): the long way, for one entry at a time.
void write_entry_of_call(heard_renewal& r, std::optional<heard_day> heard_now) {
  heard_entries& entries = *r.entries;
  if (!heard_now) {
    if (const std::optional<std::string_view> kept = entries.line_in_step_for(r.call)) {
      write_line(kNewHeardChannel, *kept);
      return;
    }
  }
  const std::optional<heard_entry> old = entries.entry_for(r.call);
  if (r.usable && !entries.look().usable) {
    r.foreign = entries.look();
    give_up(r);
    return;
  }
  put_heard_line(renewed_entry(r.call, old, heard_now, r.today), r.written);
  write_line(kNewHeardChannel, r.written);
}

// Writes the entries of the lines noted in `r.pending`: in runs copied from the heard file as
// they stand where it is in step, the others one at a time.
void write_pending_entries(heard_renewal& r) {
  std::string_view calls(r.pending.data(), r.pending_bytes);
  while (r.writing && !calls.empty()) {
    calls.remove_prefix(r.entries->copy_entries_in_buffer(calls, kNewHeardChannel) *
                        kHeardCallLength);
    if (calls.empty()) break;
    r.call.assign(calls.substr(0, kHeardCallLength));
    calls.remove_prefix(kHeardCallLength);
    write_entry_of_call(r, std::nullopt);
  }
  r.pending_bytes = 0;
}

// renew_entry_of_line for a line heard now, which may raise: the entries noted go first.
void write_entry_of_heard_line(heard_renewal& r, std::string_view line, heard_day heard_now) {
  write_pending_entries(r);
  if (r.writing && put_heard_call_of(line, r.call)) write_entry_of_call(r, heard_now);
}

// Runs `step` of the renewal; a failure or running out of memory gives it up.
template <class Step>
void guarded(heard_renewal& r, Step step) {
  try {
    step();
  } catch (const Failure& failure) {
    r.failure = failure;
    give_up(r);
  } catch (const std::bad_alloc&) {
    r.failure = Failure(kOutOfMemory);
    give_up(r);
  }
}

}  // namespace

void begin_heard_renewal(heard_renewal& r) {
  guarded(r, [&] {
    r.today = run_day();
    r.pending.assign(kPendingCallBytes, ' ');
    r.entries = std::make_unique<heard_entries>();
    r.usable = r.entries->look().usable;
    open_file(kNewHeardFileName, mode_output, kNewHeardChannel);
    r.writing = true;
  });
}

void renew_entry_of_line(heard_renewal& r, std::string_view line,
                         std::optional<heard_day> heard_now) {
  if (!r.writing) return;
  if (heard_now) {
    guarded(r, [&] { write_entry_of_heard_line(r, line, *heard_now); });
    return;
  }
  // Most lines: the call noted, its entry written with the next run of them.
  if (!put_heard_call_at(line, r.pending.data() + r.pending_bytes)) return;
  r.pending_bytes = r.pending_bytes + kHeardCallLength;
  if (r.pending_bytes == r.pending.size()) guarded(r, [&] { write_pending_entries(r); });
}

void renew_entry_of_new_call(heard_renewal& r, std::string_view record, heard_day heard_now) {
  if (!r.writing) return;
  guarded(r, [&] {
    write_pending_entries(r);
    if (!r.writing || !put_heard_call_of(record, r.call)) return;
    put_heard_line(renewed_entry(r.call, std::nullopt, heard_now, r.today), r.written);
    write_line(kNewHeardChannel, r.written);
  });
}

void finish_heard_renewal(heard_renewal& r, const heard_news& news) {
  guarded(r, [&] {
    if (!r.writing) return;
    write_pending_entries(r);
    if (!r.writing) return;
    // Only a heard file of the form to its end gives its entries to the new one.
    r.entries->read_to_end();
    if (r.usable && !r.entries->look().usable) {
      r.foreign = r.entries->look();
      give_up(r);
      return;
    }
    sync_file(kNewHeardChannel);
    close_file(kNewHeardChannel);
    r.writing = false;
    if (!r.usable) say_heard_file_started_anew(r.entries->look());
    put_new_heard_file_in_place();
  });
  if (r.failure)
    leave_heard_file(*r.failure);
  else if (r.foreign)
    start_heard_file_anew(*r.foreign, news);
}

void restart_heard_renewal(heard_renewal& r) {
  give_up(r);
  r.failure.reset();
  r.foreign.reset();
  begin_heard_renewal(r);
}

void abandon_heard_renewal(heard_renewal& r) {
  give_up(r);
  discard_new_heard_file();
}
