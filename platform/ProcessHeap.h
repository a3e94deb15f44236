#pragma once

// Gives the memory the program has freed back to the system. The C library
// keeps freed memory for later allocations, in the heap of the thread that
// took it: after a long query result is let go, the program would stay as
// large as it made it, and grow by as much again when the next long result
// is read on a thread of another heap.
void ReturnFreedMemory();
