#include "heard_renewal.h"

#include <new>

#include "channel.h"
#include "update_channels.h"

namespace {

// Stops the renewal where it stands, both files closed.
void give_up(heard_renewal& r) {
  r.writing = false;
  r.entries.reset();
  abandon_channel(kHeardChannel);
  abandon_channel(kNewHeardChannel);
}

// renew_entry_of_line, which may raise.
void write_entry_of_line(heard_renewal& r, std::string_view line,
                         std::optional<heard_day> heard_now) {
  heard_entries& entries = *r.entries;
  // Most lines keep their entry as it stands, the next line of the heard file.
  if (!heard_now && entries.copy_entry_in_buffer(line, kNewHeardChannel)) return;
  if (!put_heard_call_of(line, r.call)) return;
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
    r.entries = std::make_unique<heard_entries>();
    r.usable = r.entries->look().usable;
    open_file(kNewHeardFileName, mode_output, kNewHeardChannel);
    r.writing = true;
  });
}

void renew_entry_of_line(heard_renewal& r, std::string_view line,
                         std::optional<heard_day> heard_now) {
  if (r.writing) guarded(r, [&] { write_entry_of_line(r, line, heard_now); });
}

void finish_heard_renewal(heard_renewal& r, const heard_news& news) {
  guarded(r, [&] {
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
