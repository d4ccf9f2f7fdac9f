#include "program_start.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

std::vector<std::string> program_command(const std::string& program,
                                         const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::string path = program;
  const char* wine_folder = std::getenv("STATION_WINE_PROGRAMS");
  if (wine_folder && *wine_folder) {
    // The Windows build of the same program, in that folder, under wine.
    words.push_back("wine");
    path = std::string(wine_folder) + "/" + program.substr(program.rfind('/') + 1) + ".exe";
  } else if (const char* emulator = std::getenv("STATION_EMULATOR")) {
    std::istringstream in(emulator);
    for (std::string word; in >> word;) words.push_back(word);
  }
  words.push_back(path);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

void exec_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words = program_command(program, args);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A bare command (the emulator) is looked up on PATH; a path is taken as it stands.
  execvp(argv[0], argv.data());
}
