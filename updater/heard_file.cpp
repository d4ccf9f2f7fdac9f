#include "heard_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "channel.h"
#include "console.h"
#include "failure.h"
#include "file_ops.h"
#include "lookup_record.h"
#include "shown_bytes.h"
#include "update_channels.h"

namespace {

constexpr std::string_view kKeepWord = " keep";
// Call, blank, date, blank, date.
constexpr size_t kHeardLineLength = kHeardCallLength + 1 + 10 + 1 + 10;

// The last date text of each of the two columns of a heard file that read as a day, with its
// day: the entries of a heard file mostly share their dates.
struct known_date {
  char text[kDateTextLength] = {};
  heard_day day = 0;
  bool known = false;
};
known_date g_known_dates[2];

// True when the kDateTextLength bytes at `text` are the last known date text of `column`.
bool is_known_date(const char* text, int column) {
  const known_date& k = g_known_dates[column];
  return k.known && std::memcmp(text, k.text, kDateTextLength) == 0;
}

// The day of a date text as day_of_date_text reads it, the last one of each column kept.
std::optional<heard_day> day_in_column(std::string_view text, int column) {
  known_date& k = g_known_dates[column];
  if (text.size() != kDateTextLength) return day_of_date_text(text);
  if (is_known_date(text.data(), column)) return k.day;
  const std::optional<heard_day> day = day_of_date_text(text);
  if (day) {
    text.copy(k.text, sizeof k.text);
    k.day = *day;
    k.known = true;
  }
  return day;
}

// put_date_text, the last day of each of the two columns kept with its text, as most entries
// share their dates.
void put_date_in_column(heard_day day, char* text, int column) {
  struct known_text {
    heard_day day = 0;
    char text[kDateTextLength] = {};
    bool known = false;
  };
  static known_text known[2];
  known_text& k = known[column];
  if (!k.known || k.day != day) {
    put_date_text(day, k.text);
    k.day = day;
    k.known = true;
  }
  std::copy(k.text, k.text + kDateTextLength, text);
}

bool is_keep_word(std::string_view t) {
  if (t.size() != kKeepWord.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i] >= 'A' && t[i] <= 'Z' ? static_cast<char>(t[i] - 'A' + 'a') : t[i];
    if (c != kKeepWord[i]) return false;
  }
  return true;
}

// True when `heard`, a line of kHeardLineLength bytes or that and kKeepWord, is the entry of
// `call` (seven characters) as put_heard_line writes it.
bool is_written_entry_of(std::string_view heard, std::string_view call) {
  const char* h = heard.data();
  if (std::memcmp(h, call.data(), kHeardCallLength) != 0) return false;
  if (h[kHeardCallLength] != ' ' || h[kHeardCallLength + 11] != ' ') return false;
  if (heard.size() != kHeardLineLength &&
      std::memcmp(h + kHeardLineLength, kKeepWord.data(), kKeepWord.size()) != 0)
    return false;
  const std::string_view first(h + kHeardCallLength + 1, kDateTextLength);
  const std::string_view last(h + kHeardCallLength + 12, kDateTextLength);
  return (is_known_date(first.data(), 0) || day_in_column(first, 0)) &&
         (is_known_date(last.data(), 1) || day_in_column(last, 1));
}

// The words of a failure for a line on standard error: the run's line without "morskale: "
// and its line end, "HEARD.NEW: No space left on device".
std::string failure_words(const Failure& failure) {
  char line[kLongestFailureLine];
  const unsigned long n = format_failure_line(line, sizeof line, failure, "morskale");
  std::string words(line, n);
  const std::string prefix = "morskale: ";
  if (words.starts_with(prefix)) words.erase(0, prefix.size());
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  return words;
}

// Opens the lookup file to be read and the new heard file to be written.
void open_lookup_and_new_heard_file() {
  open_file("HLOOKUP.BB", mode_input, kLookupChannel);
  open_file(kNewHeardFileName, mode_output, kNewHeardChannel);
}

