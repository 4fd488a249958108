#pragma once

// Keeps the memory the program frees for its own next use instead of handing
// it back to the system at once. Every undo reads a whole project into new
// objects and drops the old ones, and every save builds its bytes anew: memory
// handed back and asked for again costs a page fault per page, thousands for a
// 4 MB project, which took a fifth of an undo (undo ≤ 200 ms). Called first
// thing by the programs; the most memory the program uses stays the same.
void keep_freed_memory();
