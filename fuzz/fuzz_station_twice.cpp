// fuzz_station_twice.cpp: each program run twice on a station built from the input.
//
// The input is a station as station_input.h lays it out, and the same station is laid out a
// second time in another directory, its copy. talviren and then morskale run in-process on the
// station and then on the copy; then, on the station, LOOKUP.IN and MSGNO.FIL are put back as
// they were before the first talviren, so that talviren takes the same harvest again, and both
// programs run once more. Afterwards:
//   - the copy holds the same files as the station, byte for byte, and both runs ended alike:
//     nothing of one run stays in the process to change the next;
//   - when the first two runs ended normally, the second talviren harvested the same LOOKUP.IN,
//     and the second morskale ended normally and changed nothing: HLOOKUP.BB holds the same
//     lines, each as it was or in the form the merge gives a line equal to a record (its call
//     field, six blanks, its address text: a ready record that the first merge took as it
//     stood, not in that form, takes it now), nothing was added to NEWADR.IN, every other file
//     is as the first runs left it, and HLOOKUP.OLD holds the lookup file of the first runs. A
//     merge is idempotent for a harvest it has already taken.
// A broken property is named on standard error before the process aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lookup_record.h"
#include "morskale.h"
#include "station_input.h"
#include "talviren.h"

namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// How the runs on a station ended: the statuses, the harvest that talviren left for morskale,
// and the files of the station afterwards.
struct outcome {
  int talviren_status;
  std::optional<std::string> harvest;
  int morskale_status;
  std::map<std::string, std::string> files;
  bool operator==(const outcome&) const = default;
};

outcome run_both(const station_dirs& s) {
  outcome o{};
  o.talviren_status = run_program(s, talviren_main);
  o.harvest = read_bytes(s, "LOOKUP.IN");
  o.morskale_status = run_program(s, morskale_main);
  o.files = station_files(s);
  return o;
}

std::optional<std::string> file_of(const outcome& o, const std::string& name) {
  auto it = o.files.find(name);
  if (it == o.files.end()) return std::nullopt;
  return it->second;
}

// The lines of a lookup file, each with its CR LF.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t end = bytes.find("\r\n", from);
    end = end == std::string::npos ? bytes.size() : end + 2;
    lines.push_back(bytes.substr(from, end - from));
    from = end;
  }
  return lines;
}

// True when `after` holds the lines of `before`, each as it was or as an equal line's rewrite.
bool same_lines_or_their_rewrite(const std::string& before, const std::string& after) {
  const std::vector<std::string> a = crlf_lines(before), b = crlf_lines(after);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const Text line = a[i].substr(0, a[i].size() - 2);
    const Text rewrite = text_join(text_join(kept_call_field(line), text_spaces(kFieldGapLength)),
                                   address_text(line));
    if (b[i] != rewrite + "\r\n") return false;
  }
  return true;
}

// True when `bytes` hold more than line ends and Ctrl-Z bytes: what the run counts as a file
// that is not empty.
bool holds_text(const std::string& bytes) {
  return bytes.find_first_not_of("\r\n\x1a") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silence_standard_output();  // the error report goes there; keep it out of the fuzzer's log
  station(0);
  station(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const station_dirs& first = station(0);
  const station_dirs& copy = station(1);
  lay_out_station(first, input);
  lay_out_station(copy, input);
  const std::optional<std::string> harvest_before = read_bytes(first, "LOOKUP.IN");
  const std::optional<std::string> counter_before = read_bytes(first, "MSGNO.FIL");

  const outcome once = run_both(first);
  require(run_both(copy) == once, "the copy of the station ends as the station does");
  if (once.talviren_status != 0 || once.morskale_status != 0) return 0;

  put_bytes(first, "LOOKUP.IN", harvest_before);
  put_bytes(first, "MSGNO.FIL", counter_before);
  const outcome again = run_both(first);
  require(again.talviren_status == 0, "the second talviren ends normally");
  require(again.harvest == once.harvest, "the second talviren harvests the same LOOKUP.IN");
  // A lookup file of lines that a run drops to nothing (NUL bytes) is empty after the first
  // runs, beside a backup that holds bytes: the second morskale stops before it writes, so the
  // empty file never becomes the backup.
  if (!holds_text(file_of(once, "HLOOKUP.BB").value_or("")) &&
      holds_text(file_of(once, "HLOOKUP.OLD").value_or(""))) {
    require(again.morskale_status == 1, "the second morskale refuses an empty lookup file");
    return 0;
  }
  require(again.morskale_status == 0, "the second morskale ends normally");
  require(same_lines_or_their_rewrite(file_of(once, "HLOOKUP.BB").value_or(""),
                                      file_of(again, "HLOOKUP.BB").value_or("")),
          "the second morskale leaves HLOOKUP.BB as it was");
  require(file_of(again, "NEWADR.IN") == file_of(once, "NEWADR.IN"),
          "the second morskale adds nothing to NEWADR.IN");
  require(file_of(again, "HLOOKUP.OLD") == file_of(once, "HLOOKUP.BB"),
          "HLOOKUP.OLD holds the lookup file of the first runs");
  std::map<std::string, std::string> rest = again.files, rest_once = once.files;
  for (const char* checked : {"HLOOKUP.OLD", "HLOOKUP.BB"}) {
    rest.erase(checked);
    rest_once.erase(checked);
  }
  require(rest == rest_once, "the second runs leave every other file as the first left it");
  return 0;
}
