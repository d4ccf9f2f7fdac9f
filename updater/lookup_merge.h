// lookup_merge.h: merges the ordered intake table into the lookup file, and the file rotation.
#pragma once

#include "text.h"

// The address text of a record or lookup-file line: from its first "." to the end; "" when it
// holds no ".".
Text address_text(const Text& x);

// Reads "HLOOKUP.BB" once, line by line, and writes "HLOOKUP.NEW": its lines in order, each
// intake record inserted before the first line whose ordering key it precedes, or in place of
// the line holding the same call with another address. A record equal to a line changes
// nothing (the line is written as call field, six blanks, address text). Records repeating the
// call of the record taken before them are left out; records left when the lookup file ends go
// to its tail. Every record written is also appended to "NEWADR.IN". A lookup-file line holding
// an LF fails with "Bad file mode". Leaves the three files open.
void merge_lookup_file();

// Brings "HLOOKUP.NEW" and "NEWADR.IN" to stable storage, closes all files and rotates:
// "DEL HLOOKUP.OLD", "RENAME HLOOKUP.BB HLOOKUP.OLD", "RENAME HLOOKUP.NEW HLOOKUP.BB". When the
// new lookup file is then in place, the harvest is removed ("DEL LOOKUP.IN"), or replaced by
// its unread lines from "LOOKUP.TMP". When it is not, the harvest stays, the old lookup file is
// put back as "HLOOKUP.BB" if that name is empty, and the run fails with
// "Path/File access error".
void rotate_lookup_files();