// Writes the new heard file from the lookup file, both open, and brings it to stable storage.
// False, with nothing synced, when a heard file that was usable turns out not to be on the way.
bool write_renewed_entries(heard_entries& entries, const heard_news& news, heard_day today) {
  const bool usable = entries.look().usable;
  Text scratch;
  std::string call;
  std::string written;
  while (!at_end(kLookupChannel)) {
    if (!put_heard_call_of(read_line_view(kLookupChannel, scratch), call)) continue;
    const std::optional<heard_entry> old = entries.entry_for(call);
    if (usable && !entries.look().usable) return false;
    put_heard_line(renewed_entry(call, old, news, today), written);
    write_line(kNewHeardChannel, written);
  }
  entries.read_to_end();
  if (usable && !entries.look().usable) return false;
  sync_file(kNewHeardChannel);
  return true;
}

// Says that the heard file `look` found is started anew, and writes "HEARD.NEW" from the lookup
// file without its entries, leaving its channel open; the lookup file's channel is closed first,
// wherever it stands.
bool write_heard_file_anew(const heard_file_look& look, const heard_news& news, heard_day today) {
  say_heard_file_started_anew(look);
  abandon_channel(kLookupChannel);
  abandon_channel(kNewHeardChannel);
  heard_entries none(look, false);
  open_lookup_and_new_heard_file();
  return write_renewed_entries(none, news, today);
}

// Writes "HEARD.NEW" and brings it to stable storage, leaving its channel open; false when a
// sort finds no heard file it can use, which leaves none to put in place. A run reads the heard
// file once, in step, checking it as it goes; where it turns out not usable after all, the new
// heard file is written again from the top, started anew.
bool write_new_heard_file(const heard_news& news, bool whole) {
  const heard_day today = run_day();
  if (whole) {
    const heard_file_look look = look_at_heard_file();
    if (!look.usable) return false;  // a sort: the next run starts it anew
    heard_entries entries(look, true);
    open_lookup_and_new_heard_file();
    return write_renewed_entries(entries, news, today);
  }
  heard_entries entries;
  if (!entries.look().usable) say_heard_file_started_anew(entries.look());
  open_lookup_and_new_heard_file();
  if (write_renewed_entries(entries, news, today)) return true;
  return write_heard_file_anew(entries.look(), news, today);
}

// Writes "HEARD.NEW" and puts it in place, once `write` has written and synced it (false:
// nothing to put in place); a failure leaves "HEARD.DAT" as it was.
template <class Write>
void renew_by(Write write) {
  try {
    if (!write()) return;
    close_all();
  } catch (const Failure& failure) {
    // The lookup file is in place already: the heard file stays a run behind.
    abandon_all_channels();
    leave_heard_file(failure);
    return;
  } catch (const std::bad_alloc&) {
    abandon_all_channels();
    leave_heard_file(Failure(kOutOfMemory));
    return;
  }
  put_new_heard_file_in_place();
}

}  // namespace

bool put_heard_call_at(std::string_view line, char* call) {
  const std::string_view field = call_field_of(line);
  if (field.find_first_not_of(' ') == std::string_view::npos) return false;
  if (field.size() >= kCallFieldLength) {
    // The usual field, six characters and a seventh or a blank, in one piece: about 4 % of the
    // run's instructions on a lookup file of 1,000,000 records, noted a line each.
    std::memcpy(call, field.data(), kCallFieldLength);
    call[kCallFieldLength] = field.size() > kCallFieldLength ? field[kCallFieldLength] : ' ';
    return true;
  }
  std::fill(std::copy(field.begin(), field.end(), call), call + kHeardCallLength, ' ');
  return true;
}

bool put_heard_call_of(std::string_view line, std::string& call) {
  char padded[kHeardCallLength];
  if (!put_heard_call_at(line, padded)) return false;
  call.assign(padded, kHeardCallLength);
  return true;
}

std::string heard_call_of(std::string_view line) {
  std::string call;
  return put_heard_call_of(line, call) ? call : std::string();
}

