// core_state.h: the runtime state that common/ keeps for a run, and the one call that puts it
// back as a run found it.
//
// common/ holds only the state of the emulated runtime: the channels, the run lock, the name
// index of the current directory (and the name it goes by) and the statement the report names.
// The programs' own tables belong to their runs and need no reset.
#pragma once

// Closes every channel without writing anything out, gives up the run lock, forgets the
// directory listing and the directory's name, and sets the statement back to 0. The frame calls
// it after every run; tests call it between cases.
void reset_core_state();
