// harvest_dry_run.h: `talviren --dry-run`, what a harvest would take, changing nothing.
#pragma once

// Runs the harvest as a run would, under the run lock, writing nothing: "LOOKUP.IN" and
// "MSGNO.FIL" are read or checked, not created or changed. Prints on standard output, message
// by message, each line a run would append ("BB12.MSG: + R:..."), why a message gives nothing
// ("BB13.MSG: - no route line first (its first line: From: X)", LF-only line ends, empty,
// every station already taken in this run, not usable as text), a message still being written
// ("BB14.MSG: still being written (changed 3 minutes ago); the next run reads it again"), then
// one line on where the scan would stop and why and what MSGNO.FIL would hold. Control bytes
// shown as <XX> (shown_bytes.h). Returns 0, or 2 when not all of it could be written to
// standard output; a failure it lets out is one a run would meet there too.
int dry_run_harvest();
