#include "command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "failure.h"
#include "file_system.h"
#include "name_index.h"

namespace {

constexpr int kLongestCommand = 124;

// The interpreter's complaint, a line ended in CR LF on every system, as the station's command
// processor ends its lines.
void complain(const char* text) {
  std::fflush(stdout);
  console_write_exact(stderr, text, std::strlen(text));
  console_write_exact(stderr, "\r\n", 2);
}

// The words of the line after the command word, split at runs of blanks.
std::vector<Text> words_after(const Text& line, size_t from) {
  std::vector<Text> words;
  size_t i = from;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

command_outcome change_directory(const Text& directory) {
  if (directory.empty()) return command_done;  // "CD" alone only shows where it is
  if (enter_directory(directory) != 0) {
    complain("Invalid directory");
    return command_invalid_directory;
  }
  return command_done;
}

command_outcome delete_file(const std::vector<Text>& words) {
  if (words.size() != 1) {
    complain("File not found");
    return command_file_not_found;
  }
  name_lookup found;
  try {
    found = look_up_name(words[0]);
  } catch (const Failure&) {
    found = {false, words[0]};
  }
  if (!found.exists || fs.unlink(found.spelling.c_str()) < 0) {
    complain("File not found");
    return command_file_not_found;
  }
  note_file_removed(found.spelling);
  return command_done;
}

command_outcome rename_file(const std::vector<Text>& words) {
  bool done = false;
  if (words.size() == 2) {
    try {
      name_lookup from = look_up_name(words[0]);
      name_lookup to = look_up_name(words[1]);
      if (from.exists && !to.exists && fs.rename(from.spelling.c_str(), to.spelling.c_str()) == 0) {
        note_file_removed(from.spelling);
        note_file_created(to.spelling);
        done = true;
      }
    } catch (const Failure&) {
      done = false;
    }
  }
  if (!done) {
    complain("Duplicate file name or file not found");
    return command_duplicate_or_not_found;
  }
  return command_done;
}

bool is_word(const Text& line, const char* word, size_t* after) {
  size_t n = 0;
  for (; word[n]; ++n) {
    if (n >= line.size()) return false;
    char c = line[n];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[n]) return false;
  }
  if (n < line.size() && line[n] != ' ') return false;
  *after = n;
  return true;
}

void check_command_length(const Text& line) {
  if (line.size() > static_cast<size_t>(kLongestCommand))
    fail_described(kIllegalFunctionCall, line, "a command longer than 124 characters");
}

}  // namespace

int enter_directory(const Text& directory) {
  check_command_length(text_join("CD ", directory));
  const int r = fs.chdir(directory.c_str());
  if (r < 0) return -r;
  forget_directory_listing();
  name_current_directory(directory);
  return 0;
}

command_outcome run_command(const Text& line) {
  check_command_length(line);
  size_t after = 0;
  if (is_word(line, "CD", &after))
    return change_directory(after < line.size() ? line.substr(after + 1) : Text());
  if (is_word(line, "DEL", &after)) return delete_file(words_after(line, after));
  if (is_word(line, "RENAME", &after)) return rename_file(words_after(line, after));
  complain("Bad command or file name");
  return command_unknown;
}