bool read_heard_line(std::string_view line, heard_entry& entry) {
  if (line.size() != kHeardLineLength && line.size() != kHeardLineLength + kKeepWord.size())
    return false;
  if (line[kHeardCallLength] != ' ' || line[kHeardCallLength + 11] != ' ') return false;
  const std::string_view call(line.data(), kHeardCallLength);
  if (call.find_first_not_of(' ') == std::string_view::npos) return false;
  const std::optional<heard_day> first =
      day_in_column(std::string_view(line.data() + kHeardCallLength + 1, kDateTextLength), 0);
  const std::optional<heard_day> last =
      day_in_column(std::string_view(line.data() + kHeardCallLength + 12, kDateTextLength), 1);
  if (!first || !last) return false;
  const std::string_view rest(line.data() + kHeardLineLength, line.size() - kHeardLineLength);
  if (!rest.empty() && !is_keep_word(rest)) return false;
  if (entry.call.size() == kHeardCallLength)
    call.copy(entry.call.data(), kHeardCallLength);
  else
    entry.call.assign(call);
  entry.first = *first;
  entry.last = *last;
  entry.keep = !rest.empty();
  return true;
}

void put_heard_line(const heard_entry& entry, std::string& line) {
  line.assign(entry.call);
  const size_t at = line.size();
  line.resize(at + 1 + kDateTextLength + 1 + kDateTextLength, ' ');
  put_date_in_column(entry.first, line.data() + at + 1, 0);
  put_date_in_column(entry.last, line.data() + at + 2 + kDateTextLength, 1);
  if (entry.keep) line.append(kKeepWord);
}

std::string heard_line(const heard_entry& entry) {
  std::string line;
  put_heard_line(entry, line);
  return line;
}

heard_file_look look_at_heard_file(int channel) {
  heard_entries reading(channel);
  reading.read_to_end();
  return reading.look();
}

heard_entries::heard_entries(int channel) : checking_(true), channel_(channel) {
  try {
    if (!file_present(kHeardFileName)) {
      look_.why = "not found";
      return;
    }
    open_file(kHeardFileName, mode_input, channel_);
    open_ = true;
    look_.usable = true;
  } catch (const Failure& failure) {
    turn_unusable(failure_message(failure.number));
  }
}

void heard_entries::turn_unusable(std::string why) {
  abandon_channel(channel_);
  open_ = false;
  look_.usable = false;
  look_.why = std::move(why);
}

void heard_entries::read_to_end() {
  while (next_read_entry() != nullptr) {
  }
}

void heard_entries::end_reading() {
  // Data after a Ctrl-Z is no line of the form either; line ends after it are the end mark's.
  if (checking_) {
    if (data_after_end_mark(data_end_of(channel_))) {
      turn_unusable("a Ctrl-Z before its end");
      return;
    }
  }
  close_file(channel_);
  open_ = false;
}

heard_entries::heard_entries(const heard_file_look& look, bool whole) : whole_(whole), look_(look) {
  if (!look.usable) return;
  open_file(kHeardFileName, mode_input, channel_);
  open_ = true;
  if (!whole_) return;
  Text scratch;
  heard_entry entry;
  while (!at_end(channel_)) {
    if (read_heard_line(read_line_view(channel_, scratch), entry))
      all_.emplace(entry.call, entry);  // a call's first entry counts
  }
  close_file(channel_);
  open_ = false;
}

const heard_entry* heard_entries::next_read_entry() {
  heard_entry& entry = read_;
  try {
    while (open_) {
      if (at_end(channel_)) {
        end_reading();
        break;
      }
      const std::string_view line = read_line_view(channel_, scratch_);
      look_.entries = look_.entries + 1;
      if (read_heard_line(line, entry)) {
        line_ = line;
        return &entry;
      }
      if (checking_)
        turn_unusable("line " + std::to_string(look_.entries) + " is not a heard-file line");
    }
  } catch (const Failure& failure) {
    if (!checking_) throw;
    turn_unusable(failure_message(failure.number));
  }
  return nullptr;
}

std::optional<heard_entry> heard_entries::entry_for(const std::string& call) {
  if (whole_) {
    const auto found = all_.find(call);
    if (found == all_.end()) return std::nullopt;
    matched_ = matched_ + 1;
    return found->second;
  }
  // The first entry of the call among the next kHeardWindow: those already read ahead first,
  // then more as far as needed. In step, that is the next entry, taken as it is read.
  size_t at = 0;
  while (at < window_.size() && window_[at].call != call) at = at + 1;
  while (at == window_.size() && window_.size() < kHeardWindow) {
    const heard_entry* next = next_read_entry();
    if (!next) break;
    if (next->call == call && window_.empty()) {
      matched_ = matched_ + 1;
      return *next;
    }
    window_.push_back(*next);
    if (window_.back().call != call) at = at + 1;
  }
  if (at == window_.size()) return std::nullopt;
  // Drops the entries before the one found, and then that one.
  window_.erase(window_.begin(), window_.begin() + static_cast<long>(at));
  heard_entry found = std::move(window_.front());
  window_.pop_front();
  matched_ = matched_ + 1;
  return found;
}

