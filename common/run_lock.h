// run_lock.h: one run at a time in a message directory.
//
// Each program takes the run lock of its message directory right after switching to it and
// gives it up before switching back home. The lock is an advisory lock on the directory itself
// (no lock file is added to the station) that the system drops when a run dies, however it
// dies. A second run in the same directory, of either program, waits for it; runs in other
// directories do not. Waiters wait in the system's queue of the lock, so each has it as soon as
// the run before gives it up, however often other runs start meanwhile.
#pragma once

#include <chrono>

// How long a run waits for the lock before it gives up: ten minutes.
constexpr std::chrono::milliseconds kRunLockPatience = std::chrono::minutes(10);

// Takes the run lock of the current directory, waiting up to the patience set (ten minutes
// unless a test set less); a run that has to wait says so once on standard error when that is a
// console ("talviren: waiting for another run in /var/bbs/mail ...", the directory as the
// settings name it), and says nothing under cron or the Task Scheduler. Fails with "Permission
// denied" when the lock stays taken that long (on the directory, "the run lock was held by another
// run for 10 minutes"), or with the system's failure when the directory cannot be locked at all;
// then nothing of the station has been touched. A request to stop (interruption.h) while it
// waits ends the wait with "Interrupted".
void take_run_lock();

// Gives up the run lock when this run holds it (also part of reset_core_state).
void release_run_lock();

// Sets how long take_run_lock waits (tests); kRunLockPatience is the program's own.
void set_run_lock_patience(std::chrono::milliseconds patience);
