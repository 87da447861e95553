// The key filter of the four fields in which accounting codes are typed: the pane's default
// User ID and Account ID fields (122, 126) and the prompt's User ID and Account ID fields (501,
// 503).
#pragma once

#include <Toolbox/Toolbox.h>

// The most bytes a code field takes while accounting is on (modes 2, 3 and 9); 0 otherwise.
enum { kAccountCodeFieldLimit = 32 };

// Refuses, with a beep (SysBeep 10), the fifteen punctuation characters that the printer's
// accounting cannot carry (, " ' : ; / \ | { } [ ] > <  ?), and, once the field holds its limit of
// bytes with nothing selected, every key but backspace, forward delete and the left and right
// arrows. The limit is kAccountCodeFieldLimit for fields 122, 126, 501 and 503 while the newest
// record (gContext) has accounting mode 2, 3 or 9, and 0 otherwise. Only the character code is
// read; nothing is written through the pointers.
ControlKeyFilterResult accountKeyFilter(ControlRef control, SInt16* keyCode, SInt16* charCode,
                                        EventModifiers* modifiers);
