// interruption.h: a request to stop a run, taken at the run's next safe point.
//
// A request is Ctrl-C (SIGINT), SIGTERM (how systemd stops a service, how a shutdown ends a
// process), SIGHUP (the terminal closed); on Windows Ctrl-C, Ctrl-Break, the console window
// closed and the system shutting down. Its handler only marks it (async-signal-safe; on Windows
// the handler's own thread). The run looks at the mark where stopping leaves nothing half done:
// before each step, as it goes through a long file, and last right before its commit point.
// There a request ends the run as a failure does: "Interrupted", with "<executable>: interrupted
// by SIGTERM" on standard error, so the run's clean-up puts the station back as the run found it;
// the report waits for no key. A request that comes after the last look, in the rotation or the
// counter's replace, lets the run finish, which ends with status 0 and says on standard error that
// the request came after the work was in place.
#pragma once

// What asked the run to stop; none until something did.
enum interruption_kind : int {
  interrupted_by_nothing = 0,
  interrupted_by_sigint,
  interrupted_by_sigterm,
  interrupted_by_sighup,
  interrupted_by_ctrl_c,
  interrupted_by_ctrl_break,
  interrupted_by_console_close,
  interrupted_by_shutdown,
};

// Forgets any earlier request and starts watching for new ones (the system's side is in
// console_posix.cpp and console_windows.cpp). Until stop_watching_for_interruptions a request no
// longer ends the process.
void watch_for_interruptions();

// Puts back the system's handling of the requests, so that one ends the process again (the key
// prompt of a failed run is past every file of the station). The mark stays as it is.
void stop_watching_for_interruptions();

// Marks a request of `kind`; the first one marked is kept. Safe in a signal handler.
void mark_interruption(interruption_kind kind);

// What asked the run to stop, interrupted_by_nothing when nothing did.
interruption_kind interruption_requested();

// The request's name for a sysop: "SIGTERM", "Ctrl-Break", "closing the console window".
const char* interruption_name(interruption_kind kind);

// A safe point: raises "Interrupted" with the words "interrupted by <name>" (see failure.h) when
// a request has come; nothing otherwise.
void stop_if_interrupted();

// The system's side, one for each system: handlers that call mark_interruption are put in place
// (`watch`) or the system's own handling is put back.
void console_watch_interruptions(bool watch);

#ifdef _WIN32
// A manual-reset event that is set when a request comes while watching (a HANDLE; nullptr
// before the first watch), for waits of the Windows seam.
void* interruption_event();
#endif