size_t heard_entries::copy_entries_in_buffer(std::string_view calls, int to) {
  if (!open_ || whole_ || !window_.empty()) return 0;
  struct run {
    std::string_view calls;  // those left
  } r{calls};
  const auto is_next_entry = [](std::string_view heard, const void* context) {
    run& r = *static_cast<run*>(const_cast<void*>(context));
    if (r.calls.empty() || !is_written_entry_of(heard, r.calls.substr(0, kHeardCallLength)))
      return false;
    r.calls.remove_prefix(kHeardCallLength);
    return true;
  };
  static constexpr size_t kLengths[] = {kHeardLineLength, kHeardLineLength + kKeepWord.size()};
  const long copied = copy_lines_of_length(channel_, to, kLengths, is_next_entry, &r);
  look_.entries = look_.entries + copied;
  matched_ = matched_ + copied;
  return static_cast<size_t>(copied);
}

std::optional<std::string_view> heard_entries::line_in_step_for(std::string_view call) {
  if (whole_) return std::nullopt;
  // In step behind entries read ahead (for a call new to the file): the first of them.
  if (!window_.empty()) {
    if (window_.front().call != call) return std::nullopt;
    put_heard_line(window_.front(), written_);
    window_.pop_front();
    matched_ = matched_ + 1;
    return written_;
  }
  const heard_entry* next = next_read_entry();
  if (!next) return std::nullopt;
  const bool as_written =
      line_.size() == kHeardLineLength || line_.substr(kHeardLineLength) == kKeepWord;
  if (next->call == call && as_written) {
    matched_ = matched_ + 1;
    return line_;
  }
  window_.push_back(*next);
  return std::nullopt;
}

heard_entry renewed_entry(const std::string& call, const std::optional<heard_entry>& old,
                          std::optional<heard_day> heard_now, heard_day today) {
  if (!old) {
    const heard_day day = heard_now.value_or(today);
    return heard_entry{call, day, day, false};
  }
  heard_entry entry = *old;
  entry.call = call;
  if (heard_now) {
    entry.last = std::max(entry.last, *heard_now);
    entry.first = std::min(entry.first, *heard_now);
  }
  return entry;
}

heard_entry renewed_entry(const std::string& call, const std::optional<heard_entry>& old,
                          const heard_news& news, heard_day today) {
  const auto heard = news.find(call);
  return renewed_entry(call, old, heard != news.end() ? std::optional(heard->second) : std::nullopt,
                       today);
}

void say_heard_file_started_anew(const heard_file_look& look) {
  console_say(std::string(kHeardFileName) + ": " + shown(look.why) +
              "; the heard file is started anew");
}

void discard_new_heard_file() {
  abandon_channel(kNewHeardChannel);
  try {
    remove_file_if_present(kNewHeardFileName);
  } catch (const Failure&) {
    // A new heard file left behind is made afresh by the next step that writes one.
  }
}

void put_new_heard_file_in_place() {
  try {
    // Its name reaches the disk with the next sync of the directory (the next run's rotation):
    // until then a power cut leaves the heard file a run behind, as a crash does.
    take_permissions_of(kHeardFileName, kNewHeardFileName);
    replace_file(kNewHeardFileName, kHeardFileName);
  } catch (const Failure& failure) {
    leave_heard_file(failure);
  }
}

void leave_heard_file(const Failure& failure) {
  discard_new_heard_file();
  const std::string why =
      failure.number == kOutOfMemory ? failure_message(kOutOfMemory) : failure_words(failure);
  console_say(std::string(kHeardFileName) + " left as it was: " + why);
}

void renew_heard_file(const heard_news& news, bool whole) {
  renew_by([&] { return write_new_heard_file(news, whole); });
}

void start_heard_file_anew(const heard_file_look& look, const heard_news& news) {
  renew_by([&] { return write_heard_file_anew(look, news, run_day()); });
}
