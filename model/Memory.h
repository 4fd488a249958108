#pragma once

#include <cstddef>

// Keeps the memory the program frees for its own next use instead of handing
// it back to the system at once. Every undo reads a whole project into new
// objects and drops the old ones, and every command serialises the project
// for its undo step: memory handed back and asked for again costs a page
// fault per page, thousands for a 4 MB project, which took a fifth of an undo
// (undo ≤ 200 ms). Called first thing by the programs; the most memory the
// program uses stays the same.
void keep_freed_memory();

// Asks the system to back the whole 2 MiB pages inside [data, data + size)
// with huge pages, for a buffer of tens of megabytes about to be filled: a
// page fault per 2 MiB rather than per 4 KiB. Nothing for a buffer small
// enough to lie in the heap, nor where the system has no such pages.
void prefer_huge_pages(void *data, size_t size);
