// program_start.h: replacing a forked test child with a built program, on this machine or
// through an emulator.
#pragma once

#include <string>
#include <vector>

// Replaces this process with `program`, which sees `args` after its own name. When the
// environment variable STATION_EMULATOR names a command (words separated by spaces, such as
// "qemu-aarch64 -L /usr/aarch64-linux-gnu"), the program is started through that command, found
// on PATH: the programs were built for another architecture. When STATION_WINE_PROGRAMS names a
// folder, the Windows build of the program in that folder is started under wine instead.
// Returns only when the start failed, with errno set.
void exec_program(const std::string& program, const std::vector<std::string>& args = {});

// The command line exec_program runs: the emulator's words, if any, the program, `args`.
std::vector<std::string> program_command(const std::string& program,
                                         const std::vector<std::string>& args = {});
