// harvest_channels.h: the channels talviren opens its files on, and the statements its error
// report names ("line N of module TALVIREN").
#pragma once

// "LOOKUP.IN", open for appending from the start of the scan to the finish; before it is
// opened, "MSGNO.FIL" is created on it when missing, and closed.
constexpr int kHarvestChannel = 1;
// The message being read.
constexpr int kMessageChannel = 2;
// "MSGNO.FIL", read at the start, and "MSGNO.TMP", written at the finish.
constexpr int kCounterChannel = 3;

// Statement numbers. Fixed: the report's address and "line N" name them, and the sysop's guides
// quote them.
enum harvest_statement : int {
  st_read_settings = 10,
  st_switch_to_messages = 20,
  st_create_counter = 30,
  st_open_harvest = 40,
  st_read_counter = 50,
  st_probe = 60,
  st_open_message = 70,
  st_read_message = 71,
  st_capture = 72,
  st_close_message = 73,
  st_miss = 80,
  st_sync_harvest = 90,
  st_write_counter = 91,
  st_switch_home = 92,
};
