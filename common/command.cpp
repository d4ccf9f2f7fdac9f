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
  // From 6 in "RENAME a  b " this gives "a" and "b"; trailing blanks leave `start` equal to `i`,
  // so no empty word is added.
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

// `word` must be in capitals, as only the line's letters are folded. "del x" matches "DEL" with
// `after` 3; "DELX" does not, since a blank or the end must follow.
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
  // The three characters of "CD " count, so 121 characters of directory pass and 122 fail.
  check_command_length(text_join("CD ", directory));
  const int r = fs.chdir(directory.c_str());
  if (r < 0) return -r;
  // The listing belongs to the directory just left, so it is dropped only once chdir has
  // succeeded.
  forget_directory_listing();
  name_current_directory(directory);
  return 0;
}

command_outcome delete_file(const Text& name) {
  name_lookup found;
  try {
    found = look_up_name(name);
  } catch (const Failure&) {
    found = {false, name};
  }
  if (!found.exists || fs.unlink(found.spelling.c_str()) < 0) {
    complain("File not found");
    return command_file_not_found;
  }
  note_file_removed(found.spelling);
  return command_done;
}

command_outcome rename_file(const Text& from, const Text& to) {
  try {
    const name_lookup old_name = look_up_name(from);
    const name_lookup new_name = look_up_name(to);
    if (old_name.exists && !new_name.exists &&
        fs.rename(old_name.spelling.c_str(), new_name.spelling.c_str()) == 0) {
      note_file_removed(old_name.spelling);
      note_file_created(new_name.spelling);
      return command_done;
    }
  } catch (const Failure&) {
    // A name that cannot be looked up is a file not found.
  }
  complain("Duplicate file name or file not found");
  return command_duplicate_or_not_found;
}

command_outcome run_command(const Text& line) {
  check_command_length(line);
  size_t after = 0;
  if (is_word(line, "CD", &after))
    return change_directory(after < line.size() ? line.substr(after + 1) : Text());
  if (is_word(line, "DEL", &after)) {
    const std::vector<Text> words = words_after(line, after);
    if (words.size() == 1) return delete_file(words[0]);
    complain("File not found");
    return command_file_not_found;
  }
  if (is_word(line, "RENAME", &after)) {
    const std::vector<Text> words = words_after(line, after);
    if (words.size() == 2) return rename_file(words[0], words[1]);
    complain("Duplicate file name or file not found");
    return command_duplicate_or_not_found;
  }
  complain("Bad command or file name");
  return command_unknown;
}
