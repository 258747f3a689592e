// Blocks of megabytes (a statement, a signed file, a part's text) are written once from end to end just
// after they are allocated: where the system gives a program huge pages on request, such a block is backed
// by them, a fault per 2 MiB instead of per 4 KiB page.
#pragma once

#include <cstddef>

// Asks for huge pages for the whole 2 MiB stretches of the block [data, data + size) that has not been
// written yet; nothing for a block under 4 MiB, or where the system does not have them.
void AdviseLargeBlock(void* data, size_t size);

// Gives back to the system the pages of the freed blocks the heap keeps (a file's tree: megabytes of small
// blocks), so that a block of megabytes made next does not come in beside them; nothing where the heap
// cannot.
void GiveBackFreedPages();

// Gives back to the system now the whole pages of [data, data + size), a block still allocated whose bytes
// there are read no more (a text handed on into another block): they read as zeros after. Nothing where the
// system cannot.
void GiveBackPagesOf(const void* data, size_t size);
