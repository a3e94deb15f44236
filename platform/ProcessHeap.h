#pragma once

// Gives the memory the program has freed back to the system. The C library
// keeps freed memory for later allocations, in the heap of the thread that
// took it: after a long query result is let go, the program would stay as
// large as it made it, and grow by as much again when the next long result
// is read on a thread of another heap.
void ReturnFreedMemory();

// Has the C library keep one heap for the window's thread and one shared by
// all others. It would give threads heaps of their own, up to eight a core:
// a long list is read by several threads made for it (the desk's worker,
// the database's reader, the ordering), and a list read on a thread of
// another heap than the last one's took as much memory again, the last
// one's kept where it was freed (a million-row list: 280 MB became 410 MB).
// Called once, at start, before any thread is made.
void LimitHeaps();
