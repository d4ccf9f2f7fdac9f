// shown_bytes.h: a station's bytes made safe to show on the sysop's terminal.
//
// A line or a name from a station's files can hold bytes a terminal takes as commands: the C0
// codes 0 to 31, DEL (127) and the C1 codes 128 to 159 (in UTF-8, U+0080 to U+009F are C2
// followed by one of them: C2 9B is CSI). Each such byte is shown as <XX>, its code in hex, so
// that nothing read from a file can move the cursor, erase a line or hide a byte. Every other
// byte is shown as it stands. Whatever prints a station's bytes (the dry runs, the check, the
// failure line on standard error) shows them through here.
#pragma once

#include <string>
#include <string_view>

// True for the bytes shown as <XX>: 0 to 31, 127 and 128 to 159.
bool is_control_byte(unsigned char b);

// `t` with every control byte shown as <XX>:
//   shown("A\tB") == "A<09>B"   shown("\xC2\x9B" "2J") == "\xC2<9B>2J"
std::string shown(std::string_view t);

// A file or directory name for a line: shown(name), and in double quotes when it begins or ends
// with a blank, so that the blanks can be seen:  shown_name(" /bbs ") == "\" /bbs \"".
std::string shown_name(std::string_view name);

// shown(t), or with `as_name` shown_name(t), appended at out[length] without allocating (the
// failure line after "Out of memory"). Writes only whole <XX> groups and keeps room for the NUL
// it puts after them; returns the new length, at most capacity - 1 (capacity must be at least 1).
unsigned long append_shown(char* out, unsigned long capacity, unsigned long length,
                           std::string_view t, bool as_name);
