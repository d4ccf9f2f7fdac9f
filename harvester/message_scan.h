// message_scan.h: the whole run of the harvester.
//
// Reads the stored message number from "MSGNO.FIL" (probing for a first message in steps of 25
// when none is stored), walks the message files "BB<n>.MSG" upward, hands the route lines at the
// head of each to the capture, and ends after too many missing numbers in a row, past message
// 65536, or on a full station table; then writes the number of the last message it read back.
// A missing message, or one whose content cannot be read as text, is a miss; any failure of the
// disk itself ends the run with the error report and leaves "MSGNO.FIL" as it was.
#pragma once

#include "text.h"

// The message file name of number n: "BB" + number_text(n) without its leading blank + ".MSG".
//   message_file_name(1) == "BB1.MSG", message_file_name(-5) == "BB-5.MSG"
Text message_file_name(float n);

// True for the failures that count as a miss: the message is not there, or its content is not
// usable text. Failures of the file system itself are not misses.
bool is_miss(int failure_number);

// The harvester's run, from the settings to the switch back to the home directory.
void harvest_messages();
