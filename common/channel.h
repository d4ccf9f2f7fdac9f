// channel.h: text files read and written through numbered channels 1 to 255.
//
// Lines written end with CR LF. A read line ends at a CR (with one LF directly after it); an LF
// elsewhere does not end a line. A Ctrl-Z (byte 26) ends the data of a file being read. Written
// bytes collect in the channel's buffer and reach the file when the buffer is full and at close.
// Nothing is written through a link: a file opened for output is always a new file, and a file
// with a second name (a hard link) or a symbolic link is not opened for append.
// Every primitive fails with the numbered failures of failure.h:
//   "Bad file name or number"  channel outside 1..255, empty name, channel not open
//   "File already open"        channel in use; output/append of a file open on any channel
//   "Bad file mode"            a write on an input channel; at_end on an output/append channel
//   "Input past end of file"   a read that finds the end first, or a read of an output channel
//   "Out of string space"      a line or field longer than 32767 bytes, the NUL bytes dropped
//                              from it counted too
//   "Path/File access error"   an input that is not a regular file; a link opened for writing
//   system failures            as failure_from_system_error maps them; a short write "Disk full"
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "text.h"

enum channel_mode { mode_input, mode_output, mode_append };

// Opens the file `name` of the current directory (letter case disregarded) on `channel`.
// Input: the file must exist and be a regular file, checked once it is open (a FIFO, a device,
// a socket or a directory is "Path/File access error", so no read waits or goes on for ever).
// Output: a file of that name is deleted, whatever it is (a second name of another file, a
// link), and a new empty one created in its place, exclusively: a name taken again meanwhile
// fails ("Path/File access error"), and a directory is not deleted. Append: created when missing;
// a symbolic link or a file with a second name fails with "Path/File access error". Writing
// starts at the first Ctrl-Z among the file's last 128 bytes, or at its end. When the byte before
// that place is neither a CR nor an LF (a half line that a killed run left, or a line added by
// hand without its end), the first bytes written are a CR LF that ends that line, so that every
// appended line starts a line of its own; a file opened for append and closed without a write is
// left unchanged. A failed open leaves the channel closed.
void open_file(const Text& name, channel_mode mode, int channel);

// Writes out and closes the channel; a channel that is not open is left alone. The channel is
// closed even when the write-out fails; the failure is raised afterwards.
void close_file(int channel);

// close_file for every open channel; all are closed, then the first failure met is raised.
void close_all();

// Closes every channel without writing anything out and frees their buffers (the frame's last
// tidy-up of a run).
void abandon_all_channels();

// Closes one channel without writing out what its buffer holds (a file about to be deleted);
// a channel that is not open is left alone.
void abandon_channel(int channel);

// One number field, ended by a blank, a comma or a line end, read as text_number reads it.
float read_number(int channel);

// One whole line without its line end; nothing trimmed, NUL bytes dropped.
Text read_line(int channel);

// read_line into `line`, reusing its storage (for loops over long files).
void read_line_into(int channel, Text& line);

// read_line as a view: into the channel's buffer when the line lies there whole, otherwise
// into `scratch`. Valid until the next read of that channel.
std::string_view read_line_view(int channel, Text& scratch);

// A look at a line of a run of usual lines (copy_usual_lines): true to take it, false to stop
// before it. `context` is the caller's own, handed back.
using usual_line_test = bool (*)(std::string_view line, const void* context);

// Copies lines of input channel `from` to output channel `to` unchanged, as long as
// `keep(line, context)` accepts each, and returns how many it copied: the fast way through the
// many lines of a long file that a program passes on as they are, in one piece per run of
// lines. A line is copied only when it is a usual one: it lies whole in the input buffer, is
// ended by CR LF and holds no byte below 27 (no LF, NUL, Ctrl-Z, TAB ...). It stops before the
// first line that is not, or that `keep` refuses (`keep` sees the line without its CR LF); the
// caller reads that one as usual. What the two files hold afterwards is what read_line followed by
// write_line, line by line, would give.
long copy_usual_lines(int from, int to, usual_line_test keep, const void* context);

// copy_usual_lines without the copy: reads the usual lines of input channel `from` that
// `take(line, context)` accepts, looked at where they lie in the input buffer, and returns how
// many it read. The caller reads the line it stopped before as usual.
long read_usual_lines(int from, usual_line_test take, const void* context);

// For files of lines of one fixed form: copies lines of input channel `from` to output channel
// `to` as copy_usual_lines would, in one piece, while the next lies in the input buffer with one
// of `lengths` (tried in turn) followed by CR LF (its end is looked for there only) and
// `keep(line, context)` accepts it; returns how many it copied. `keep` must refuse a line holding
// a CR, NUL or Ctrl-Z, which read_line would read otherwise.
long copy_lines_of_length(int from, int to, std::span<const size_t> lengths, usual_line_test keep,
                          const void* context);

// open_file for input that reports a missing file instead of raising it: 0 when the file is
// open, "File not found" or "Path not found" when it is not there (a file the name index does not
// know costs no system call and no unwinding). Every other failure is raised. For the many
// messages of a scan: a file the listing showed as a regular file is opened on the listing's
// word, in one system call (file_system.h), where open_file checks every input it opens and
// refuses one that is not a regular file with "Path/File access error".
int open_input_file(const Text& name, int channel);

// Puts input channel `channel` back at the start of its file, to be read once more through the
// same open file: the file it was opened on even when that name has been given to another file
// since (a run puts a new file in place by renaming it). What data_end_of and
// nul_bytes_dropped tell starts afresh too. Raises the failure of the seek.
void read_again_from_start(int channel);

// True when the next read would find no byte: the physical end of the file, or a Ctrl-Z.
bool at_end(int channel);

// `t` followed by CR LF.
void write_line(int channel, std::string_view t);

// number_text(x), one blank, CR LF.
void write_number_line(int channel, float x);

// Writes out the buffer of an output or append channel and brings the file to stable storage.
void sync_file(int channel);

// Brings the entries of the current directory (creations, renames, removals) to stable storage.
void sync_current_directory();

// Whether the open of the output or append channel `channel` made its file: its name is then
// on stable storage only once the directory is synced.
bool channel_created_its_file(int channel);

// The name of the file open on `channel` as it stands on disk; "" when the channel is closed.
Text channel_file_name(int channel);

// What the lines read from an input channel do not show (for checking a file as it is read).
// The NUL bytes the reads of the channel have dropped so far.
long nul_bytes_dropped(int channel);

// How the data of an input channel ended, once at_end has said so (all false and 0 before).
struct data_end {
  bool at_ctrl_z = false;    // a Ctrl-Z ended it, not the physical end of the file
  bool within_line = false;  // the last line read ended there, without its line end
  long bytes_after = 0;      // bytes after that Ctrl-Z, further Ctrl-Z bytes not counted: the
                             // bytes no read ever sees
  // Of those, the CR and LF bytes: a Ctrl-Z that only line ends follow marks the end as a last
  // Ctrl-Z does.
  long line_end_bytes_after = 0;
};
// The first call after the end reads the rest of the file to count them; later calls give the
// same answer.
data_end data_end_of(int channel);
