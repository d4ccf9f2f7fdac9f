// lookup_merge.h: merges the ordered intake table into the lookup file.
#pragma once

#include "harvest_intake.h"

// Reads "HLOOKUP.BB" once, line by line, and writes "HLOOKUP.NEW": its lines in order, each
// record of `table` inserted before the first line whose ordering key it precedes, or in place
// of the line holding the same call with another address. A record equal to a line changes
// nothing (the line is written as call field, six blanks, address text). A record whose call
// the run has taken already (written, or matched by an equal line) is left out; records left
// when the lookup file ends go to its tail. Every record written is also appended to
// "NEWADR.IN". A lookup-file line holding an LF fails with "Bad file mode". Leaves the three
// files open on their channels.
void merge_lookup_file(const intake_table& table);
